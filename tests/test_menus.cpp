// The start-day and short-term menus, the mode options and the pulse box: what
// BuildMenus lists and checks, what each choice stores, which graph it redraws,
// and that all of it is there again in the next window.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "platform/canvas_widget.h"
#include "settings/mod_init.h"
#include "support/program_folder.h"
#include "support/redraw_mark.h"
#include "support/window_controls.h"

using namespace sanvelo;
using sanvelo::test::ProgramFolder;
using sanvelo::test::ui;

namespace {

// The test clock stands at 26/12/13 09:30.

std::string ini(const ProgramFolder& folder, const char* key)
{
    // Reads the key from the Work section of the folder's Sanvelo.ini on disk. The tests expect ""
    // for a key that was never stored (see the pulse-box test), so a match here means the choice
    // was actually written to the file.
    return modInit::ReadIni("Work", key, folder.Path(QStringLiteral("Sanvelo.ini")));
}

// Item texts in menu order, so a whole menu can be compared with one expected QStringList.
QStringList captions(const std::vector<QAction*>& items)
{
    QStringList list;
    for (QAction* item : items)
        list << item->text();
    return list;
}

// Indices of the checked items.
std::vector<int> checked(const std::vector<QAction*>& items)
{
    // Positions of the ticked items. An empty result means nothing is ticked; two entries would
    // show the menu failed to untick the old item.
    std::vector<int> list;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            list.push_back(static_cast<int>(i));
    return list;
}

std::vector<int> only(std::optional<int> index)
{
    // Turns a case's optional index into the list `checked` should return: none gives {}, and 4
    // gives {4}.
    return index ? std::vector<int>{*index} : std::vector<int>{};
}

void showAndWait(frmMain& w)
{
    // Tests call this before judging a drawing, since a window's graphs are checked only once it
    // is on screen.
    w.show();
    // ASSERT inside a void helper returns only from this helper, not from the calling test.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Lets queued events such as paints run, so the canvases hold their first drawings before
    // anything is compared.
    QApplication::processEvents();
}

int countPixels(const QImage& image, QRgb colour)
{
    // Counts exact colour matches over the whole image; 0 means the colour is absent.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    // The 0xFFFFFF mask drops the alpha byte, so an opaque pixel still matches a qRgb colour.
    return n;
}

// A magenta diagonal that only a redraw (which starts by clearing) removes.
void mark(CanvasWidget* canvas) { sanvelo::test::Mark(canvas); }
// True while the mark is still there, meaning that canvas was not redrawn since `mark`.
bool marked(const CanvasWidget* canvas) { return sanvelo::test::Marked(canvas); }

// The short-term graph draws the pulse in this colour, so counting it shows whether the pulse line
// is drawn.
constexpr QRgb kGreen = qRgb(0, 255, 0); // the pulse line

// A diary from August on, with the last three days full of readings.
const QByteArray kDiary = "26/08/10 07:00\t 150\t  95\t  72\t\r\n"
                          "26/12/11 06:30\t 138\t  88\t  66\t\r\n"
                          "26/12/11 21:00\t 128\t  80\t  74\t\r\n"
                          "26/12/12 06:40\t 142\t  91\t  64\t\r\n"
                          "26/12/12 20:30\t 131\t  84\t  77\t\r\n"
                          "26/12/13 06:50\t 145\t  93\t  61\t\r\n";

} // namespace

// Clock at 26/12/13. The start-day menu runs from the current month back to the first reading's
// month, but never past 40 months before now. The short menu is always 1 to 7.
TEST(BuildMenus, StartDayAndSpanItems)
{
    const struct {
        // Written as the whole of Datafile.txt when not null.
        const char* diary;  // the first reading's line, or none
        const char* stored; // the Work section's keys
        int count;
        const char* first;
        const char* last;
        std::optional<int> startChecked;
        // Index in the short menu: Span=5 ticks index 4, whose caption is "5".
        std::optional<int> spanChecked;
    } cases[] = {
        // No readings: the current month alone.
        {nullptr, "", 1, "26/12/01", "26/12/01", {}, {}},
        {"26/12/01 00:00\t 120\t  80\t  60\t\r\n", "StartDay=26/12/01\nSpan=5\n", 1, "26/12/01", "26/12/01", 0, 4},
        // Back over the turn of the year.
        {"25/11/30 23:59\t 120\t  80\t  60\t\r\n", "StartDay=26/01/01\nSpan=7\n", 14, "26/12/01", "25/11/01", 11, 6},
        // 39 and 40 months back list every month; 41 and more stop at 40.
        {"23/09/30 07:00\t 120\t  80\t  60\t\r\n", "", 40, "26/12/01", "23/09/01", {}, {}},
        {"23/08/31 07:00\t 120\t  80\t  60\t\r\n", "StartDay=23/08/01\n", 41, "26/12/01", "23/08/01", 40, {}},
        {"23/07/01 07:00\t 120\t  80\t  60\t\r\n", "StartDay=23/07/01\n", 41, "26/12/01", "23/08/01", {}, {}},
        {"15/01/20 07:00\t 120\t  80\t  60\t\r\n", "Span=1\n", 41, "26/12/01", "23/08/01", {}, 0},
        // A first reading in a later month leaves the design-time item alone.
        {"27/01/05 07:00\t 120\t  80\t  60\t\r\n", "StartDay=\nSpan=3\n", 1, "", "", {}, 2},
        // Compared as texts: a hand-written day or "05" checks nothing.
        {"26/06/10 07:00\t 120\t  80\t  60\t\r\n", "StartDay=26/10/05\nSpan=05\n", 7, "26/12/01", "26/06/01", {}, {}},
        {"26/06/10 07:00\t 120\t  80\t  60\t\r\n", "StartDay=26/10/1\nSpan=5.0\n", 7, "26/12/01", "26/06/01", {}, {}},
    };
    // Each case uses a new ProgramFolder, so no file from an earlier case carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.diary ? c.diary : "(no diary)") + c.stored);
        ProgramFolder folder;
        if (c.diary)
            folder.Write(QStringLiteral("Datafile.txt"), c.diary);
        // The Work header is always written, so an empty `stored` gives a section with no keys.
        folder.Write(QStringLiteral("Sanvelo.ini"), QByteArray("[Work]\n") + c.stored);
        auto w = folder.Open();

        const auto menus = ui(*w);
        const QStringList start = captions(menus.mnuStartSub);
        // Example: first reading 25/11/30 gives 26/12 back to 25/11, 14 months; StartDay=26/01/01
        // is then item 11.
        ASSERT_EQ(start.size(), c.count);
        EXPECT_EQ(start.front().toStdString(), c.first);
        EXPECT_EQ(start.back().toStdString(), c.last);
        // Newest first, one month apart, and the index is the place in the menu.
        for (int i = 1; i < start.size(); ++i) {
            // Every caption must parse as a date; the checks below then read the order and spacing
            // from the dates themselves.
            const auto newer = ParseDateTime(start[i - 1].toStdString());
            const auto older = ParseDateTime(start[i].toStdString());
            ASSERT_TRUE(newer && older);
            EXPECT_EQ(MonthDiff(*older, *newer), 1);
            EXPECT_EQ(older->day(), 1);
        }
        // The submenu holds exactly these actions in this order, so a vector index is the item's
        // place in the menu.
        EXPECT_EQ(menus.mnuStart->actions(), QList<QAction*>(menus.mnuStartSub.begin(), menus.mnuStartSub.end()));
        for (QAction* item : menus.mnuStartSub)
            EXPECT_TRUE(item->isVisible() && item->isCheckable());
        // Tick matching is by text: "26/10/05" or "26/10/1" match no caption and tick nothing.
        EXPECT_EQ(checked(menus.mnuStartSub), only(c.startChecked));

        EXPECT_EQ(captions(menus.mnuShortSub), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
        EXPECT_EQ(menus.mnuShort->actions(), QList<QAction*>(menus.mnuShortSub.begin(), menus.mnuShortSub.end()));
        // "05" and "5.0" tick nothing either, even though both name five days as numbers.
        EXPECT_EQ(checked(menus.mnuShortSub), only(c.spanChecked));
    }
}

// A StartDay matching no item leaves the menu unticked, but the long graph still starts on that
// day.
TEST(BuildMenus, HandWrittenStartDayStillStartsTheGraph)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), kDiary);
    folder.Write(QStringLiteral("Sanvelo.ini"), "[Work]\nStartDay=26/10/05\n");
    auto w = folder.Open();
    showAndWait(*w);
    EXPECT_TRUE(checked(ui(*w).mnuStartSub).empty());
    EXPECT_EQ(w->LongGraph().LongStart(), *DateTime::fromParts(2026, 10, 5));
}

TEST(GraphChoices, ShortTermMenuStoresTheSpanAndRedrawsOnlyTheShortGraph)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), kDiary);
    auto w = folder.Open();
    showAndWait(*w);
    EXPECT_TRUE(checked(ui(*w).mnuShortSub).empty()); // nothing stored yet
    // copy() takes a deep copy, so the old pixels stay available for the comparison below.
    const QImage threeDays = ui(*w).picShortGraph->image().copy();

    // Marking both canvases shows which one a choice redraws, because a redraw clears its canvas
    // first.
    mark(ui(*w).picLongGraph);
    mark(ui(*w).picShortGraph);
    // Index 4 is the item captioned "5".
    ui(*w).mnuShortSub[4]->trigger();
    EXPECT_EQ(ini(folder, "Span"), "5");
    EXPECT_EQ(w->ShortGraph().ShortSpan(), 5);
    EXPECT_EQ(checked(ui(*w).mnuShortSub), std::vector<int>{4});
    // A still-marked long graph means the span choice left it alone.
    EXPECT_TRUE(marked(ui(*w).picLongGraph));
    EXPECT_FALSE(marked(ui(*w).picShortGraph));
    // The five-day drawing must differ from the one made before the choice.
    EXPECT_FALSE(ui(*w).picShortGraph->image() == threeDays);

    // The checked item again: still checked, and redrawn all the same.
    mark(ui(*w).picShortGraph);
    // Choosing the ticked item again must neither untick it nor skip the redraw.
    ui(*w).mnuShortSub[4]->trigger();
    EXPECT_EQ(checked(ui(*w).mnuShortSub), std::vector<int>{4});
    EXPECT_FALSE(marked(ui(*w).picShortGraph));
    EXPECT_TRUE(marked(ui(*w).picLongGraph));

    // The first item answers like the others; the mark moves.
    ui(*w).mnuShortSub[0]->trigger();
    // Stored as the caption text: index 0 gives "1".
    EXPECT_EQ(ini(folder, "Span"), "1");
    EXPECT_EQ(w->ShortGraph().ShortSpan(), 1);
    EXPECT_EQ(checked(ui(*w).mnuShortSub), std::vector<int>{0});
}

TEST(GraphChoices, StartDayMenuStoresTheDayAndRedrawsOnlyTheLongGraph)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), kDiary);
    auto w = folder.Open();
    showAndWait(*w);
    // Clock at 26/12/13 and first reading 26/08/10 give these five months, newest first.
    ASSERT_EQ(captions(ui(*w).mnuStartSub),
              (QStringList{"26/12/01", "26/11/01", "26/10/01", "26/09/01", "26/08/01"}));
    // Without a stored day the graph starts on the first reading's day.
    EXPECT_EQ(w->LongGraph().LongStart(), *DateTime::fromParts(2026, 8, 10));

    mark(ui(*w).picLongGraph);
    mark(ui(*w).picShortGraph);
    // Index 2 is "26/10/01" in the list above; it is stored as that text.
    ui(*w).mnuStartSub[2]->trigger();
    EXPECT_EQ(ini(folder, "StartDay"), "26/10/01");
    EXPECT_EQ(w->LongGraph().LongStart(), *DateTime::fromParts(2026, 10, 1));
    EXPECT_EQ(checked(ui(*w).mnuStartSub), std::vector<int>{2});
    EXPECT_FALSE(marked(ui(*w).picLongGraph));
    // The short graph keeps its mark: only the long graph is redrawn.
    EXPECT_TRUE(marked(ui(*w).picShortGraph));

    ui(*w).mnuStartSub[0]->trigger();
    EXPECT_EQ(ini(folder, "StartDay"), "26/12/01");
    EXPECT_EQ(w->LongGraph().LongStart(), *DateTime::fromParts(2026, 12, 1));
    EXPECT_EQ(checked(ui(*w).mnuStartSub), std::vector<int>{0});
}

TEST(GraphChoices, ModeOptionsStoreTheirIndexAndRedrawOnlyTheLongGraph)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), kDiary);
    auto w = folder.Open();
    showAndWait(*w);
    // The order 1, 2, 0 makes each click change the selection from the previous pass.
    for (int mode : {1, 2, 0}) {
        SCOPED_TRACE(mode);
        mark(ui(*w).picLongGraph);
        mark(ui(*w).picShortGraph);
        // Opt is indexed by mode number, and the mode is stored as that same number.
        ui(*w).Opt[static_cast<std::size_t>(mode)]->click();
        EXPECT_EQ(ini(folder, "Long"), std::to_string(mode));
        EXPECT_FALSE(marked(ui(*w).picLongGraph));
        EXPECT_TRUE(marked(ui(*w).picShortGraph));
    }
}

// Every way of choosing a mode has the effect of a click: the mode is stored
// and the long-term graph redrawn, also when the mode chosen is the one
// already selected; the short-term graph is left alone.
TEST(GraphChoices, ChoosingAModeAnyWayRedrawsTheLongGraph)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), kDiary);
    // Long=2 makes button 2 selected at start-up, so the first ways below pick the mode already
    // chosen.
    folder.Write(QStringLiteral("Sanvelo.ini"), "[Work]\nLong=2\n");
    auto w = folder.Open();
    showAndWait(*w);
    w->activateWindow();
    const auto opt = ui(*w).Opt;
    ASSERT_TRUE(opt[2]->isChecked());

    // Builds a closure that sends the named accessibility action to the button, the way a screen
    // reader would.
    auto doAction = [](QWidget* button, const QString& action) {
        return [=] { QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(action); };
    };
    const struct {
        const char* how;
        std::function<void()> choose;
        int mode;
    } ways[] = {
        {"the mouse on the button selected at start-up", [&] { QTest::mouseClick(opt[2], Qt::LeftButton); }, 2},
        {"the mouse on it again", [&] { QTest::mouseClick(opt[2], Qt::LeftButton); }, 2},
        {"the Space key on it", [&] {
             opt[2]->setFocus(Qt::TabFocusReason);
             QTest::keyClick(opt[2], Qt::Key_Space);
         }, 2},
        {"a screen reader pressing it", doAction(opt[2], QAccessibleActionInterface::pressAction()), 2},
        {"the Down key to the button below", [&] { QTest::keyClick(opt[2], Qt::Key_Down); }, 1},
        {"the mouse on another button", [&] { QTest::mouseClick(opt[0], Qt::LeftButton); }, 0},
        {"a screen reader toggling another on", doAction(opt[1], QAccessibleActionInterface::toggleAction()), 1},
        {"a screen reader pressing the selected one", doAction(opt[1], QAccessibleActionInterface::pressAction()), 1},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Clearing Long before each way shows that this way wrote the value, not one of the
        // earlier ways.
        folder.Write(QStringLiteral("Sanvelo.ini"), "[Work]\nLong=\n");
        mark(ui(*w).picLongGraph);
        mark(ui(*w).picShortGraph);
        way.choose();
        // Waits until the long graph loses its mark, in case a way's redraw happens through the
        // event loop. qWaitFor returns false if the wait times out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !marked(ui(*w).picLongGraph); }));
        EXPECT_TRUE(opt[static_cast<std::size_t>(way.mode)]->isChecked());
        EXPECT_EQ(ini(folder, "Long"), std::to_string(way.mode));
        // The short graph stays marked for every way.
        EXPECT_TRUE(marked(ui(*w).picShortGraph));
    }
}

TEST(GraphChoices, PulseBoxStoresAndDrawsTheGreenLine)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), kDiary);
    auto w = folder.Open();
    // Start-up ticks the box by default without storing anything.
    EXPECT_TRUE(ui(*w).chkPalse->isChecked());
    // Start-up ticks the box but stores nothing, so the key reads "".
    EXPECT_EQ(ini(folder, "Palse"), "");
    showAndWait(*w);
    // With the box ticked, the shown short graph contains green pixels.
    EXPECT_GT(countPixels(ui(*w).picShortGraph->image(), kGreen), 0);

    // The long graph is marked to check, at the end, that the pulse box never redraws it.
    mark(ui(*w).picLongGraph);
    QTest::mouseClick(ui(*w).chkPalse, Qt::LeftButton);
    EXPECT_FALSE(ui(*w).chkPalse->isChecked());
    // Unticking stores "0" and at once redraws the short graph without green.
    EXPECT_EQ(ini(folder, "Palse"), "0");
    EXPECT_EQ(countPixels(ui(*w).picShortGraph->image(), kGreen), 0);

    QTest::mouseClick(ui(*w).chkPalse, Qt::LeftButton);
    EXPECT_EQ(ini(folder, "Palse"), "1");
    EXPECT_GT(countPixels(ui(*w).picShortGraph->image(), kGreen), 0);
    EXPECT_TRUE(marked(ui(*w).picLongGraph));
}

TEST(GraphChoices, EveryChoiceIsThereInTheNextWindow)
{
    // The inner scope destroys the first window before the second one opens the same folder.
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), kDiary);
    {
        auto w = folder.Open();
        showAndWait(*w);
        // Index 3 is 26/09/01 and index 5 is span 6, both confirmed after reopening.
        ui(*w).mnuStartSub[3]->trigger();
        ui(*w).mnuShortSub[5]->trigger();
        ui(*w).Opt[2]->click();
        // setChecked, not a click, so a change made in code alone must still be stored.
        ui(*w).chkPalse->setChecked(false);
        // close() returns true when the window accepted the close.
        EXPECT_TRUE(w->close());
    }

    auto w = folder.Open();
    showAndWait(*w);
    EXPECT_EQ(checked(ui(*w).mnuStartSub), std::vector<int>{3});
    EXPECT_EQ(w->LongGraph().LongStart(), *DateTime::fromParts(2026, 9, 1));
    EXPECT_EQ(checked(ui(*w).mnuShortSub), std::vector<int>{5});
    EXPECT_EQ(w->ShortGraph().ShortSpan(), 6);
    EXPECT_TRUE(ui(*w).Opt[2]->isChecked());
    EXPECT_FALSE(ui(*w).chkPalse->isChecked());
    EXPECT_EQ(countPixels(ui(*w).picShortGraph->image(), kGreen), 0);

    // And back: the pulse line returns in the window after that.
    ui(*w).chkPalse->setChecked(true);
    // Destroys the second window after the box is ticked again, so the third window reads the new
    // value.
    w.reset();
    auto third = folder.Open();
    showAndWait(*third);
    EXPECT_TRUE(ui(*third).chkPalse->isChecked());
    EXPECT_GT(countPixels(ui(*third).picShortGraph->image(), kGreen), 0);
}
