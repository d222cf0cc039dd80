// The real program under Xvfb in a fresh program folder: a reading typed with
// xdotool, the window closed with Alt+X, then the diary and the settings file
// checked byte for byte; and the stored placement under a window manager.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <ctime>
#include <csignal>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// A process that runs beside the test and ends with it.
class BackgroundProcess : public QProcess {
public:
    ~BackgroundProcess() override
    {
        if (state() != QProcess::NotRunning) {
            terminate();
            waitForFinished(3000);
        }
    }
};

// An X server of our own on a free display, gone with the test.
class VirtualDisplay {
public:
    bool Start(QString* why)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            *why = QStringLiteral("Xvfb is not installed");
            return false;
        }
        // A display nobody holds, tried in turn: the server is ready once its
        // socket is there, and still running.
        for (int n = 90 + static_cast<int>(::getpid() % 50); n < 250; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_server.setProgram(xvfb);
            m_server.setArguments({QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                                   QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            m_server.setProcessChannelMode(QProcess::MergedChannels);
            m_server.start();
            if (!m_server.waitForStarted(5000))
                break;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            for (int tries = 0; tries < 100 && m_server.state() == QProcess::Running; ++tries) {
                if (QFile::exists(socket) && !m_server.waitForFinished(100)) {
                    m_display = QStringLiteral(":%1").arg(n);
                    return true;
                }
                m_server.waitForFinished(100);
            }
            *why = QString::fromLocal8Bit(m_server.readAll());
            if (m_server.state() != QProcess::NotRunning) {
                m_server.kill();
                m_server.waitForFinished(3000);
            }
        }
        *why = QStringLiteral("Xvfb did not start: ") + *why;
        return false;
    }
    const QString& Display() const { return m_display; }
    // What the server said, for a failure message.
    QString Errors() { return QString::fromLocal8Bit(m_server.readAll()); }
    bool Running() const { return m_server.state() == QProcess::Running; }

private:
    BackgroundProcess m_server;
    QString m_display;
};

QProcessEnvironment desktopEnvironment(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

// Runs an X client tool (xdotool, wmctrl) with the arguments; its standard
// output, its error output in *errors and its exit code in *code when asked.
QString xtool(const QString& display, const QString& tool, const QStringList& args, QString* errors = nullptr,
              int* code = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(desktopEnvironment(display));
    p.start(QStandardPaths::findExecutable(tool), args);
    const bool finished = p.waitForFinished(10000);
    if (errors)
        *errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (code)
        *code = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString xdotool(const QString& display, const QStringList& args, QString* errors = nullptr)
{
    return xtool(display, QStringLiteral("xdotool"), args, errors);
}

// The program's window once it is mapped, or empty after timeoutMs.
QString waitForWindow(const QString& display, const QString& title, int timeoutMs, QString* errors)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const QString found = xdotool(
            display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title},
            errors);
        if (!found.isEmpty())
            return found.split(QLatin1Char('\n')).value(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// Openbox on the display, ready once it answers wmctrl, gone with the test.
class WindowManager {
public:
    bool Start(const QString& display, QString* why)
    {
        m_wm.setProcessEnvironment(desktopEnvironment(display));
        m_wm.setProgram(QStandardPaths::findExecutable(QStringLiteral("openbox")));
        m_wm.setProcessChannelMode(QProcess::MergedChannels);
        m_wm.start();
        if (!m_wm.waitForStarted(5000)) {
            *why = QStringLiteral("openbox did not start");
            return false;
        }
        for (int tries = 0; tries < 100 && m_wm.state() == QProcess::Running; ++tries) {
            int code = -1;
            xtool(display, QStringLiteral("wmctrl"), {QStringLiteral("-m")}, why, &code);
            if (code == 0)
                return true;
            m_wm.waitForFinished(100);
        }
        *why = QStringLiteral("openbox did not take over the display: ") + QString::fromLocal8Bit(m_wm.readAll());
        return false;
    }
private:
    BackgroundProcess m_wm;
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(EndToEnd, TypeAReadingAndQuitWithAltX)
{
    const QString binary = qEnvironmentVariable("SANVELO_BINARY", QStringLiteral(SANVELO_PROGRAM));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed; the end-to-end test needs it";
    VirtualDisplay display;
    QString why;
    if (!display.Start(&why))
        GTEST_SKIP() << "no virtual display: " << why.toStdString();

    // A fresh program folder holding the program alone.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("sanvelo"));
    ASSERT_TRUE(QFile::copy(binary, program));

    QProcess app;
    app.setProcessEnvironment(desktopEnvironment(display.Display()));
    app.setProgram(program);
    app.setWorkingDirectory(QDir::tempPath());
    app.start();
    ASSERT_TRUE(app.waitForStarted(5000));
    const auto started = std::chrono::system_clock::now();

    QString errors;
    const QString window = waitForWindow(display.Display(), QStringLiteral("Sanvelo２"), 30000, &errors);
    ASSERT_FALSE(window.isEmpty()) << "the window did not appear: " << errors.toStdString() << " / program: "
                                   << app.readAllStandardError().toStdString() << " / X server " << display.Display().toStdString() << " "
                                   << (display.Running() ? "running: " : "gone: ") << display.Errors().toStdString();
    xdotool(display.Display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // The focus starts in the high field: digits, "+", digits, "+", digits, Enter.
    xdotool(display.Display(), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                                QStringLiteral("120+80+65")});
    xdotool(display.Display(), {QStringLiteral("key"), QStringLiteral("Return")});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdotool(display.Display(), {QStringLiteral("key"), QStringLiteral("alt+x")});

    const bool ended = app.waitForFinished(15000);
    if (!ended) {
        app.kill();
        app.waitForFinished(3000);
    }
    ASSERT_TRUE(ended) << "Alt+X did not end the program";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);

    // The diary: the reading at the minute the program started, in the
    // written form.
    const QByteArray data = readFile(folder.filePath(QStringLiteral("Datafile.txt")));
    const QRegularExpression line(QStringLiteral("^(\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d)\\t 120\\t  80\\t  65\\t\\r\\n$"));
    const auto m = line.match(QString::fromLatin1(data));
    ASSERT_TRUE(m.hasMatch()) << data.toStdString();
    const std::time_t t = std::chrono::system_clock::to_time_t(started);
    std::tm local{};
    localtime_r(&t, &local);
    char expected[32];
    std::strftime(expected, sizeof expected, "%y/%m/%d %H:%M", &local);
    std::tm earlier = local;
    const std::time_t before = t - 60;
    localtime_r(&before, &earlier);
    char expectedEarlier[32];
    std::strftime(expectedEarlier, sizeof expectedEarlier, "%y/%m/%d %H:%M", &earlier);
    EXPECT_TRUE(m.captured(1) == QLatin1String(expected) || m.captured(1) == QLatin1String(expectedEarlier))
        << m.captured(1).toStdString();

    // The settings: the mode stored at start-up and again at closing, and the
    // placement of a window centred on the 1024 x 768 screen at its design
    // width (no window manager, so no frame).
    const QByteArray ini = readFile(folder.filePath(QStringLiteral("Sanvelo.ini")));
    const QRegularExpression settings(
        QStringLiteral("^\\[Work\\]\\r\\nLong=0\\r\\n\\[Windows\\]\\r\\nMain=(\\d+),(\\d+),(\\d+),(\\d+)\\r\\n$"));
    const auto s = settings.match(QString::fromLatin1(ini));
    ASSERT_TRUE(s.hasMatch()) << ini.toStdString();
    const int width = s.captured(3).toInt();
    const int height = s.captured(4).toInt();
    EXPECT_EQ(width, 10695);
    EXPECT_EQ(s.captured(1).toInt(), 2325); // (15360 - 10695) / 2 = 2332 twips, 155 pixels
    EXPECT_GT(height, 6900);                // the client area and the menu bar
    EXPECT_EQ(height % 15, 0);
    const int centredTop = static_cast<int>(std::lround(((11520 - height) / 2) / 15.0)) * 15;
    EXPECT_EQ(s.captured(2).toInt(), centredTop);
}

// The stored placement is the window's outer frame; a window manager adds that
// frame only when it maps the window, and restores a maximized window in its
// own time.
TEST(EndToEnd, UnderAWindowManagerThePlacementCountsTheFrame)
{
    const QString binary = qEnvironmentVariable("SANVELO_BINARY", QStringLiteral(SANVELO_PROGRAM));
    for (const char* tool : {"xdotool", "openbox", "wmctrl"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed; this test needs it";
    VirtualDisplay display;
    QString why;
    if (!display.Start(&why))
        GTEST_SKIP() << "no virtual display: " << why.toStdString();
    WindowManager wm;
    ASSERT_TRUE(wm.Start(display.Display(), &why)) << why.toStdString();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("sanvelo"));
    ASSERT_TRUE(QFile::copy(binary, program));

    // Starts the program, lets act do something to its window, quits with
    // Alt+X and gives the four stored numbers of the placement.
    auto run = [&](const std::function<void(const QString& window)>& act) -> std::vector<int> {
        QProcess app;
        app.setProcessEnvironment(desktopEnvironment(display.Display()));
        app.setProgram(program);
        app.start();
        if (!app.waitForStarted(5000)) {
            ADD_FAILURE() << "the program did not start";
            return {};
        }
        QString errors;
        const QString window = waitForWindow(display.Display(), QStringLiteral("Sanvelo２"), 30000, &errors);
        if (window.isEmpty()) {
            ADD_FAILURE() << "the window did not appear: " << errors.toStdString();
            app.kill();
            app.waitForFinished(3000);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        act(window);
        xdotool(display.Display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool(display.Display(), {QStringLiteral("key"), QStringLiteral("alt+x")});
        if (!app.waitForFinished(15000)) {
            ADD_FAILURE() << "Alt+X did not end the program";
            app.kill();
            app.waitForFinished(3000);
            return {};
        }
        const QByteArray ini = readFile(folder.filePath(QStringLiteral("Sanvelo.ini")));
        const auto m = QRegularExpression(QStringLiteral("Main=(-?\\d+),(-?\\d+),(\\d+),(\\d+)\r\n"))
                           .match(QString::fromLatin1(ini));
        if (!m.hasMatch()) {
            ADD_FAILURE() << "no placement stored: " << ini.toStdString();
            return {};
        }
        return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
    };

    // The size of the window's client area, as xdotool reports it.
    auto clientSize = [&](const QString& window) {
        const QString geometry = xdotool(display.Display(), {QStringLiteral("getwindowgeometry"), window});
        return QRegularExpression(QStringLiteral("Geometry: (\\d+x\\d+)")).match(geometry).captured(1);
    };
    // Waits until the window's client area has the size wanted.
    auto waitForSize = [&](const QString& window, const QRegularExpression& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        QString size;
        while (std::chrono::steady_clock::now() < deadline) {
            size = clientSize(window);
            if (wanted.match(size).hasMatch())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the window's size is " << size.toStdString() << ", not " << wanted.pattern().toStdString();
        return false;
    };

    // The first start centres the whole window, frame included, on the
    // 1024 x 768 screen (15360 x 11520 twips), at the design client size.
    QString firstClient;
    const std::vector<int> first = run([&](const QString& window) { firstClient = clientSize(window); });
    ASSERT_EQ(first.size(), 4u);
    const int width = first[2];
    const int height = first[3];
    EXPECT_GT(width, 10695) << "no frame around the window";
    EXPECT_GT(height, 6900);
    auto centred = [](int screen, int size) {
        return static_cast<int>(std::lround(((screen - size) / 2) / 15.0)) * 15;
    };
    EXPECT_EQ(first[0], centred(15360, width));
    EXPECT_EQ(first[1], centred(11520, height));

    // Started again at that placement, maximized, and closed: the stored
    // placement is the normal one, unchanged, not the maximized window and
    // not grown by the frame.
    // (Maximized only once it has been placed in its frame: the window
    // manager restores it to the size it had when it was maximized.)
    ASSERT_FALSE(firstClient.isEmpty());
    const std::vector<int> second = run([&](const QString& window) {
        if (!waitForSize(window, QRegularExpression(QRegularExpression::anchoredPattern(firstClient))))
            return;
        xtool(display.Display(), QStringLiteral("wmctrl"),
              {QStringLiteral("-i"), QStringLiteral("-r"), window, QStringLiteral("-b"),
               QStringLiteral("add,maximized_vert,maximized_horz")});
        waitForSize(window, QRegularExpression(QStringLiteral("^1024x")));
    });
    EXPECT_EQ(second, first);
}
