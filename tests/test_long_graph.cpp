// The long-term graph's redraw on a recording canvas: the start day and day
// count, the series of the three modes, and the diaries that leave no scale.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "graphs/mod_long_graph.h"
#include "platform/screen.h"
#include "readings/diary_snapshot.h"
#include "support/fixed_clock.h"
#include "support/fixed_screen.h"
#include "support/recording_canvas.h"

namespace sanvelo {
namespace {

using test::FixedScreen;

using test::CanvasOp;
using test::FixedClock;
using test::RecordingCanvas;

using test::At;

// One data line as the program writes it.
std::string Line(const DateTime& t, int high, int low, int pulse = 70)
{
    return FormatDateTime(t, DatePattern::YyMmDdHhMm) + "\t" + RightAlign(std::to_string(high), 4) + "\t" +
           RightAlign(std::to_string(low), 4) + "\t" + RightAlign(std::to_string(pulse), 4) + "\t";
}

struct Reading3 {
    DateTime at;
    int high, low;
};

class LongGraphTest : public ::testing::Test {
protected:
    // The diary the next redraws draw, as a load of a file of these lines gives it.
    void Write(const std::vector<Reading3>& readings)
    {
        std::string bytes;
        for (const auto& r : readings)
            bytes += Line(r.at, r.high, r.low) + "\r\n";
        diary = ParseDiarySnapshot(bytes);
    }

    void Redraw(std::optional<int> mode, const std::string& startDay = "")
    {
        graph.RedrawLong(canvas, diary, {mode, startDay, [this] { ++readoutRuns; }});
    }

    // The series: points and lines in the label colour (the frame's labels
    // are the only other yellow, and they are texts).
    std::vector<CanvasOp> Series() const
    {
        std::vector<CanvasOp> out;
        for (const auto& op : canvas.OfColour(LabelColor))
            if (op.kind != CanvasOp::Print)
                out.push_back(op);
        return out;
    }

    float X(const DateTime& t) const { return graph.Geometry().XAt(graph.LongStart(), t); }
    float Y(int v) const { return graph.Geometry().YAt(v, diary.RangeBottom); }

    // Expected operation: a point at (t, v), or a line from (t0, v0) to (t, v).
    struct Step {
        CanvasOp::Kind kind;
        DateTime t;
        int v;
    };
    void ExpectSeries(const std::vector<Step>& steps, DrawStyle style = DrawStyle::Solid) const
    {
        const auto series = Series();
        ASSERT_EQ(series.size(), steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(series[i].kind, steps[i].kind);
            EXPECT_FLOAT_EQ(series[i].x2, X(steps[i].t));
            EXPECT_FLOAT_EQ(series[i].y2, Y(steps[i].v));
            EXPECT_EQ(series[i].style, style);
            EXPECT_EQ(series[i].width, 1);
            if (steps[i].kind == CanvasOp::Line && i > 0) {
                // Each segment starts where the one before ended.
                EXPECT_EQ(series[i].x1, series[i - 1].x2);
                EXPECT_EQ(series[i].y1, series[i - 1].y2);
            }
        }
    }

    // No readings yet, as a missing or empty diary loads.
    DiarySnapshot diary = ParseDiarySnapshot("");
    FixedClock clock{At(2026, 6, 15, 10, 0)};
    FixedScreen screen;
    RecordingCanvas canvas;
    modLongGraph graph{clock, screen};
    int readoutRuns = 0;
};

constexpr auto P = CanvasOp::PSet;
constexpr auto L = CanvasOp::Line;

TEST_F(LongGraphTest, StartDayAndDayCount)
{
    struct Case {
        const char* name;
        std::vector<Reading3> diary;
        std::string stored;
        DateTime start;
        int days;
    };
    const std::vector<Reading3> janToFeb = {{At(2026, 1, 14, 7, 30), 130, 80}, {At(2026, 2, 20, 21, 0), 135, 85}};
    const Case cases[] = {
        {"first reading's day", janToFeb, "", At(2026, 1, 14), 38},
        {"stored start day", janToFeb, "26/02/01", At(2026, 2, 1), 20},
        {"stored start day with a time", janToFeb, "26/02/01 12:30", At(2026, 2, 1), 20},
        {"stored text naming no date", janToFeb, "someday", At(2026, 1, 14), 38},
        {"no readings: first of this month to today", {}, "", At(2026, 6, 1), 15},
        {"no readings, stored start day", {}, "26/05/01", At(2026, 5, 1), 46},
        {"start day after the last reading", janToFeb, "26/02/21", At(2026, 2, 21), 0},
        {"start day a month after it", janToFeb, "26/03/21", At(2026, 3, 21), -28},
        {"more than 1365 days", janToFeb, "70/01/01", At(1970, 1, 1), 20505},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.diary);
        Redraw(modLongGraph::AllData, c.stored);
        EXPECT_EQ(graph.LongStart(), c.start);
        EXPECT_EQ(graph.LongDays(), c.days);
        EXPECT_EQ(diary.LongReadings.size(), c.diary.size());
        EXPECT_EQ(graph.PixelSize(), 15);
        EXPECT_EQ(diary.RangeTop, 180);
        EXPECT_EQ(diary.RangeBottom, 40);
    }
}

TEST_F(LongGraphTest, ReadoutsRunOnlyWhenThereAreReadingsAndEvenWithoutAScale)
{
    Redraw(modLongGraph::AllData); // no readings
    EXPECT_EQ(readoutRuns, 0);
    Write({{At(2026, 6, 1, 7, 0), 130, 80}});
    Redraw(modLongGraph::AllData);
    EXPECT_EQ(readoutRuns, 1);
    Redraw(std::nullopt);
    EXPECT_EQ(readoutRuns, 2);
    EXPECT_TRUE(Series().empty()); // no mode selected: the frame alone
    Redraw(modLongGraph::AllData, "26/06/02"); // LongDays 0
    EXPECT_EQ(readoutRuns, 3);
    EXPECT_TRUE(Series().empty());
}

TEST_F(LongGraphTest, AGivenLastDayEndsTheGraphWhateverWasMeasured)
{
    // A printed period ends on its own last day: before the last reading, on
    // it, after it, and without readings at all.
    const struct {
        std::vector<Reading3> diary;
        DateTime lastDay;
        int days;
    } cases[] = {
        {{{At(2026, 1, 14, 7, 30), 130, 80}, {At(2026, 2, 20, 21, 0), 135, 85}}, At(2026, 2, 10), 28},
        {{{At(2026, 1, 14, 7, 30), 130, 80}, {At(2026, 2, 20, 21, 0), 135, 85}}, At(2026, 2, 20, 23, 59), 38},
        {{{At(2026, 1, 14, 7, 30), 130, 80}}, At(2026, 2, 20), 38},
        {{}, At(2026, 2, 20), 38},
    };
    for (const auto& c : cases) {
        Write(c.diary);
        modLongGraph::Host host{modLongGraph::AllData, "2026/01/14", {}};
        host.lastDay = c.lastDay;
        graph.RedrawLong(canvas, diary, host);
        EXPECT_EQ(graph.LongStart(), At(2026, 1, 14));
        EXPECT_EQ(graph.LongDays(), c.days) << FormatDateTime(c.lastDay, DatePattern::YyMmDd);
        // The plot spans those days, its scale measured from them.
        EXPECT_FLOAT_EQ(graph.Geometry().XScale,
                        static_cast<float>((canvas.Width() - 1.4 * graph.Geometry().LeftMargin) / c.days / 24));
    }
}

TEST_F(LongGraphTest, StoredStartDayPassesOverEarlierReadings)
{
    Write({{At(2001, 12, 30, 7, 0), 170, 100}, {At(2002, 1, 2, 7, 0), 130, 80}, {At(2002, 1, 3, 7, 0), 140, 85}});
    Redraw(modLongGraph::AllData, "02/01/01");
    EXPECT_EQ(graph.LongStart(), At(2002, 1, 1));
    ExpectSeries({{P, At(2002, 1, 2, 7, 0), 130},
                  {L, At(2002, 1, 3, 7, 0), 140},
                  {P, At(2002, 1, 2, 7, 0), 80},
                  {L, At(2002, 1, 3, 7, 0), 85}});
}

TEST_F(LongGraphTest, AllDataBridgesAZeroValueButPlacesAZeroFirstReading)
{
    Write({{At(2026, 6, 1, 7, 0), 150, 90},
           {At(2026, 6, 1, 12, 0), 0, 85},
           {At(2026, 6, 1, 20, 0), 140, 80},
           {At(2026, 6, 2, 7, 0), 145, 0}});
    Redraw(modLongGraph::AllData);
    ExpectSeries({{P, At(2026, 6, 1, 7, 0), 150},
                  {L, At(2026, 6, 1, 20, 0), 140}, // straight over the 0 at noon
                  {L, At(2026, 6, 2, 7, 0), 145},
                  {P, At(2026, 6, 1, 7, 0), 90},
                  {L, At(2026, 6, 1, 12, 0), 85},
                  {L, At(2026, 6, 1, 20, 0), 80}});

    // A first reading of 0 is placed all the same, below the baseline.
    Write({{At(2026, 6, 1, 7, 0), 0, 90}, {At(2026, 6, 1, 20, 0), 140, 80}});
    Redraw(modLongGraph::AllData);
    ExpectSeries({{P, At(2026, 6, 1, 7, 0), 0},
                  {L, At(2026, 6, 1, 20, 0), 140},
                  {P, At(2026, 6, 1, 7, 0), 90},
                  {L, At(2026, 6, 1, 20, 0), 80}});
    EXPECT_GT(Y(0), graph.Geometry().Baseline);
}

TEST_F(LongGraphTest, CompositeBreaksTheLinesAtEveryDayThenDrawsTheMorningOverThem)
{
    const DateTime d1 = At(2026, 6, 1), d2 = At(2026, 6, 2);
    auto at = [](const DateTime& d, int h) { return AddMinutes(d, h * 60.0); };
    Write({{at(d1, 10), 130, 80},
           {at(d1, 14), 135, 82},
           {at(d1, 20), 128, 78},
           {at(d2, 10), 140, 88},
           {at(d2, 14), 0, 86}, // a 0 in the middle of a day is bridged as in mode 0
           {at(d2, 20), 132, 84}});
    Redraw(modLongGraph::Composite, "26/01/01"); // far back: the morning line is solid
    // No reading before 09:00: the overlay adds nothing, so the series is the
    // two day-broken lines of each pass.
    ExpectSeries({{P, at(d1, 10), 130},
                  {L, at(d1, 14), 135},
                  {L, at(d1, 20), 128},
                  {P, at(d2, 10), 140},
                  {L, at(d2, 20), 132},
                  {P, at(d1, 10), 80},
                  {L, at(d1, 14), 82},
                  {L, at(d1, 20), 78},
                  {P, at(d2, 10), 88},
                  {L, at(d2, 14), 86},
                  {L, at(d2, 20), 84}});

    // With morning readings the overlay follows, in the same yellow.
    Write({{at(d1, 7), 150, 95}, {at(d1, 20), 130, 80}, {at(d2, 7), 145, 90}, {at(d2, 20), 128, 78}});
    Redraw(modLongGraph::Composite, "26/01/01");
    ExpectSeries({{P, at(d1, 7), 150},
                  {L, at(d1, 20), 130},
                  {P, at(d2, 7), 145},
                  {L, at(d2, 20), 128},
                  {P, at(d1, 7), 95},
                  {L, at(d1, 20), 80},
                  {P, at(d2, 7), 90},
                  {L, at(d2, 20), 78},
                  // the overlay: high pass, then low pass
                  {P, at(d1, 7), 150},
                  {L, at(d2, 7), 145},
                  {P, at(d1, 7), 95},
                  {L, at(d2, 7), 90}});
}

// In a diary out of time order the lines break where the day changes from one
// reading shown to the next in the list: readings before the start day in
// between count for nothing.
TEST_F(LongGraphTest, CompositeBreaksWhereTheDayChangesAmongTheReadingsShown)
{
    struct Case {
        const char* name;
        std::vector<Reading3> diary;
        std::vector<Step> series;
    };
    const DateTime d1 = At(2026, 6, 1), d2 = At(2026, 6, 2), d3 = At(2026, 6, 3);
    auto at = [](const DateTime& d, int h) { return AddMinutes(d, h * 60.0); };
    // Every reading after 09:00: the morning overlay adds nothing.
    const Case cases[] = {
        {"earlier days in between",
         {{at(d2, 10), 130, 80},
          {at(d1, 12), 170, 100},
          {at(d2, 20), 140, 85},
          {at(d3, 10), 150, 90},
          {at(d1, 22), 175, 105},
          {at(d3, 21), 135, 82}},
         {{P, at(d2, 10), 130},
          {L, at(d2, 20), 140},
          {P, at(d3, 10), 150},
          {L, at(d3, 21), 135},
          {P, at(d2, 10), 80},
          {L, at(d2, 20), 85},
          {P, at(d3, 10), 90},
          {L, at(d3, 21), 82}}},
        {"back to a day shown before",
         {{at(d2, 10), 130, 80}, {at(d3, 10), 150, 90}, {at(d2, 20), 140, 85}},
         {{P, at(d2, 10), 130},
          {P, at(d3, 10), 150},
          {P, at(d2, 20), 140},
          {P, at(d2, 10), 80},
          {P, at(d3, 10), 90},
          {P, at(d2, 20), 85}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.diary);
        Redraw(modLongGraph::Composite, "26/06/02");
        ExpectSeries(c.series);
    }
}

TEST_F(LongGraphTest, MorningMaximaCases)
{
    struct Case {
        const char* name;
        std::vector<Reading3> diary;
        std::vector<Step> series;
    };
    const DateTime d = At(2026, 6, 1);
    auto at = [&](int day, int h, int m = 0) { return AddMinutes(AddDays(d, day), h * 60.0 + m); };
    const Case cases[] = {
        {"highest high and highest low from different readings",
         {{at(0, 6, 30), 145, 90}, {at(0, 7, 10), 150, 88}, {at(0, 21, 0), 130, 80}},
         {{P, at(0, 7, 10), 150}, {P, at(0, 6, 30), 90}}},
        {"equal maxima: the earlier one",
         {{at(0, 6), 140, 85}, {at(0, 7), 140, 85}},
         {{P, at(0, 6), 140}, {P, at(0, 6), 85}}},
        {"08:59 is morning, 09:00 is not",
         {{at(0, 8, 59), 120, 70}, {at(0, 9, 0), 160, 99}},
         {{P, at(0, 8, 59), 120}, {P, at(0, 8, 59), 70}}},
        {"09:00 alone gives nothing", {{at(0, 9, 0), 160, 99}}, {}},
        {"a day without a morning reading is passed over",
         {{at(0, 7), 140, 85}, {at(1, 20), 150, 95}, {at(2, 7), 130, 80}},
         {{P, at(0, 7), 140}, {L, at(2, 7), 130}, {P, at(0, 7), 85}, {L, at(2, 7), 80}}},
        {"a new day ends the hold once a point is placed",
         {{at(0, 7), 140, 85}, {at(0, 12), 120, 70}, {at(1, 6), 150, 90}, {at(2, 6), 135, 82}},
         {{P, at(0, 7), 140},
          {L, at(1, 6), 150},
          {L, at(2, 6), 135},
          {P, at(0, 7), 85},
          {L, at(1, 6), 90},
          {L, at(2, 6), 82}}},
        {"every reading in the morning: one point per pass, the highest",
         {{at(0, 7), 140, 85}, {at(1, 7), 155, 80}, {at(2, 7), 130, 92}},
         {{P, at(1, 7), 155}, {P, at(2, 7), 92}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.diary);
        Redraw(modLongGraph::Morning, "25/01/01");
        ExpectSeries(c.series);
    }
}

TEST_F(LongGraphTest, MorningLineIsDottedWhileTheStartDayIsFewerThan150DaysBack)
{
    struct Case {
        int daysBack;
        DrawStyle style;
    };
    const DateTime today = clock.Today();
    for (const Case c : {Case{1, DrawStyle::Dotted}, Case{149, DrawStyle::Dotted}, Case{150, DrawStyle::Solid}}) {
        SCOPED_TRACE(c.daysBack);
        const DateTime start = AddDays(today, -c.daysBack);
        // The evening reading ends the first hold, so each pass has two points.
        Write({{AddMinutes(start, 7 * 60.0), 140, 85},
               {AddMinutes(start, 20 * 60.0), 120, 75},
               {AddMinutes(today, 7 * 60.0), 150, 90}});
        Redraw(modLongGraph::Morning, FormatDateTime(start, DatePattern::YyMmDd));
        ExpectSeries({{P, AddMinutes(start, 7 * 60.0), 140},
                      {L, AddMinutes(today, 7 * 60.0), 150},
                      {P, AddMinutes(start, 7 * 60.0), 85},
                      {L, AddMinutes(today, 7 * 60.0), 90}},
                     c.style);
        EXPECT_EQ(canvas.drawStyle(), DrawStyle::Solid); // solid again afterwards
    }
}

TEST_F(LongGraphTest, DiariesWithoutASensibleScaleDrawTheFrameAndNoFault)
{
    struct Case {
        const char* name;
        std::vector<Reading3> diary;
        std::string stored;
        bool series; // whether the data can be drawn
    };
    const Case cases[] = {
        {"LongDays 0", {{At(2026, 5, 31, 7, 0), 140, 85}}, "26/06/01", false},
        {"LongDays negative", {{At(2026, 5, 1, 7, 0), 140, 85}}, "26/06/01", false},
        {"start in 1970, over 20000 days", {{At(2026, 5, 1, 7, 0), 140, 85}, {At(2026, 5, 2, 7, 0), 150, 90}},
         "70/01/01", true},
        {"a High at the 16-bit limit", {{At(2026, 5, 1, 7, 0), 32767, 85}, {At(2026, 5, 2, 7, 0), 150, 90}}, "",
         true},
        {"a Low at the 16-bit limit", {{At(2026, 5, 1, 7, 0), 140, -32768}, {At(2026, 5, 2, 7, 0), 150, 90}}, "",
         true},
    };
    for (const auto& c : cases) {
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            readoutRuns = 0;
            Write(c.diary);
            Redraw(mode, c.stored);
            EXPECT_EQ(readoutRuns, 1);
            EXPECT_EQ(canvas.ops.front().kind, CanvasOp::Cls);
            EXPECT_FALSE(canvas.Texts().empty());
            for (const auto& op : canvas.ops)
                ASSERT_TRUE(std::isfinite(op.x1) && std::isfinite(op.y1) && std::isfinite(op.x2) &&
                            std::isfinite(op.y2));
            EXPECT_EQ(Series().empty(), !c.series);
            for (const auto& op : Series()) {
                // Every reading lies inside the plot.
                EXPECT_GE(op.x2, graph.Geometry().LeftMargin);
                EXPECT_LE(op.x2, canvas.Width());
                EXPECT_GE(op.y2, 0.0f);
                EXPECT_LE(op.y2, graph.Geometry().Baseline);
            }
        }
    }
}

} // namespace
} // namespace sanvelo
