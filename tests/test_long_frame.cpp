// The long-term graph's frame on a recording canvas: the geometry, reference
// lines, pressure grid and labels, and the day or month ticks, including the
// day counts and ranges that have no sensible scale.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include "graphs/frame_common.h"
#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "platform/screen.h"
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

bool Vertical(const CanvasOp& op) { return op.kind == CanvasOp::Line && op.x1 == op.x2 && op.y1 != op.y2; }
bool Horizontal(const CanvasOp& op) { return op.kind == CanvasOp::Line && op.y1 == op.y2; }

class LongFrameTest : public ::testing::Test {
protected:
    // The frame of the range, start day and day count below.
    void Draw() { graph.DrawLongFrame(canvas, range, longStart, longDays); }

    // The day or month ticks: full-height lines standing on the baseline.
    std::vector<CanvasOp> Ticks() const
    {
        std::vector<CanvasOp> out;
        for (const auto& op : canvas.Lines())
            if (Vertical(op))
                out.push_back(op);
        return out;
    }
    // Labels below the baseline.
    std::vector<CanvasOp> TimeLabels() const
    {
        std::vector<CanvasOp> out;
        for (const auto& op : canvas.Texts())
            if (op.y1 > graph.Geometry().Baseline)
                out.push_back(op);
        return out;
    }
    std::vector<CanvasOp> PressureLabels() const
    {
        std::vector<CanvasOp> out;
        for (const auto& op : canvas.Texts())
            if (op.y1 <= graph.Geometry().Baseline)
                out.push_back(op);
        return out;
    }
    float DayX(long long day) const { return graph.Geometry().XAtHours(24 * day); }

    AxisRange range{180, 40};
    DateTime longStart = At(2026, 3, 1);
    int longDays = 10;
    FixedClock clock{At(2026, 6, 15, 10, 0)};
    FixedScreen screen; // 15 twips per pixel
    RecordingCanvas canvas; // 10695 x 3255 twips, 90 x 180 per character
    modLongGraph graph{clock, screen};
};

TEST_F(LongFrameTest, GeometryComesFromTheCanvasAndTheLabelFont)
{
    Draw();
    EXPECT_EQ(canvas.fontSize(), 8.0f);
    const AxisGeometry& g = graph.Geometry();
    EXPECT_FLOAT_EQ(g.LeftMargin, 450.0f);                         // "00000"
    EXPECT_FLOAT_EQ(g.Baseline, 3255.0f - 360.0f);                 // two text heights above the bottom
    EXPECT_FLOAT_EQ(g.YScale, (3255.0f - 450.0f) / 140.0f);
    EXPECT_FLOAT_EQ(g.XScale, (10695.0f - 1.4f * 450.0f) / 10 / 24);
    EXPECT_NEAR(g.YAt(180, 40), 90.0f, 0.01f); // the top of the plot: half a text height
}

TEST_F(LongFrameTest, RangeFortyToOneEightyHasFifteenLabelsFourteenGridLinesAndTwoDottedLines)
{
    Draw();
    ASSERT_EQ(canvas.ops.front().kind, CanvasOp::Cls);
    const AxisGeometry& g = graph.Geometry();
    const float plotWidth = 10 * 24 * g.XScale;

    const auto labels = PressureLabels();
    ASSERT_EQ(labels.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        const int v = 40 + 10 * i;
        SCOPED_TRACE(v);
        EXPECT_EQ(labels[i].text, (v < 100 ? "   " : "  ") + std::to_string(v));
        EXPECT_EQ(labels[i].x1, 0.0f);
        EXPECT_FLOAT_EQ(labels[i].y1, g.YAt(v, 40) - 60.0f); // top 4 pixels above its line
        EXPECT_EQ(labels[i].colour, LabelColor);
    }

    std::vector<CanvasOp> grid, dotted;
    for (const auto& op : canvas.Lines()) {
        if (!Horizontal(op))
            continue;
        (op.style == DrawStyle::Dotted ? dotted : grid).push_back(op);
    }
    ASSERT_EQ(grid.size(), 14u);
    for (const auto& op : grid) {
        EXPECT_EQ(op.colour, GridColorValue);
        EXPECT_EQ(op.x1, g.LeftMargin);
        EXPECT_FLOAT_EQ(op.x2, g.LeftMargin + plotWidth);
        EXPECT_NE(op.y1, g.YAt(130, 40)) << "no grid line under the 130 reference line";
    }
    ASSERT_EQ(dotted.size(), 2u);
    EXPECT_FLOAT_EQ(dotted[0].y1, g.YAt(130, 40));
    EXPECT_FLOAT_EQ(dotted[1].y1, g.YAt(85, 40));
    for (const auto& op : dotted) {
        EXPECT_EQ(op.colour, RecordingCanvas::ButtonFace);
        EXPECT_EQ(op.x1, g.LeftMargin);
        EXPECT_FLOAT_EQ(op.x2, g.LeftMargin + plotWidth);
    }
    // The reference lines come first, and the canvas is solid again after them.
    EXPECT_EQ(canvas.ops[1].style, DrawStyle::Dotted);
    EXPECT_EQ(canvas.ops[2].style, DrawStyle::Dotted);
    EXPECT_EQ(canvas.drawStyle(), DrawStyle::Solid);
}

TEST_F(LongFrameTest, ThirtyDaysGetDayTicksAndThirtyOneMonthTicks)
{
    struct Case {
        int days;
        size_t labels;
        size_t ticks;
    };
    // From 1 March to today (15 April) there are two month ticks.
    clock.now = At(2026, 4, 15, 10, 0);
    for (const Case c : {Case{1, 1, 2}, Case{30, 30, 31}, Case{31, 2, 2}}) {
        SCOPED_TRACE(c.days);
        longDays = c.days;
        Draw();
        const auto labels = TimeLabels();
        const auto ticks = Ticks();
        ASSERT_EQ(labels.size(), c.labels);
        ASSERT_EQ(ticks.size(), c.ticks);
        for (const auto& t : ticks) {
            EXPECT_EQ(t.colour, GridColorValue);
            EXPECT_EQ(t.y1, graph.Geometry().Baseline);
            EXPECT_NEAR(t.y2, graph.Geometry().YAt(180, 40), 0.01f);
        }
        if (c.days > 30)
            continue;
        for (size_t i = 0; i < labels.size(); ++i) {
            // A day's label is a number: a blank, the day's digits, a blank,
            // starting at its day line, 2 pixels below the baseline.
            EXPECT_EQ(labels[i].text, " " + std::to_string(AddDays(graph.LongStart(), double(i)).day()) + " ");
            EXPECT_FLOAT_EQ(labels[i].x1, DayX(i));
            EXPECT_FLOAT_EQ(ticks[i].x1, DayX(i));
            EXPECT_FLOAT_EQ(labels[i].y1, graph.Geometry().Baseline + 30.0f);
            EXPECT_EQ(labels[i].colour, LabelColor);
        }
        // The closing line at the right end of the plot.
        EXPECT_FLOAT_EQ(ticks.back().x1, DayX(c.days));
    }
}

TEST_F(LongFrameTest, MonthTicksKeepTheStartDayCutToShortMonthsUpToTheCurrentMonth)
{
    struct Case {
        DateTime start;
        DateTime today;
        std::vector<DateTime> ticks;
    };
    const Case cases[] = {
        {At(2026, 1, 31), At(2026, 6, 15),
         {At(2026, 1, 31), At(2026, 2, 28), At(2026, 3, 28), At(2026, 4, 28), At(2026, 5, 28), At(2026, 6, 28)}},
        {At(2024, 1, 31), At(2024, 4, 1), {At(2024, 1, 31), At(2024, 2, 29), At(2024, 3, 29), At(2024, 4, 29)}},
        // A year's turn, and today on the 1st still counts its month.
        {At(2025, 11, 30), At(2026, 1, 1), {At(2025, 11, 30), At(2025, 12, 30), At(2026, 1, 30)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatDateTime(c.start, DatePattern::YyMmDd));
        clock.now = c.today;
        longStart = c.start;
        longDays = 200; // the plot reaches past today: the ticks still stop at the current month
        Draw();
        const auto labels = TimeLabels();
        const auto ticks = Ticks();
        ASSERT_EQ(ticks.size(), c.ticks.size());
        ASSERT_EQ(labels.size(), c.ticks.size());
        for (size_t i = 0; i < ticks.size(); ++i) {
            const float x = DayX(DayDiff(c.start, c.ticks[i]));
            EXPECT_FLOAT_EQ(ticks[i].x1, x);
            EXPECT_EQ(labels[i].text, " " + std::to_string(c.ticks[i].month()) + " ");
            EXPECT_FLOAT_EQ(labels[i].x1, x - 30.0f); // 2 pixels left of its line
            EXPECT_FLOAT_EQ(labels[i].y1, graph.Geometry().Baseline + 30.0f);
        }
    }
}

TEST_F(LongFrameTest, MonthTicksPastTheCanvasAreNotDrawnButThoseBeforeItsEdgeAre)
{
    // The last reading decades before today: the ticks would run on for
    // hundreds of months right of the canvas.
    longStart = At(1970, 1, 1);
    longDays = 360;
    clock.now = At(2026, 6, 15);
    Draw();
    const auto ticks = Ticks();
    // Every tick whose line or label can show is drawn: the months of 1970 and
    // those of 1971 that still lie left of the canvas's right edge.
    size_t expected = 0;
    for (DateTime d = graph.LongStart(); DayX(DayDiff(graph.LongStart(), d)) - 30.0f < canvas.Width();
         d = AddMonths(d, 1))
        ++expected;
    EXPECT_GT(expected, 12u);
    EXPECT_EQ(ticks.size(), expected);
    EXPECT_EQ(TimeLabels().size(), expected);
    // 1 January 1971 lies right of the plot's end but on the canvas.
    EXPECT_FLOAT_EQ(ticks.back().x1, DayX(365));
    EXPECT_GT(ticks.back().x1, graph.Geometry().LeftMargin + 360 * 24 * graph.Geometry().XScale);
}

TEST_F(LongFrameTest, DayCountsAndRangesWithoutAScaleStillGiveTheFrame)
{
    struct Case {
        const char* name;
        int days;
        int top, bottom;
        size_t labels; // pressure labels
        size_t dayLabels;
    };
    const Case cases[] = {
        {"no day", 0, 180, 40, 15, 0},
        {"start after the last reading", -5, 180, 40, 15, 0},
        {"most negative", INT_MIN, 180, 40, 15, 0},
        {"range of zero height", 10, 40, 40, 1, 10},
        {"range upside down", 10, 40, 180, 0, 10},
        {"top at the 16-bit limit", 10, 32767, 40, 3273, 10},
        {"the whole 16-bit range", 10, 32767, -32768, 6554, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        longDays = c.days;
        range = {static_cast<std::int16_t>(c.top), static_cast<std::int16_t>(c.bottom)};
        Draw();
        EXPECT_EQ(canvas.ops.front().kind, CanvasOp::Cls);
        EXPECT_EQ(PressureLabels().size(), c.labels);
        EXPECT_EQ(TimeLabels().size(), c.dayLabels);
        for (const auto& op : canvas.ops)
            ASSERT_TRUE(std::isfinite(op.x1) && std::isfinite(op.y1) && std::isfinite(op.x2) && std::isfinite(op.y2));
        if (c.days < 1) {
            // No day ticks; the closing line stands at the left margin and the
            // grid spans the room right of the labels as always.
            const auto ticks = Ticks();
            ASSERT_EQ(ticks.size(), 1u);
            EXPECT_EQ(ticks[0].x1, graph.Geometry().LeftMargin);
            EXPECT_FALSE(graph.Geometry().usable());
            for (const auto& op : canvas.Lines()) {
                if (Horizontal(op)) {
                    EXPECT_FLOAT_EQ(op.x2, 10695.0f - 0.4f * 450.0f);
                }
            }
        }
    }
}

TEST_F(LongFrameTest, MoreThan1365DaysAreDrawnWithWideHourCounts)
{
    // 24 x 4000 hours do not fit in 16 bits; every tick must still stand at
    // its own day, in order, inside the plot.
    longStart = At(2015, 6, 1);
    longDays = 4100; // to September 2026
    clock.now = At(2026, 6, 15);
    Draw();
    const auto ticks = Ticks();
    ASSERT_EQ(ticks.size(), 133u); // June 2015 to June 2026
    const float right = graph.Geometry().LeftMargin + 4100 * 24 * graph.Geometry().XScale;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const DateTime d = AddMonths(graph.LongStart(), static_cast<std::int64_t>(i));
        EXPECT_FLOAT_EQ(ticks[i].x1, DayX(DayDiff(graph.LongStart(), d)));
        if (i > 0) {
            EXPECT_GT(ticks[i].x1, ticks[i - 1].x1);
        }
        EXPECT_LE(ticks[i].x1, right);
    }
    EXPECT_NEAR(right, 10695.0f - 0.4f * 450.0f, 1.0f);
}

// The least canvas the window gives each graph: there the labels of the usual
// range and of the most days the graph labels stand apart, and a few twips
// less in either direction would make them touch.
TEST(FrameLabelRoom, IsTheLeastCanvasOnWhichLabelsStandApart)
{
    FixedClock clock{At(2026, 12, 13, 9, 30)};
    FixedScreen screen;
    modLongGraph longGraph{clock, screen};
    modShortGraph shortGraph{clock, screen};
    shortGraph.SetShortSpan(modShortGraph::MaxSpan);
    const struct {
        const char* graph;
        double widthFactor;
        int days;
        std::function<const AxisGeometry&(RecordingCanvas&)> draw;
    } graphs[] = {
        {"long-term, 30 days", modLongGraph::WidthFactor, modLongGraph::MaxDayTicks,
         [&](RecordingCanvas& c) -> const AxisGeometry& {
             longGraph.DrawLongFrame(c, {180, 40}, At(2026, 11, 14), modLongGraph::MaxDayTicks);
             return longGraph.Geometry();
         }},
        {"short-term, 7 days", modShortGraph::WidthFactor, modShortGraph::MaxSpan,
         [&](RecordingCanvas& c) -> const AxisGeometry& {
             shortGraph.DrawShortFrame(c, {180, 40});
             return shortGraph.Geometry();
         }},
    };
    constexpr float cw = RecordingCanvas::CharWidth;
    constexpr float tolerance = 0.05f; // single precision of the places
    for (const auto& g : graphs) {
        SCOPED_TRACE(g.graph);
        RecordingCanvas measuring;
        const LabelRoom room = FrameLabelRoom(measuring, g.widthFactor, g.days);
        EXPECT_FLOAT_EQ(room.height, 16.5 * RecordingCanvas::CharHeight);
        EXPECT_FLOAT_EQ(room.width, g.widthFactor * 5 * cw + g.days * 3 * cw);

        // The least gaps between labels on a canvas of the size given: pressure
        // labels one below the other, and a day label's digits to the next one's.
        auto gaps = [&](double width, double height) {
            RecordingCanvas canvas(static_cast<float>(width), static_cast<float>(height));
            const AxisGeometry& geometry = g.draw(canvas);
            std::vector<CanvasOp> pressure, days;
            for (const CanvasOp& op : canvas.Texts())
                (op.y1 <= geometry.Baseline ? pressure : days).push_back(op);
            EXPECT_EQ(pressure.size(), 15u);
            EXPECT_EQ(days.size(), static_cast<std::size_t>(g.days));
            float vertical = 1e9f, horizontal = 1e9f;
            for (std::size_t i = 1; i < pressure.size(); ++i)
                vertical = std::min(vertical, pressure[i - 1].y1 - pressure[i].y1 - RecordingCanvas::CharHeight);
            for (std::size_t i = 1; i < days.size(); ++i) {
                // " dd ": the digits lie between the blanks.
                const float digitsEnd = days[i - 1].x1 + cw * static_cast<float>(days[i - 1].text.size() - 1);
                horizontal = std::min(horizontal, days[i].x1 + cw - digitsEnd);
            }
            return std::pair{vertical, horizontal};
        };
        const auto [apartV, apartH] = gaps(room.width, room.height);
        EXPECT_GE(apartV, -tolerance) << "pressure labels overlap";
        EXPECT_GE(apartH, cw - tolerance) << "day labels closer than a blank";
        EXPECT_LT(gaps(room.width, room.height - 20).first, 0.0f);
        EXPECT_LT(gaps(room.width - 20, room.height).second, cw);
    }
}

} // namespace
} // namespace sanvelo
