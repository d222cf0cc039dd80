// The real program under Xvfb in a fresh program folder: a reading typed with
// xdotool, the window closed with Alt+X, then the diary and the settings file
// checked byte for byte; and the stored placement, the least size, a
// maximized window and the scale of 200 % under a window manager.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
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
#include <cstdio>
#include <thread>
#include <vector>
#include <unistd.h>

#include "support/x_display.h"

using sanvelo::test::DesktopEnvironment;
using sanvelo::test::VirtualDisplay;
using sanvelo::test::WaitForWindow;
using sanvelo::test::WindowManager;
using sanvelo::test::Xdotool;
using sanvelo::test::XTool;

namespace {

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
    app.setProcessEnvironment(DesktopEnvironment(display.Display()));
    app.setProgram(program);
    app.setWorkingDirectory(QDir::tempPath());
    app.start();
    ASSERT_TRUE(app.waitForStarted(5000));
    const auto started = std::chrono::system_clock::now();

    QString errors;
    const QString window = WaitForWindow(display.Display(), QStringLiteral("Sanvelo２"), 30000, &errors);
    ASSERT_FALSE(window.isEmpty()) << "the window did not appear: " << errors.toStdString() << " / program: "
                                   << app.readAllStandardError().toStdString() << " / X server " << display.Display().toStdString() << " "
                                   << (display.Running() ? "running: " : "gone: ") << display.Errors().toStdString();
    Xdotool(display.Display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // The focus starts in the high field: digits, "+", digits, "+", digits, Enter.
    Xdotool(display.Display(), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                                QStringLiteral("120+80+65")});
    Xdotool(display.Display(), {QStringLiteral("key"), QStringLiteral("Return")});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Xdotool(display.Display(), {QStringLiteral("key"), QStringLiteral("alt+x")});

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

namespace {

// The program under openbox on its own display, started again and again from
// one program folder.
class Desktop {
public:
    // False with the reason when the test cannot run here; `grabs` for a test
    // that looks at the window's pixels with Grab.
    bool Start(QString* why, bool grabs = false)
    {
        QStringList tools{QStringLiteral("xdotool"), QStringLiteral("openbox"), QStringLiteral("wmctrl")};
        if (grabs)
            tools << QStringLiteral("import");
        for (const QString& tool : tools)
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                *why = tool + QStringLiteral(" is not installed");
                return false;
            }
        if (!m_display.Start(why))
            return false;
        if (!m_wm.Start(m_display.Display(), why))
            return false;
        if (!m_folder.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        const QString binary = qEnvironmentVariable("SANVELO_BINARY", QStringLiteral(SANVELO_PROGRAM));
        if (!QFile::copy(binary, m_folder.filePath(QStringLiteral("sanvelo")))) {
            *why = QStringLiteral("the program could not be copied");
            return false;
        }
        return true;
    }

    const QString& Display() const { return m_display.Display(); }
    QString Path(const QString& name) const { return m_folder.filePath(name); }
    void WriteSettings(const QByteArray& ini) const
    {
        QFile f(Path(QStringLiteral("Sanvelo.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
    }

    // Starts the program with the environment values given, lets act do
    // something to its window, quits with Alt+X and gives the four stored
    // numbers of the placement; empty after a failure, which it reports.
    std::vector<int> Run(const std::function<void(const QString& window)>& act,
                         const QStringList& environment = {})
    {
        QProcess app;
        QProcessEnvironment env = DesktopEnvironment(Display());
        for (const QString& value : environment)
            env.insert(value.section(QLatin1Char('='), 0, 0), value.section(QLatin1Char('='), 1));
        app.setProcessEnvironment(env);
        app.setProgram(Path(QStringLiteral("sanvelo")));
        app.start();
        if (!app.waitForStarted(5000)) {
            ADD_FAILURE() << "the program did not start";
            return {};
        }
        QString errors;
        const QString window = WaitForWindow(Display(), QStringLiteral("Sanvelo２"), 30000, &errors);
        if (window.isEmpty()) {
            ADD_FAILURE() << "the window did not appear: " << errors.toStdString();
            app.kill();
            app.waitForFinished(3000);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        act(window);
        Xdotool(Display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        Xdotool(Display(), {QStringLiteral("key"), QStringLiteral("alt+x")});
        if (!app.waitForFinished(15000)) {
            ADD_FAILURE() << "Alt+X did not end the program";
            app.kill();
            app.waitForFinished(3000);
            return {};
        }
        const QByteArray ini = readFile(Path(QStringLiteral("Sanvelo.ini")));
        const auto m = QRegularExpression(QStringLiteral("Main=(-?\\d+),(-?\\d+),(\\d+),(\\d+)\r\n"))
                           .match(QString::fromLatin1(ini));
        if (!m.hasMatch()) {
            ADD_FAILURE() << "no placement stored: " << ini.toStdString();
            return {};
        }
        return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
    }

    // The size of the window's client area (menu bar included), in pixels
    // of the screen.
    QSize ClientSize(const QString& window) const
    {
        const QString geometry = Xdotool(Display(), {QStringLiteral("getwindowgeometry"), window});
        const auto m = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
        return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
    }

    // Waits until the client area's size is what `wanted` says of it.
    bool WaitForSize(const QString& window, const std::function<bool(QSize)>& wanted) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        QSize size;
        while (std::chrono::steady_clock::now() < deadline) {
            size = ClientSize(window);
            if (wanted(size))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the window's size stayed " << size.width() << "x" << size.height();
        return false;
    }

    // The window's client area as it is on the screen.
    QImage Grab(const QString& window) const
    {
        QProcess p;
        p.setProcessEnvironment(DesktopEnvironment(Display()));
        p.start(QStandardPaths::findExecutable(QStringLiteral("import")),
                {QStringLiteral("-window"), window, QStringLiteral("png:-")});
        if (!p.waitForFinished(10000))
            return {};
        return QImage::fromData(p.readAllStandardOutput(), "PNG");
    }

private:
    VirtualDisplay m_display;
    WindowManager m_wm;
    QTemporaryDir m_folder;
};

// The 1024 x 768 screen of the virtual display in twips, and where a size is
// centred on it: in twips, the remainder dropped, then in whole pixels.
constexpr int kScreenW = 15360;
constexpr int kScreenH = 11520;
int centredOn(int screen, int size) { return static_cast<int>(std::lround(((screen - size) / 2) / 15.0)) * 15; }

} // namespace

// The stored placement is the window's outer frame; a window manager adds that
// frame only when it maps the window, and restores a maximized window in its
// own time.
TEST(EndToEnd, UnderAWindowManagerThePlacementCountsTheFrame)
{
    Desktop desktop;
    QString why;
    if (!desktop.Start(&why))
        GTEST_SKIP() << why.toStdString();

    // The first start centres the whole window, frame included, on the
    // 1024 x 768 screen (15360 x 11520 twips), at the design client size.
    QSize firstClient;
    const std::vector<int> first =
        desktop.Run([&](const QString& window) { firstClient = desktop.ClientSize(window); });
    ASSERT_EQ(first.size(), 4u);
    const int width = first[2];
    const int height = first[3];
    EXPECT_GT(width, 10695) << "no frame around the window";
    EXPECT_GT(height, 6900);
    EXPECT_EQ(first[0], centredOn(kScreenW, width));
    EXPECT_EQ(first[1], centredOn(kScreenH, height));

    // Started again at that placement, maximized, and closed: the stored
    // placement is the normal one, unchanged, not the maximized window and
    // not grown by the frame.
    // (Maximized only once it has been placed in its frame: the window
    // manager restores it to the size it had when it was maximized.)
    ASSERT_FALSE(firstClient.isEmpty());
    const std::vector<int> second = desktop.Run([&](const QString& window) {
        if (!desktop.WaitForSize(window, [&](QSize s) { return s == firstClient; }))
            return;
        XTool(desktop.Display(), QStringLiteral("wmctrl"),
              {QStringLiteral("-i"), QStringLiteral("-r"), window, QStringLiteral("-b"),
               QStringLiteral("add,maximized_vert,maximized_horz")});
        desktop.WaitForSize(window, [](QSize s) { return s.width() == 1024; });
    });
    EXPECT_EQ(second, first);
}

// A placement stored on another desktop opens where the window can be seen,
// and the window never becomes smaller than its controls need, whatever the
// stored placement or the user asks.
TEST(EndToEnd, UnderAWindowManagerStoredPlacementsAreMendedAndTheLeastSizeHolds)
{
    Desktop desktop;
    QString why;
    if (!desktop.Start(&why))
        GTEST_SKIP() << why.toStdString();

    // The design size, frame included, centred.
    const std::vector<int> design = desktop.Run([](const QString&) {});
    ASSERT_EQ(design.size(), 4u);

    // A left edge beyond the screen centres the window for the design size it
    // had before the stored size was applied, frame counted; the stored top
    // edge and size are applied after that.
    desktop.WriteSettings("[Windows]\r\nMain=99999,1500,12000,9000\r\n");
    EXPECT_EQ(desktop.Run([](const QString&) {}), (std::vector<int>{design[0], 1500, 12000, 9000}));

    // Off every screen (a monitor unplugged since): centred on the screen at
    // the stored size.
    desktop.WriteSettings("[Windows]\r\nMain=-40000,-30000,12000,9000\r\n");
    EXPECT_EQ(desktop.Run([](const QString&) {}),
              (std::vector<int>{centredOn(kScreenW, 12000), centredOn(kScreenH, 9000), 12000, 9000}));

    // A stored size below the least opens at the least size, where it is, and
    // the window manager keeps the window from being made smaller.
    desktop.WriteSettings("[Windows]\r\nMain=1500,1200,3000,2000\r\n");
    QSize opened, afterShrinking;
    const std::vector<int> least = desktop.Run([&](const QString& window) {
        opened = desktop.ClientSize(window);
        Xdotool(desktop.Display(), {QStringLiteral("windowsize"), window, QStringLiteral("200"), QStringLiteral("150")});
        // The window manager handles requests in order: once the move that
        // follows has been made, so has the resize.
        Xdotool(desktop.Display(),
                {QStringLiteral("windowmove"), QStringLiteral("--sync"), window, QStringLiteral("60"), QStringLiteral("50")});
        afterShrinking = desktop.ClientSize(window);
    });
    ASSERT_EQ(least.size(), 4u);
    EXPECT_LT(opened.width(), 10695 / 15) << "the least size is below the design size";
    EXPECT_GT(opened.width(), 3000 / 15);
    EXPECT_GT(opened.height(), 2000 / 15);
    EXPECT_EQ(afterShrinking, opened);
    EXPECT_GT(least[2], 3000);
    EXPECT_GT(least[3], 2000);
    EXPECT_LT(least[2], design[2]);
    EXPECT_LE(least[3], design[3]);
}

// A maximized window lays its graphs and its panel out over the whole of it:
// the long-term graph's grid reaches the right edge, the short-term graph's
// the bottom, and the panel stands at the right.
TEST(EndToEnd, AMaximizedWindowIsFilledByItsGraphs)
{
    Desktop desktop;
    QString why;
    if (!desktop.Start(&why, true))
        GTEST_SKIP() << why.toStdString();

    auto isGrid = [](QRgb p) { return qAbs(qRed(p) - 128) < 24 && qAbs(qGreen(p) - 128) < 24 && qBlue(p) < 40; };
    auto isPanel = [](QRgb p) { return qRed(p) > 180 && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p); };
    QString seen;
    bool filled = false;
    const std::vector<int> stored = desktop.Run([&](const QString& window) {
        const QSize normal = desktop.ClientSize(window);
        XTool(desktop.Display(), QStringLiteral("wmctrl"),
              {QStringLiteral("-i"), QStringLiteral("-r"), window, QStringLiteral("-b"),
               QStringLiteral("add,maximized_vert,maximized_horz")});
        if (!desktop.WaitForSize(window, [&](QSize s) { return s.width() == 1024 && s.height() > normal.height(); }))
            return;
        // The window is redrawn after the window manager has resized it;
        // looked at until it is, for ten seconds at most.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!filled && std::chrono::steady_clock::now() < deadline) {
            const QImage image = desktop.Grab(window);
            if (image.isNull()) {
                seen = QStringLiteral("no image");
                continue;
            }
            const int w = image.width();
            const int h = image.height();
            int gridRight = 0, gridBottom = 0, panelRight = 0;
            // Near the right edge, in the upper half: the long-term grid.
            for (int y = 0; y < h / 2; ++y)
                gridRight += isGrid(image.pixel(w - 20, y));
            // Across the middle, just above the status strip: the short-term
            // graph's baseline and ticks.
            for (int y = h - 70; y < h - 25; ++y)
                gridBottom += isGrid(image.pixel(w / 2, y));
            // Near the right edge, in the lower half: the panel.
            for (int y = h / 2; y < h - 30; ++y)
                panelRight += isPanel(image.pixel(w - 20, y));
            seen = QStringLiteral("%1x%2: %3 grid pixels at the right, %4 at the bottom, %5 panel pixels")
                       .arg(w).arg(h).arg(gridRight).arg(gridBottom).arg(panelRight);
            filled = gridRight >= 5 && gridBottom >= 1 && panelRight >= 50;
            if (!filled)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    EXPECT_TRUE(filled) << seen.toStdString();
    // The stored placement is the normal one, not the maximized window's.
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_LT(stored[2], kScreenW);
}

// At 200 % the design window is larger than the 1024 x 768 screen, and a
// placement stored at 100 % is larger still: the window fits the screen.
TEST(EndToEnd, AtDoubleScaleTheWindowFitsTheScreen)
{
    Desktop desktop;
    QString why;
    if (!desktop.Start(&why))
        GTEST_SKIP() << why.toStdString();
    const QStringList doubled{QStringLiteral("QT_SCALE_FACTOR=2")};
    // The screen as the program sees it at 200 %: 512 x 384 of its pixels.
    const std::vector<int> screen{0, 0, kScreenW / 2, kScreenH / 2};

    const struct {
        const char* what;
        QByteArray ini;
    } cases[] = {
        {"first start", ""},
        {"stored at 100 %", "[Windows]\r\nMain=4650,2130,10725,7395\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ini.isEmpty())
            QFile::remove(desktop.Path(QStringLiteral("Sanvelo.ini")));
        else
            desktop.WriteSettings(c.ini);
        QSize client;
        EXPECT_EQ(desktop.Run([&](const QString& window) { client = desktop.ClientSize(window); }, doubled), screen);
        // Inside the screen's 1024 x 768 pixels, the frame around it.
        EXPECT_LE(client.width(), 1024);
        EXPECT_LE(client.height(), 768);
    }
}

// Another program changes the diary while the window is open: first by
// renaming a new file over it, as editors and sync clients save, then by
// appending to the file that replaced it. The window draws each new state by
// itself, and what is typed in the fields meanwhile is still there to save.
TEST(EndToEnd, TheWindowFollowsTheDiaryThatOtherProgramsChange)
{
    Desktop desktop;
    QString why;
    if (!desktop.Start(&why, true))
        GTEST_SKIP() << why.toStdString();

    // Readings of the last days, all inside the pressure axis's least range.
    auto line = [](int daysAgo, const char* values) {
        const QDateTime at = QDateTime::currentDateTime().addDays(-daysAgo);
        return at.toString(QStringLiteral("yy/MM/dd")).toLatin1() + " 07:00\t" + values + "\t\r\n";
    };
    const QString diary = desktop.Path(QStringLiteral("Datafile.txt"));
    const QByteArray first = line(3, " 130\t  80\t  70") + line(2, " 128\t  82\t  68");
    {
        QFile f(diary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(first);
    }

    // The long-term graph, from under the menu bar to above the short-term
    // graph: the part of the window no caret blinks in.
    auto longGraph = [&](const QString& window) {
        const QImage image = desktop.Grab(window);
        return image.isNull() ? image : image.copy(0, 40, image.width(), image.height() / 2 - 60);
    };
    // Waits until the long-term graph differs from `before`, ten seconds at most.
    auto redrawnFrom = [&](const QString& window, const QImage& before) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const QImage now = longGraph(window);
            if (!now.isNull() && now != before)
                return now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return QImage();
    };

    const QByteArray replaced = first + line(1, " 230\t  90\t  72");
    const QByteArray appended = line(0, "  95\t  30\t  66");
    bool followedRename = false, followedAppend = false;
    desktop.Run([&](const QString& window) {
        Xdotool(desktop.Display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        // Half a reading typed: the high value, then on to the low field.
        Xdotool(desktop.Display(), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                                    QStringLiteral("123+")});
        const QImage before = longGraph(window);
        ASSERT_FALSE(before.isNull());

        // A new file renamed over the diary: 230 lifts the pressure axis.
        {
            QFile f(diary + QStringLiteral(".new"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(replaced);
        }
        ASSERT_TRUE(::rename(QFile::encodeName(diary + QStringLiteral(".new")).constData(),
                             QFile::encodeName(diary).constData()) == 0);
        const QImage afterRename = redrawnFrom(window, before);
        followedRename = !afterRename.isNull();
        if (!followedRename)
            return;

        // Then appended to in place: 30 lowers the axis.
        {
            QFile f(diary);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(appended);
        }
        followedAppend = !redrawnFrom(window, afterRename).isNull();

        // The rest of the reading, and Enter in the pulse field saves it.
        Xdotool(desktop.Display(), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                                    QStringLiteral("80+65")});
        Xdotool(desktop.Display(), {QStringLiteral("key"), QStringLiteral("Return")});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
    EXPECT_TRUE(followedRename) << "the window did not draw the diary renamed over the old one";
    EXPECT_TRUE(followedAppend) << "the window did not draw the diary appended to after the rename";

    // Both outside changes are kept, and the reading typed across them was
    // saved whole.
    const QByteArray saved = readFile(diary);
    EXPECT_TRUE(saved.startsWith(replaced)) << saved.toStdString();
    EXPECT_TRUE(saved.contains(appended)) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\t 123\t  80\t  65\t\r\n")) << saved.toStdString();
}
