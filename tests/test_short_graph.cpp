// The short-term graph on a recording canvas: its frame and hour ticks, the
// three passes over the readings, and the hover readout.

#include <gtest/gtest.h>

#include "support/fixed_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "graphs/mod_short_graph.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "readings/diary_snapshot.h"
#include "support/fixed_clock.h"
#include "support/recording_canvas.h"

namespace sanvelo {
namespace {

using test::FixedScreen;

using test::CanvasOp;
using test::RecordingCanvas;

using test::At;
using test::FixedClock;

// Compares every recorded field of two canvas operations: kind, both end points, colour, style,
// width and text. The tests use it where two redraws must leave the same operations in the same
// order.
bool SameOp(const CanvasOp& a, const CanvasOp& b)
{
    return a.kind == b.kind && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.colour == b.colour &&
           a.style == b.style && a.width == b.width && a.text == b.text;
}

// Points and lines of one colour, the labels left out.
std::vector<CanvasOp> Drawn(const RecordingCanvas& canvas, Colour colour)
{
    // Keeps the non-Print operations of one colour in the order they were recorded, so an expected
    // run of points and lines can be checked index by index without the labels drawn between them.
    std::vector<CanvasOp> out;
    for (const auto& op : canvas.OfColour(colour))
        if (op.kind != CanvasOp::Print)
            out.push_back(op);
    return out;
}

// Each test loads readings with WriteData, redraws on the recording canvas, then checks the
// recorded operations against the graph's own Geometry. X and Y hold only after a redraw or frame
// has set ShortStart and the scales.
class ShortGraphTest : public ::testing::Test {
protected:
    // The short-term list of a diary of these lines, as a load gives it. Lines
    // as the program writes them: "yy/mm/dd hh:mm" TAB high TAB low TAB pulse
    // TAB, CR LF. The range stays as the long-term load left it.
    void WriteData(const std::vector<std::string>& lines)
    {
        // Each line gets CR LF appended before the whole text is parsed, matching the line endings
        // the program writes.
        std::string bytes;
        for (const auto& l : lines)
            bytes += l + "\r\n";
        // Only the short-term list and its order flag are taken over. RangeTop and RangeBottom
        // keep the fixture's 180/40, or whatever the test set, so a test can still clear the range
        // after loading.
        DiarySnapshot loaded = ParseDiarySnapshot(bytes);
        diary.ShortReadings = std::move(loaded.ShortReadings);
        diary.ShortInTimeOrder = loaded.ShortInTimeOrder;
    }

    // The x the graph would give time t, measured from the first shown day.
    float X(const DateTime& t) const { return graph.Geometry().XAt(graph.ShortStart(), t); }
    // The y the graph would give pressure v, measured from the range's bottom.
    float Y(double v) const { return graph.Geometry().YAt(v, diary.RangeBottom); }

    // 21:00 on 14 January 2002; with a three-day span the first shown day is the 12th, as later
    // tests check.
    FixedClock clock{At(2002, 1, 14, 21, 0)};
    FixedScreen screen;
    // No readings yet, and the range of a long-term load.
    DiarySnapshot diary = [] {
        DiarySnapshot d;
        d.RangeTop = 180;
        d.RangeBottom = 40;
        return d;
    }();
    // Declared after clock and screen because members are built in declaration order, and the
    // graph is handed both when it is constructed.
    modShortGraph graph{clock, screen};
    RecordingCanvas canvas;
};

TEST_F(ShortGraphTest, FrameGeometryGridThenReferenceLinesThenTicks)
{
    // With range 180/40 the pressures span 140, which is the divisor of YScale below.
    graph.DrawShortFrame(canvas, diary.Range());

    ASSERT_FALSE(canvas.ops.empty());
    EXPECT_EQ(canvas.ops.front().kind, CanvasOp::Cls);
    EXPECT_EQ(canvas.fontSize(), 8.0f);
    EXPECT_EQ(graph.PixelSize(), 15);
    EXPECT_EQ(graph.ReferenceColor(), RecordingCanvas::ButtonFace);
    const float textH = RecordingCanvas::CharHeight;
    EXPECT_EQ(graph.Geometry().LeftMargin, 5 * RecordingCanvas::CharWidth);
    EXPECT_EQ(graph.Geometry().Baseline, canvas.Height() - 2 * textH);
    // Baseline is two text heights above the bottom. The half text height left above the top gives
    // 2.5 text heights of margin in all.
    EXPECT_EQ(graph.Geometry().YScale, static_cast<float>((canvas.Height() - 2.5 * textH) / 140.0));
    // Per-hour scale for three days of 24 hours after 1.2 times 450 units are set aside.
    EXPECT_EQ(graph.Geometry().XScale, static_cast<float>((canvas.Width() - 1.2 * 450.0) / 3 / 24));

    // Fifteen labels 40..180, grid lines at all but 130, then the dotted lines
    // over them, then the ticks.
    std::size_t lastPressureLabel = 0, firstDotted = canvas.ops.size(), firstTick = canvas.ops.size();
    int pressureLabels = 0, dotted = 0;
    for (std::size_t i = 0; i < canvas.ops.size(); ++i) {
        const auto& op = canvas.ops[i];
        if (op.kind == CanvasOp::Print && op.x1 == 0.0f) {
            ++pressureLabels;
            lastPressureLabel = i;
        }
        if (op.kind == CanvasOp::Line && op.style == DrawStyle::Dotted) {
            ++dotted;
            firstDotted = std::min(firstDotted, i);
            EXPECT_EQ(op.colour, RecordingCanvas::ButtonFace);
        }
        if (op.kind == CanvasOp::Line && op.x1 == op.x2)
            firstTick = std::min(firstTick, i);
    }
    // Labels step by 10 from 40 to 180: (180-40)/10+1 = 15.
    EXPECT_EQ(pressureLabels, 15);
    EXPECT_EQ(dotted, 2);
    EXPECT_LT(lastPressureLabel, firstDotted);
    EXPECT_LT(firstDotted, firstTick);
    // The dotted style used for the reference lines is not left on the canvas afterwards.
    EXPECT_EQ(canvas.drawStyle(), DrawStyle::Solid);
}

TEST_F(ShortGraphTest, SpanThreeHas72HourTicksThreeDayLinesAndAClosingLine)
{
    // The first day lies in February, so the labels run over the month's end.
    // Without readings the redraw draws the frame alone.
    clock.now = At(2002, 3, 1, 21, 0);
    graph.RedrawShort(canvas, diary, true);
    ASSERT_EQ(graph.ShortStart(), At(2002, 2, 27));

    const auto& g = graph.Geometry();
    const float full = g.FullHeight(diary.RangeTop, diary.RangeBottom);
    std::vector<CanvasOp> ticks;
    // Ticks are the vertical lines that start on the baseline.
    for (const auto& op : canvas.Lines())
        if (op.x1 == op.x2 && op.y1 == g.Baseline)
            ticks.push_back(op);
    ASSERT_EQ(ticks.size(), 73u);
    for (int i = 0; i < 72; ++i) {
        const int h = i % 24;
        // Tick length by hour of the day: full height at midnight, 300 at noon, 210 at 6 and 18,
        // and 90 otherwise. The signed difference is checked, so direction counts too.
        const float expected = h == 0 ? full : h == 12 ? -300.0f : (h == 6 || h == 18) ? -210.0f : -90.0f;
        SCOPED_TRACE(i);
        EXPECT_EQ(ticks[i].colour, GridColorValue);
        EXPECT_EQ(ticks[i].x1, g.XAtHours(i));
        EXPECT_EQ(ticks[i].y2 - ticks[i].y1, expected);
    }
    EXPECT_EQ(ticks[72].x1, g.XAtHours(72));
    EXPECT_EQ(ticks[72].y2 - ticks[72].y1, full);
    // Full-height lines stand at hours 0, 24 and 48, plus the closing line at 72: four in all.
    EXPECT_EQ(std::count_if(ticks.begin(), ticks.end(), [&](const CanvasOp& t) { return t.y2 - t.y1 == full; }), 4);

    std::vector<CanvasOp> dayLabels;
    for (const auto& op : canvas.Texts())
        if (op.y1 == g.Baseline + 30.0f)
            dayLabels.push_back(op);
    ASSERT_EQ(dayLabels.size(), 3u);
    const char* texts[] = {" 27 ", " 28 ", " 1 "};
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(dayLabels[b].text, texts[b]);
        EXPECT_EQ(dayLabels[b].x1, g.XAtHours(24 * b));
        EXPECT_EQ(dayLabels[b].colour, LabelColor);
    }
}

TEST_F(ShortGraphTest, FrameDoesNothingWhileTheRangeIsUnset)
{
    struct Case {
        std::int16_t top, bottom;
    } cases[] = {{0, 40}, {180, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << "/" << c.bottom);
        // The geometry of an earlier frame on a canvas of another size.
        RecordingCanvas earlier(5000.0f, 2000.0f);
        graph.DrawShortFrame(earlier, {180, 40});
        const AxisGeometry before = graph.Geometry();
        RecordingCanvas old;
        ASSERT_NE(before.Baseline, old.Height() - 2 * RecordingCanvas::CharHeight);
        old.PSet(1, 2);
        // A range with a zero top or bottom counts as unset. The frame then touches neither the
        // canvas (its PSet stays alone, the font size stays 0) nor the stored geometry.
        graph.DrawShortFrame(old, {c.top, c.bottom});
        ASSERT_EQ(old.ops.size(), 1u);
        EXPECT_EQ(old.ops[0].kind, CanvasOp::PSet);
        EXPECT_EQ(old.fontSize(), 0.0f);
        EXPECT_EQ(graph.Geometry().XScale, before.XScale);
        EXPECT_EQ(graph.Geometry().Baseline, before.Baseline);
    }
}

TEST_F(ShortGraphTest, RedrawBeforeAnyRangeDrawsNothingAtAll)
{
    WriteData({"02/01/14 08:30\t 128\t  84\t  72\t"});
    // The range is cleared after loading, so the reading exists but there is no scale to draw it
    // on.
    diary.RangeTop = 0;
    diary.RangeBottom = 0;
    canvas.PSet(5, 5);
    graph.RedrawShort(canvas, diary, true);
    EXPECT_EQ(diary.ShortReadings.size(), 1u);
    // Only the PSet made before the redraw is recorded: not even a Cls.
    ASSERT_EQ(canvas.ops.size(), 1u);
    EXPECT_EQ(graph.ShortReadout(diary, 500), "");
}

TEST_F(ShortGraphTest, TwoDaysGiveClosedBandsAndPenCarriedBetweenPasses)
{
    WriteData({"02/01/13 08:00\t 130\t  80\t  70\t", "02/01/13 20:00\t 140\t  90\t  75\t",
               "02/01/14 08:00\t 150\t 100\t  80\t"});
    graph.RedrawShort(canvas, diary, true);

    const float x0 = X(At(2002, 1, 13, 8)), x1 = X(At(2002, 1, 13, 20)), x2 = X(At(2002, 1, 14, 8));
    struct Expect {
        CanvasOp::Kind kind;
        float x1, y1, x2, y2;
    };
    // Within a day the low pass joins points with lines, while a new day starts with a bare point.
    // Each high-to-low line is followed by a point back at the high, so the next high line starts
    // from there.
    const Expect yellow[] = {
        // low pass
        {CanvasOp::PSet, x0, Y(80), x0, Y(80)},
        {CanvasOp::Line, x0, Y(80), x1, Y(90)},
        {CanvasOp::PSet, x2, Y(100), x2, Y(100)},
        // high pass: vertical line at the first and last of each day
        {CanvasOp::PSet, x0, Y(130), x0, Y(130)},
        {CanvasOp::Line, x0, Y(130), x0, Y(80)},
        {CanvasOp::PSet, x0, Y(130), x0, Y(130)},
        {CanvasOp::Line, x0, Y(130), x1, Y(140)},
        {CanvasOp::Line, x1, Y(140), x1, Y(90)},
        {CanvasOp::PSet, x1, Y(140), x1, Y(140)},
        {CanvasOp::PSet, x2, Y(150), x2, Y(150)},
        {CanvasOp::Line, x2, Y(150), x2, Y(100)},
        {CanvasOp::PSet, x2, Y(150), x2, Y(150)},
    };
    const auto drawn = Drawn(canvas, LabelColor);
    ASSERT_EQ(drawn.size(), std::size(yellow));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].kind, yellow[i].kind);
        EXPECT_EQ(drawn[i].x1, yellow[i].x1);
        EXPECT_EQ(drawn[i].y1, yellow[i].y1);
        EXPECT_EQ(drawn[i].x2, yellow[i].x2);
        EXPECT_EQ(drawn[i].y2, yellow[i].y2);
        EXPECT_EQ(drawn[i].style, DrawStyle::Solid);
    }
    // The pulse pass follows the same rule: one line joins the two readings of the 13th, and the
    // 14th starts again with a point.
    const auto green = Drawn(canvas, PulseColor);
    ASSERT_EQ(green.size(), 3u);
    EXPECT_EQ(green[0].kind, CanvasOp::PSet);
    EXPECT_EQ(green[1].kind, CanvasOp::Line);
    EXPECT_EQ(green[1].x1, x0);
    EXPECT_EQ(green[1].y1, Y(70));
    EXPECT_EQ(green[1].y2, Y(75));
    EXPECT_EQ(green[2].kind, CanvasOp::PSet);
    EXPECT_EQ(green[2].y1, Y(80));
}

TEST_F(ShortGraphTest, ASingleReadingDayIsAPointAVerticalLineAndAPulsePoint)
{
    WriteData({"02/01/14 08:30\t 128\t  84\t  72\t"});
    graph.RedrawShort(canvas, diary, true);
    const float x = X(At(2002, 1, 14, 8, 30));

    const auto yellow = Drawn(canvas, LabelColor);
    ASSERT_EQ(yellow.size(), 4u);
    // One reading gives no joining lines, only points and the day's high-to-low line.
    EXPECT_EQ(yellow[0].kind, CanvasOp::PSet); // low point
    EXPECT_EQ(yellow[0].y1, Y(84));
    EXPECT_EQ(yellow[1].kind, CanvasOp::PSet); // high point
    EXPECT_EQ(yellow[2].kind, CanvasOp::Line); // high to low
    EXPECT_EQ(yellow[2].x1, x);
    EXPECT_EQ(yellow[2].x2, x);
    EXPECT_EQ(yellow[2].y1, Y(128));
    EXPECT_EQ(yellow[2].y2, Y(84));
    EXPECT_EQ(yellow[3].kind, CanvasOp::PSet);
    const auto green = Drawn(canvas, PulseColor);
    ASSERT_EQ(green.size(), 1u);
    EXPECT_EQ(green[0].kind, CanvasOp::PSet);
    EXPECT_EQ(green[0].x1, x);
    EXPECT_EQ(green[0].y1, Y(72));
}

TEST_F(ShortGraphTest, LastReadingClosesItsBandOnlyWhenAloneOnItsDay)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // In both cases the 13th's middle reading (where present) and today's second reading get
        // no vertical line. Today's 07:00 reading gets one because it is the first of its day, or
        // the only one.
        std::vector<DateTime> closed; // where a high-to-low line stands
    } cases[] = {
        {"today has two readings",
         {"02/01/13 08:00\t 130\t  80\t  70\t", "02/01/13 12:00\t 135\t  85\t  70\t",
          "02/01/13 20:00\t 140\t  90\t  70\t", "02/01/14 07:00\t 150\t 100\t  70\t",
          "02/01/14 19:00\t 145\t  95\t  70\t"},
         {At(2002, 1, 13, 8), At(2002, 1, 13, 20), At(2002, 1, 14, 7)}},
        {"today has one reading",
         {"02/01/13 08:00\t 130\t  80\t  70\t", "02/01/13 20:00\t 140\t  90\t  70\t",
          "02/01/14 07:00\t 150\t 100\t  70\t"},
         {At(2002, 1, 13, 8), At(2002, 1, 13, 20), At(2002, 1, 14, 7)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteData(c.lines);
        // The pulse box is unticked here, so only the yellow operations are recorded for the
        // check.
        graph.RedrawShort(canvas, diary, false);
        std::vector<float> verticals;
        for (const auto& op : Drawn(canvas, LabelColor))
            if (op.kind == CanvasOp::Line && op.x1 == op.x2)
                verticals.push_back(op.x1);
        std::vector<float> expected;
        for (const auto& t : c.closed)
            expected.push_back(X(t));
        EXPECT_EQ(verticals, expected);
    }
}

TEST_F(ShortGraphTest, OnlyReadingsFromTheFirstDayOnAreDrawnAndTomorrowLiesRightOfThePlot)
{
    // Of these, 23:59 on the 11th lies before the first shown day, and the last line has no date,
    // so neither is drawn.
    WriteData({"02/01/11 23:59\t 130\t  80\t  70\t", "02/01/12 00:00\t 135\t  85\t  71\t",
               "02/01/15 06:00\t 140\t  90\t  72\t", "garbage\t 150\t  95\t  73\t"});
    graph.RedrawShort(canvas, diary, true);
    EXPECT_EQ(graph.ShortStart(), At(2002, 1, 12));

    const auto& g = graph.Geometry();
    std::vector<float> lowXs;
    for (const auto& op : Drawn(canvas, LabelColor))
        if (op.kind == CanvasOp::PSet && op.y1 == Y(85))
            lowXs.push_back(op.x1);
    ASSERT_EQ(lowXs.size(), 1u);
    // Midnight of the first day falls exactly on the left margin.
    EXPECT_EQ(lowXs[0], g.LeftMargin);

    const auto green = Drawn(canvas, PulseColor);
    ASSERT_EQ(green.size(), 2u); // neither the 11th nor the undated line
    EXPECT_EQ(green[1].y1, Y(72));
    EXPECT_GT(green[1].x1, g.XAtHours(72));
    // 06:00 on the 15th is 78 hours after the start, right of the three-day plot at 72 hours.
    EXPECT_EQ(green[1].x1, g.XAtMinutes((3 * 24 + 6) * 60));
    for (const auto& op : canvas.ops)
        if (op.kind != CanvasOp::Cls) {
            // Apart from the clear, only text (the pressure labels at x 0) may start left of the
            // margin.
            EXPECT_GE(op.x1, op.kind == CanvasOp::Print ? 0.0f : g.LeftMargin);
        }
}

// A diary in time order has its shown days found without looking at the years
// before them; a hand-edited one out of order is gone through reading by
// reading. Both must draw the same.
TEST_F(ShortGraphTest, ADiaryOutOfTimeOrderDrawsItsDaysAsOneInOrder)
{
    const std::string before = "02/01/11 23:59\t 130\t  80\t  70\t";
    const std::string shown[] = {"02/01/12 00:00\t 135\t  85\t  71\t", "02/01/13 08:00\t 140\t  90\t  72\t",
                                 "02/01/15 06:00\t 145\t  95\t  73\t"};
    // In time order the two earlier readings come first, and the shown days follow them.
    WriteData({before, before, shown[0], shown[1], shown[2]});
    graph.RedrawShort(canvas, diary, true);
    ASSERT_EQ(graph.ShortStart(), At(2002, 1, 12));
    const auto inOrder = canvas.ops;
    ASSERT_EQ(Drawn(canvas, PulseColor).size(), 3u);

    // The same five readings shuffled: the two before the first day now sit between and after the
    // shown ones.
    WriteData({shown[0], shown[1], before, shown[2], before});
    canvas.ops.clear();
    graph.RedrawShort(canvas, diary, true);
    ASSERT_EQ(canvas.ops.size(), inOrder.size());
    // Operation 0 is the Cls, recorded with the pen the first redraw left.
    for (std::size_t i = 1; i < inOrder.size(); ++i)
        EXPECT_TRUE(SameOp(canvas.ops[i], inOrder[i])) << "operation " << i;
}

TEST_F(ShortGraphTest, UntickingThePulseBoxRemovesOnlyTheGreenLine)
{
    WriteData({"02/01/13 08:00\t 130\t  80\t  70\t", "02/01/13 20:00\t 140\t  90\t  75\t",
               "02/01/14 08:00\t 150\t 100\t   0\t"});
    graph.RedrawShort(canvas, diary, true);
    const auto yellowTicked = Drawn(canvas, LabelColor);
    const auto green = Drawn(canvas, PulseColor);
    ASSERT_EQ(green.size(), 3u);
    // An empty pulse is drawn at 0, below the baseline.
    EXPECT_GT(green[2].y1, graph.Geometry().Baseline);

    // Redrawing with the box unticked must reproduce the yellow operations exactly and drop every
    // green one.
    graph.RedrawShort(canvas, diary, false);
    const auto yellowUnticked = Drawn(canvas, LabelColor);
    EXPECT_TRUE(Drawn(canvas, PulseColor).empty());
    ASSERT_EQ(yellowUnticked.size(), yellowTicked.size());
    for (std::size_t i = 0; i < yellowTicked.size(); ++i)
        EXPECT_TRUE(SameOp(yellowTicked[i], yellowUnticked[i])) << i;
}

TEST_F(ShortGraphTest, SpanOutsideOneToSevenBecomesThree)
{
    struct Case {
        double stored;
        std::int16_t span;
    } cases[] = {{0, 3},    {-1, 3},  {1000, 3}, {8, 3},   {0.4, 3},  {1e12, 3},
                 {std::numeric_limits<double>::quiet_NaN(), 3},      {1, 1},   {7, 7},
                 {5, 5},    {2.5, 2}, {6.5, 6},  {7.4, 7}, {0.6, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(modShortGraph::ValidSpan(c.stored), c.span) << c.stored;

    // A mended span draws the ordinary three-day graph.
    WriteData({"02/01/14 08:30\t 128\t  84\t  72\t"});
    graph.SetShortSpan(modShortGraph::ValidSpan(-1));
    graph.RedrawShort(canvas, diary, true);
    EXPECT_EQ(graph.ShortStart(), At(2002, 1, 12));
    // Fifteen pressure labels and one label for each of the three days.
    EXPECT_EQ(canvas.Texts().size(), 15u + 3u);
}

TEST_F(ShortGraphTest, ASpanWithoutDaysDrawsTheFrameAlone)
{
    WriteData({"02/01/14 08:30\t 128\t  84\t  72\t"});
    // A span of zero days is set directly, bypassing the rounding that would turn it into 3.
    graph.SetShortSpan(0); // not mended by ValidSpan
    graph.RedrawShort(canvas, diary, true);
    EXPECT_FALSE(canvas.ops.empty());
    EXPECT_TRUE(Drawn(canvas, LabelColor).empty());
    EXPECT_TRUE(Drawn(canvas, PulseColor).empty());
    for (const auto& op : canvas.ops)
        EXPECT_TRUE(std::isfinite(op.x1) && std::isfinite(op.y1) && std::isfinite(op.x2) && std::isfinite(op.y2));
    EXPECT_EQ(graph.ShortReadout(diary, 1000), "");
}

TEST_F(ShortGraphTest, ReadoutNamesTheFirstReadingAtOrAfterThePointersMinute)
{
    WriteData({
        "02/01/11 22:00\t 120\t  80\t  60\t", // before the first day: not drawn
        "02/01/12 08:00\t 130\t  85\t  61\t",
        "02/01/12 08:00\t 131\t  86\t  62\t", // same minute, later in the list
        "02/01/13 19:05\t 128\t  82\t  63\t",
        "02/01/14 07:30:45\t 140\t  90\t  64\t",
    });
    graph.RedrawShort(canvas, diary, true);
    const auto& g = graph.Geometry();
    // The pointer placed `minutes` after 00:00 of the first day.
    auto pointer = [&](double minutes) { return static_cast<float>(g.LeftMargin + g.XScale * minutes / 60.0); };
    const double day = 24 * 60;

    struct Case {
        const char* name;
        float x;
        const char* text;
    } cases[] = {
        {"on a reading's minute", pointer(8 * 60), "01/12 08:00 130-85"},
        {"a minute later shows the next", pointer(8 * 60 + 1), "01/13 19:05 128-82"},
        {"between two readings the later", pointer(day), "01/13 19:05 128-82"},
        {"rounds up to the reading's minute", pointer(day + 19 * 60 + 4.6), "01/13 19:05 128-82"},
        {"rounds down to the reading's minute", pointer(day + 19 * 60 + 5.4), "01/13 19:05 128-82"},
        {"rounds past the reading", pointer(day + 19 * 60 + 5.6), "01/14 07:30 140-90"},
        {"seconds do not count", pointer(2 * day + 7 * 60 + 30), "01/14 07:30 140-90"},
        {"right of the last reading", pointer(2 * day + 7 * 60 + 31), ""},
        {"far right", static_cast<float>(canvas.Width()), ""},
        {"left margin reaches the day before", 0.0f, "01/11 22:00 120-80"},
        {"left margin after that reading", pointer(-119), "01/12 08:00 130-85"},
    };
    // The pointer's minute is rounded to the nearest minute, and the first listed reading whose
    // minute is at or after it is named. For the same minute the earlier line wins: 130-85, not
    // 131-86. The 07:30:45 reading counts as 07:30.
    for (const auto& c : cases)
        EXPECT_EQ(graph.ShortReadout(diary, c.x), c.text) << c.name;
}

TEST_F(ShortGraphTest, ReadoutFollowsListOrderNotTime)
{
    // Listed out of time order: 10:00 comes first, 09:00 second.
    WriteData({"02/01/14 10:00\t 130\t  80\t  60\t", "02/01/14 09:00\t 140\t  90\t  60\t"});
    graph.RedrawShort(canvas, diary, false);
    const float at8 = graph.Geometry().XAt(graph.ShortStart(), At(2002, 1, 14, 8));
    // The pointer at 08:00 names 10:00, the first listed reading at or after it, not the nearer
    // 09:00.
    EXPECT_EQ(graph.ShortReadout(diary, at8), "01/14 10:00 130-80");
}

TEST_F(ShortGraphTest, ReadoutIsEmptyUntilAFrameHasMeasuredTheScale)
{
    WriteData({"02/01/14 08:30\t 128\t  84\t  72\t"});
    ASSERT_EQ(diary.ShortReadings.size(), 1u);
    // No frame or redraw has run yet, so the graph has no scale and every pointer position gives
    // an empty readout.
    for (float x : {-1000.0f, 0.0f, 450.0f, 5000.0f})
        EXPECT_EQ(graph.ShortReadout(diary, x), "") << x;
}

} // namespace
} // namespace sanvelo
