// The main window on the offscreen platform, in a temporary program folder:
// start-up, the layout, closing and the window states.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/help_viewer.h"
#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "readings/diary_snapshot.h"
#include "platform/canvas_widget.h"
#include "settings/mod_init.h"
#include "support/program_folder.h"
#include "support/window_controls.h"

using namespace sanvelo;
using sanvelo::test::ProgramFolder;
using sanvelo::test::ui;

namespace {

// Reads one key from the Sanvelo.ini in the given folder through modInit::ReadIni, so a test can
// see what the window stored there and not what it holds in memory.
std::string ini(const ProgramFolder& folder, const char* section, const char* key)
{
    return modInit::ReadIni(section, key, folder.Path(QStringLiteral("Sanvelo.ini")));
}

// Converts a rectangle in twips to pixels at 15 twips per pixel, the pixel size the first start
// reports. Integer division drops any remainder, so 10695 becomes 713 and 3285 becomes 219.
QRect twipsRect(int l, int t, int w, int h) { return QRect(l / 15, t / 15, w / 15, h / 15); }

// Shows the window and waits until it is exposed, as a user would see it.
void showAndWait(frmMain& w)
{
    w.show();
    // A failing ASSERT here leaves only this helper, so the calling test goes on. Its later checks
    // then run against a window that was never exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Handles the events that showing queued, such as the resize and the paint, before the caller
    // checks geometry or focus.
    QApplication::processEvents();
}

} // namespace

TEST(MainWindow, FirstStartInAnEmptyFolder)
{
    ProgramFolder folder;
    auto w = folder.Open();

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Sanvelo２"));
    EXPECT_EQ(w->PixelSize(), 15);
    EXPECT_TRUE(ui(*w).Opt[0]->isChecked());
    EXPECT_FALSE(ui(*w).Opt[1]->isChecked());
    EXPECT_FALSE(ui(*w).Opt[2]->isChecked());
    EXPECT_TRUE(ui(*w).chkPalse->isChecked());
    EXPECT_EQ(ui(*w).txtAfter[0]->text(), QStringLiteral("26/12/13"));
    EXPECT_EQ(ui(*w).txtAfter[1]->text(), QStringLiteral("09:30"));
    // Fields 2 to 4 are the value fields that SaveReading later takes as 120, 80 and 60. On a
    // first start they are empty.
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(ui(*w).txtAfter[static_cast<std::size_t>(i)]->text().isEmpty());
    EXPECT_TRUE(w->Loaded());
    EXPECT_FALSE(w->Dirty());
    EXPECT_EQ(w->ShortGraph().ShortSpan(), 3);
    // Selecting the mode at start-up stores it at once.
    EXPECT_EQ(ini(folder, "Work", "Long"), "0");
    // A start alone creates no diary; only the settings file is written.
    EXPECT_FALSE(folder.Exists(QStringLiteral("Datafile.txt")));

    showAndWait(*w);
    // Focus lands on the first value field and not on the date or time field.
    EXPECT_EQ(QApplication::focusWidget(), ui(*w).txtAfter[2]);

    // Centred on the screen at the design client size.
    EXPECT_EQ(w->centralWidget()->size(), QSize(10695 / 15, 6900 / 15));
    // The client area is 713 x 460 pixels, 10695 x 6900 twips at 15 per pixel. The centring below
    // is measured on the frame, which is larger.
    const QRect screen = w->screen()->geometry();
    const QRect frame = w->frameGeometry();
    // The whole window, frame included, is centred.
    EXPECT_EQ(frame.left(), (screen.width() - frame.width()) / 2);
    EXPECT_EQ(frame.top(), (screen.height() - frame.height()) / 2);
}

TEST(MainWindow, LayoutAtTheDesignSize)
{
    ProgramFolder folder;
    auto w = folder.Open();
    showAndWait(*w);

    // H = (6900 - 330) / 2 = 3285; the short graph is 10695 - 1515 - 180 wide;
    // the panel stands at 10695 - 1515 - 120, 3285 + 90.
    EXPECT_EQ(ui(*w).picLongGraph->geometry(), twipsRect(0, 0, 10695, 3285));
    // 10695 - 1515 - 180 = 9000 twips, or 600 pixels. The short graph starts at y = H, right under
    // the long graph.
    EXPECT_EQ(ui(*w).picShortGraph->geometry(), twipsRect(0, 3285, 9000, 3285));
    // 9060 = 10695 - 1515 - 120 and 3375 = 3285 + 90. The panel is 1515 x 2955 twips, or 101 x 197
    // pixels.
    EXPECT_EQ(ui(*w).Frame1->geometry(), twipsRect(9060, 3375, 1515, 2955));
    // The status strip starts at 2 * 3285 = 6570 and is 330 twips, 22 pixels, high. It fills the
    // client area down to 6900.
    EXPECT_EQ(ui(*w).Picture1->geometry(), twipsRect(0, 6570, 10695, 330));

    // The canvases were drawn at their new size: the grid's labels are there.
    EXPECT_EQ(ui(*w).picLongGraph->image().size(), ui(*w).picLongGraph->size());
    // With an empty diary, the snapshot of the drawn graph has a range top of 180.
    EXPECT_EQ(w->Snapshot().RangeTop, 180);
}

TEST(MainWindow, ResizeLaysOutAgainAndTheStripFollowsTheBottom)
{
    ProgramFolder folder;
    auto w = folder.Open();
    showAndWait(*w);
    // The menu bar's height is added so that the client area below it gets 600 rows.
    const int menu = w->menuBar()->height();
    w->resize(900, 600 + menu);
    QApplication::processEvents();
    const QSize client = w->centralWidget()->size();
    // H in pixels, computed in twips as the window does: a client 600 high gives (9000 - 330) / 2
    // = 4335 twips, / 15 = 289.
    const int H = ((client.height() * 15 - 330) / 2) / 15;
    EXPECT_EQ(ui(*w).picLongGraph->geometry(), QRect(0, 0, client.width(), H));
    // 101 and 12 are the panel's 1515 twips and the 180-twip gap in pixels.
    EXPECT_EQ(ui(*w).picShortGraph->width(), client.width() - 101 - 12);
    // The 8 and 6 are the 120 and 90 twips of the design layout in pixels.
    EXPECT_EQ(ui(*w).Frame1->pos(), QPoint(client.width() - 101 - 8, H + 6));
    // 22 pixels is the strip's 330 twips, kept at the bottom edge whatever the height.
    EXPECT_EQ(ui(*w).Picture1->geometry(), QRect(0, client.height() - 22, client.width(), 22));

    // Too small for the layout: nothing breaks and the window stays usable.
    w->resize(60, 20 + menu);
    QApplication::processEvents();
    // At this size no geometry is checked; the window need only survive the layout and stay shown.
    EXPECT_TRUE(w->isVisible());
}

TEST(MainWindow, ClosingWithoutTypingDoesNotAskAndStoresPlacementAndMode)
{
    ProgramFolder folder;
    auto w = folder.Open();
    showAndWait(*w);
    // Selecting the third option changes the mode that closing writes as Long=2.
    ui(*w).Opt[2]->click();
    // Nothing was typed, so close() accepts without a question.
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(folder.dialogs.asked.isEmpty());
    EXPECT_EQ(ini(folder, "Work", "Long"), "2");
    // The placement is stored in twips: each frame value in pixels times 15, so a left edge of 100
    // pixels is stored as 1500.
    const QRect frame = w->frameGeometry();
    EXPECT_EQ(ini(folder, "Windows", "Main"), QStringLiteral("%1,%2,%3,%4")
                                                   .arg(frame.left() * 15)
                                                   .arg(frame.top() * 15)
                                                   .arg(frame.width() * 15)
                                                   .arg(frame.height() * 15)
                                                   .toStdString());
}

TEST(MainWindow, TypingThenClosingAsksAndNoKeepsTheWindow)
{
    ProgramFolder folder;
    auto w = folder.Open();
    showAndWait(*w);
    // Typing into a value field is what makes the window dirty.
    QTest::keyClicks(ui(*w).txtAfter[2], QStringLiteral("12"));
    EXPECT_TRUE(w->Dirty());

    // The scripted dialog answers the next question with No.
    folder.dialogs.answers = {false};
    // A No refuses the close event, so close() returns false.
    EXPECT_FALSE(w->close());
    ASSERT_EQ(folder.dialogs.asked.size(), 1);
    EXPECT_EQ(folder.dialogs.asked[0], QStringLiteral("入力に変更があります。このまま終了しますか？"));
    EXPECT_TRUE(w->isVisible());
    // No still stores the placement and the mode.
    EXPECT_FALSE(ini(folder, "Windows", "Main").empty());
    // The mode is stored even though the close was refused; it is still the first option, 0.
    EXPECT_EQ(ini(folder, "Work", "Long"), "0");

    folder.dialogs.answers = {true};
    // With Yes the close goes through. The list of questions holds both questions, the earlier one
    // kept.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(folder.dialogs.asked.size(), 2);
}

TEST(MainWindow, QuitCommandClosesLikeTheCloseButton)
{
    ProgramFolder folder;
    auto w = folder.Open();
    showAndWait(*w);
    QTest::keyClicks(ui(*w).txtAfter[3], QStringLiteral("8"));
    folder.dialogs.answers = {false};
    // The Quit menu command passes through the same question: with a dirty entry and a No, the
    // window stays.
    ui(*w).mnuQuit->trigger();
    EXPECT_EQ(folder.dialogs.asked.size(), 1);
    EXPECT_TRUE(w->isVisible());
}

TEST(MainWindow, StoredPlacementAndOptionsAreRestored)
{
    ProgramFolder folder;
    // The settings use CRLF line ends, as a Windows-written file would.
    folder.Write(QStringLiteral("Sanvelo.ini"),
                 "[Work]\r\nSpan=5\r\nPalse=0\r\nLong=1\r\n[Windows]\r\nMain=1500,1200,10500,7500\r\n");
    auto w = folder.Open();
    EXPECT_TRUE(ui(*w).Opt[1]->isChecked());
    EXPECT_FALSE(ui(*w).chkPalse->isChecked());
    EXPECT_EQ(w->ShortGraph().ShortSpan(), 5);
    // 1500,1200,10500,7500 twips at 15 per pixel give left 100, top 80, 700 x 500 pixels.
    EXPECT_EQ(w->frameGeometry(), QRect(100, 80, 700, 500));
    // Reading the stored Palse=0 unticks the box and leaves the key at 0.
    EXPECT_EQ(ini(folder, "Work", "Palse"), "0");

    // Values left out keep the design values: the client area at 1275, 2430
    // twips, 10695 x 6900 below the menu bar.
    const int menu = w->menuBar()->sizeHint().height();
    // Each Main value with parts left out, and the frame it must produce.
    const struct {
        const char* main;
        QRect frame;
    } parts[] = {
        {",,10500,7500", QRect(85, 162, 700, 500)},
        {"1500,1200", QRect(100, 80, 713, 460 + menu)},
    };
    // Missing left and top fall back to 1275 and 2430 twips, which is 85 and 162 pixels. A missing
    // size falls back to a 713 x 460 client area plus the menu bar, which gives the frame height
    // 460 + menu.
    for (const auto& c : parts) {
        // SCOPED_TRACE adds the Main value to any failure inside this loop.
        SCOPED_TRACE(c.main);
        // Each case gets a new folder, so no value is carried over from the case before.
        ProgramFolder partial;
        partial.Write(QStringLiteral("Sanvelo.ini"), QByteArray("[Windows]\r\nMain=") + c.main + "\r\n");
        EXPECT_EQ(partial.Open()->frameGeometry(), c.frame);
    }
}

TEST(MainWindow, HandEditedSettingsNeverStopTheStart)
{
    const struct {
        const char* ini;
        int mode;
        int span;
    } cases[] = {
        {"[Work]\nLong=7\nSpan=0\n", 0, 3},
        {"[Work]\nLong=-1\nSpan=-4\n", 0, 3},
        {"[Work]\nLong=abc\nSpan=1000\n", 0, 3},
        {"[Work]\nLong=2\nSpan=7\n[Windows]\nMain=garbage,,x,\n", 2, 7},
        {"[Work]\nLong=1e999\nSpan=1e999\n", 0, 3},
        {"\x01\x02[Work\n=\n[Windows]\nMain=99999999,-5,1,1\n", 0, 3},
    };
    // A mode outside 0 to 2, an unreadable mode, or a span of 0, negative, too large or not an
    // integer falls back to mode 0 and span 3. In the fourth case Long=2 and Span=7 are used even
    // though Main cannot be read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        ProgramFolder folder;
        folder.Write(QStringLiteral("Sanvelo.ini"), c.ini);
        auto w = folder.Open();
        EXPECT_TRUE(ui(*w).Opt[static_cast<std::size_t>(c.mode)]->isChecked());
        EXPECT_EQ(w->ShortGraph().ShortSpan(), c.span);
        EXPECT_TRUE(w->Loaded());
    }

    ProgramFolder folder;
    // A 10000-digit StartDay value must not keep the window from loading.
    folder.Write(QStringLiteral("Sanvelo.ini"), "[Work]\nStartDay=" + QByteArray(10000, '7') + "\n");
    auto w = folder.Open();
    EXPECT_TRUE(w->Loaded());
}

TEST(MainWindow, MaximizedAndMinimizedStates)
{
    ProgramFolder folder;
    auto w = folder.Open();
    showAndWait(*w);
    const QRect longBefore = ui(*w).picLongGraph->geometry();
    const QRect panelBefore = ui(*w).Frame1->geometry();

    w->showMaximized();
    QApplication::processEvents();
    // The checks run only when the window reports the maximized state after the request.
    if (w->windowState() & Qt::WindowMaximized) {
        // The graphs and the panel fill the larger window as they would a
        // normal one of its size; the status strip follows the bottom edge.
        const QSize client = w->centralWidget()->size();
        ASSERT_GT(client.width(), longBefore.width());
        // The same H formula as for a normal window of this client size.
        const int H = ((client.height() * 15 - 330) / 2) / 15;
        EXPECT_EQ(ui(*w).picLongGraph->geometry(), QRect(0, 0, client.width(), H));
        EXPECT_EQ(ui(*w).Frame1->pos(), QPoint(client.width() - 101 - 8, H + 6));
        // Only the panel's position follows the larger window; its size stays as before.
        EXPECT_EQ(ui(*w).Frame1->size(), panelBefore.size());
        EXPECT_EQ(ui(*w).picLongGraph->image().size(), ui(*w).picLongGraph->size());
        // QRect::bottom() is top + height - 1, so this puts the strip's last row on the client's
        // last row.
        EXPECT_EQ(ui(*w).Picture1->geometry().bottom(), w->centralWidget()->height() - 1);

        // Closing stores the normal placement and leaves the window normal.
        folder.dialogs.answers = {false};
        // Typing makes the window dirty, so the close asks and the scripted No keeps the window
        // open.
        QTest::keyClicks(ui(*w).txtAfter[2], QStringLiteral("1"));
        EXPECT_FALSE(w->close());
        QApplication::processEvents();
        // Even a refused close leaves the window out of the maximized state.
        EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(ui(*w).picLongGraph->width(), w->centralWidget()->width());
    }

    // Minimizing and restoring must end with the long graph as wide as the client area again.
    w->showMinimized();
    QApplication::processEvents();
    w->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(ui(*w).picLongGraph->width(), w->centralWidget()->width());
}

TEST(MainWindow, HelpShowsThePageOrSaysItIsMissing)
{
    ProgramFolder folder;
    auto w = folder.Open();
    showAndWait(*w);
    ui(*w).mnuHelp->trigger();
    // The help viewer is looked up as a child of the main window.
    auto* viewer = w->findChild<HelpViewer*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    // The program folder has no help page: the viewer says so.
    EXPECT_TRUE(viewer->PlainText().contains(QStringLiteral("Sanvelo.html")));
    EXPECT_TRUE(w->isVisible());

    // Installed beside the diary, the page is shown.
    folder.Write(QStringLiteral("Sanvelo.html"),
                 QStringLiteral("<html><body><p>血圧の記録の手引き</p></body></html>").toUtf8());
    ui(*w).mnuHelp->trigger();
    // A second trigger reuses the one viewer instead of opening another.
    EXPECT_EQ(w->findChildren<HelpViewer*>().size(), 1);
    // The same viewer now shows the page written since the first trigger, so the file is read
    // again at each trigger.
    EXPECT_TRUE(viewer->PlainText().contains(QStringLiteral("血圧の記録の手引き")));
}

TEST(MainWindow, PanelCaptionsUseAMinchoFace)
{
    ProgramFolder folder;
    auto w = folder.Open();
    auto* label = ui(*w).Frame1->findChild<QLabel*>(QStringLiteral("Label2"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("日付"));
    // QFontInfo gives the face actually resolved, not the one requested, so the check holds only
    // where a Mincho face is installed.
    const QString family = QFontInfo(label->font()).family();
    EXPECT_TRUE(family.contains(QStringLiteral("Mincho"), Qt::CaseInsensitive) ||
                family.contains(QStringLiteral("明朝")))
        << family.toStdString();
    EXPECT_EQ(label->font().pointSize(), 9);
}

TEST(MainWindow, MenuBarAndOptionOrder)
{
    ProgramFolder folder;
    auto w = folder.Open();
    QStringList titles;
    for (QAction* a : w->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("開始日"), QStringLiteral("短期"), QStringLiteral("編集"),
                                   QStringLiteral("印刷"), QStringLiteral("データ(&D)"), QStringLiteral("ヘルプ"),
                                   QStringLiteral("終了(&X)")}));
    // On screen the options stand in index order 0, 2, 1 from top to bottom, so the index does not
    // follow the screen order.
    EXPECT_LT(ui(*w).Opt[0]->y(), ui(*w).Opt[2]->y());
    EXPECT_LT(ui(*w).Opt[2]->y(), ui(*w).Opt[1]->y());
    EXPECT_EQ(ui(*w).Opt[0]->text(), QStringLiteral("全データ"));
    EXPECT_EQ(ui(*w).Opt[1]->text(), QStringLiteral("合成"));
    EXPECT_EQ(ui(*w).Opt[2]->text(), QStringLiteral("早朝抽出"));
}

TEST(MainWindow, TheMouseOverTheShortGraphShowsTheReadingUnderIt)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), "26/12/12 19:05\t 128\t  82\t  64\t\r\n"
                                                 "26/12/13 07:40\t 141\t  90\t  70\t\r\n");
    auto w = folder.Open();
    showAndWait(*w);
    const modShortGraph& g = w->ShortGraph();
    // Without a time scale no column can be computed from a time, and the readout has nothing to
    // map.
    ASSERT_GT(g.Geometry().XScale, 0.0f);
    // The pixel column of a time; the readout names the first reading at or
    // after the minute under the pointer.
    auto columnOf = [&](const DateTime& t) {
        // XAt gives twips. Dividing by 15 and flooring gives the pixel column that contains that
        // time.
        return static_cast<int>(std::floor(g.Geometry().XAt(g.ShortStart(), t) / 15.0f));
    };
    // 19:00 on the 12th lies before the first reading, so the readout shows the 19:05 reading. It
    // shows date, time, high and low, but not the pulse.
    const QPoint atFirst(columnOf(*DateTime::fromParts(2026, 12, 12, 19, 0)), 50);
    QTest::mouseMove(ui(*w).picShortGraph, atFirst);
    EXPECT_EQ(ui(*w).lblTextTip->text(), QStringLiteral("12/12 19:05 128-82"));

    // 01:00 on the 13th lies between the readings, so the readout shows the next one, at 07:40.
    const QPoint between(columnOf(*DateTime::fromParts(2026, 12, 13, 1, 0)), 50);
    QTest::mouseMove(ui(*w).picShortGraph, between);
    EXPECT_EQ(ui(*w).lblTextTip->text(), QStringLiteral("12/13 07:40 141-90"));

    // Near the right edge the minute is after every reading, and the readout is empty.
    QTest::mouseMove(ui(*w).picShortGraph, QPoint(ui(*w).picShortGraph->width() - 2, 50));
    EXPECT_TRUE(ui(*w).lblTextTip->text().isEmpty());
}

// FIFOs named like the diary and the settings file (a tool's leftover, a
// mistaken mkfifo) would block every open for reading until some program
// writes into them. The window starts all the same, and a save says that the
// diary cannot be written.
TEST(MainWindow, StartsBesideFifosNamedLikeItsFiles)
{
    ProgramFolder folder;
    const QStringList names{QStringLiteral("Datafile.txt"), QStringLiteral("Sanvelo.ini")};
    for (const QString& name : names)
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder.Path(name)).constData(), 0644), 0);

    // A start-up that blocks is let go after a while by opening the FIFOs for
    // writing, again and again, so that the test fails instead of hanging.
    std::atomic<bool> started{false};
    // Set only when the watchdog had to open the FIFOs, which means start-up was waiting on one.
    std::atomic<bool> letGo{false};
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!started) {
            if (std::chrono::steady_clock::now() >= deadline) {
                letGo = true;
                for (const QString& name : names) {
                    // Under POSIX a non-blocking open for writing fails on a FIFO with no reader.
                    // It succeeds only while the window is blocked opening it for reading, and it
                    // releases that open.
                    const int fd = ::open(QFile::encodeName(folder.Path(name)).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                }
            }
            // The watchdog polls every 10 ms until Open() returns.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    auto w = folder.Open();
    // This is set only after Open() has returned, which lets the watchdog loop end before the
    // join.
    started = true;
    watchdog.join();
    EXPECT_FALSE(letGo) << "start-up waited on a FIFO";
    EXPECT_TRUE(w->Loaded());

    ui(*w).txtAfter[2]->setText(QStringLiteral("120"));
    ui(*w).txtAfter[3]->setText(QStringLiteral("80"));
    ui(*w).txtAfter[4]->setText(QStringLiteral("60"));
    w->SaveReading();
    EXPECT_EQ(folder.dialogs.told, QStringList{QStringLiteral("Datafile.txt が書けません。")});
    // A failed save leaves the typed values in the fields.
    EXPECT_EQ(ui(*w).txtAfter[2]->text(), QStringLiteral("120"));
    for (const QString& name : names) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder.Path(name)).constData(), &st), 0);
        // Neither the start nor the failed save replaced a FIFO with a regular file.
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name.toStdString();
    }
}
