// Start-up to the first drawn frame, timed from outside as whole processes:
//
//   first_frame make DIR N     writes a diary of N readings over ten years into DIR
//   first_frame window DIR     the program's window on DIR's diary; quits once both
//                              graphs have been painted
//   first_frame bare FILE      one plain read of FILE, then a bare Qt window of the
//                              same size; quits once it has been painted
//
// The window's clock stands on the diary's last day, so the short-term graph
// has its readings to draw.

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "app/frm_main.h"
#include "bench_support.h"
#include "diary_generator.h"
#include "platform/canvas_widget.h"
#include "platform/screen.h"
#include "support/fixed_clock.h"

namespace {

// Quits the application at the turn of the event loop after every watched
// widget has been painted once.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QList<QWidget*> widgets) : m_waiting(widgets.begin(), widgets.end())
    {
        for (QWidget* w : widgets)
            w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_waiting.erase(watched) && m_waiting.empty())
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }

private:
    std::set<QObject*> m_waiting;
};

int usage()
{
    std::fprintf(stderr, "usage: first_frame make DIR N | window DIR | bare FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const QString arg = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "make") == 0 && argc == 4) {
        const int n = std::atoi(argv[3]);
        const std::string bytes =
            sanvelo::bench::GenerateDenseDiary(n, sanvelo::bench::kDenseDays, sanvelo::bench::Today());
        QDir().mkpath(arg);
        return sanvelo::bench::WriteFile(QDir(arg).filePath(QStringLiteral("Datafile.txt")), bytes) ? 0 : 1;
    }
    QApplication app(argc, argv);
    if (std::strcmp(argv[1], "window") == 0) {
        sanvelo::QtScreen screen;
        sanvelo::test::FixedClock clock(sanvelo::bench::Today());
        sanvelo::MainContext context;
        context.AppDir = QDir(arg).absolutePath() + QLatin1Char('/');
        context.clock = &clock;
        context.screen = &screen;
        sanvelo::frmMain window(context);
        QList<QWidget*> graphs;
        for (QWidget* canvas : window.findChildren<sanvelo::CanvasWidget*>())
            graphs.append(canvas);
        FirstPaint watch(graphs);
        window.show();
        return app.exec();
    }
    if (std::strcmp(argv[1], "bare") == 0) {
        QFile file(arg);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        QWidget window;
        window.resize(713, 460);
        FirstPaint watch({&window});
        window.show();
        const int result = app.exec();
        return bytes.isEmpty() ? 1 : result;
    }
    return usage();
}
