#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/command_line.h"
#include "app/frm_main.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace {

// A command given on the command line runs without a window, and so without
// a display: a scheduled job or a script over ssh has none.
int runCommand(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Sanvelo"));
    sanvelo::SystemClock clock;
    QTextStream out(stdout);
    QTextStream err(stderr);
    return sanvelo::RunCommandLine(QCoreApplication::arguments().mid(1),
                                   QCoreApplication::applicationDirPath() + QStringLiteral("/"), clock, out, err);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return runCommand(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sanvelo"));

    // The message boxes' buttons in Japanese, like every other text.
    QTranslator qtJapanese;
    if (qtJapanese.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);

    sanvelo::SystemClock clock;
    sanvelo::QtScreen screen;
    sanvelo::MainContext context;
    context.AppDir = QCoreApplication::applicationDirPath();
    context.clock = &clock;
    context.screen = &screen;
    sanvelo::frmMain window(context);
    window.show();
    return app.exec();
}
