// The axis geometry as a plain value: where a value and a time lie, and the
// way back from x to time that the readout takes. No painting.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphs/geometry.h"

using namespace sanvelo;

namespace {

// Per the rows below, the baseline is the height minus twice textHeight: 3255 - 2 * 180 = 2895. A
// negative bottom widens the value span to 200 - (-10) = 210. A case is usable only when both
// scales are non-zero.
TEST(AxisGeometry, ComputesTheScalesFromTheCanvasAndTheRange)
{
    const struct {
        const char* name;
        double margin, textHeight, width, height;
        int top, bottom;
        double factor;
        long long days;
        float baseline, yScale, xScale;
        bool usable;
    } cases[] = {
        // 10695 x 3255 twips, labels 450 wide, "H" 180 high: 140 units of
        // pressure over 3255 - 450, 30 days of 24 hours over 10695 - 1.4 * 450.
        {"the long-term graph", 450, 180, 10695, 3255, 180, 40, 1.4, 30, 2895, 2805.0f / 140, 10065.0f / 30 / 24,
         true},
        {"the short-term graph, three days", 450, 180, 8655, 3315, 180, 40, 1.2, 3, 2955, 2865.0f / 140,
         8115.0f / 3 / 24, true},
        {"a negative range bottom", 450, 180, 10695, 3255, 200, -10, 1.4, 1, 2895, 2805.0f / 210, 10065.0f / 24, true},
        {"no days: no time scale", 450, 180, 10695, 3255, 180, 40, 1.4, 0, 2895, 2805.0f / 140, 0, false},
        {"an empty range: no value scale", 450, 180, 10695, 3255, 40, 40, 1.4, 30, 2895, 0, 10065.0f / 30 / 24,
         false},
    };
    for (const auto& c : cases) {
        const AxisGeometry g =
            AxisGeometry::Compute(c.margin, c.textHeight, c.width, c.height, c.top, c.bottom, c.factor, c.days);
        // The left margin is compared exactly; the computed values are compared to within a few
        // units in the last place.
        EXPECT_EQ(g.LeftMargin, static_cast<float>(c.margin)) << c.name;
        EXPECT_FLOAT_EQ(g.Baseline, c.baseline) << c.name;
        EXPECT_FLOAT_EQ(g.YScale, c.yScale) << c.name;
        EXPECT_FLOAT_EQ(g.XScale, c.xScale) << c.name;
        EXPECT_EQ(g.usable(), c.usable) << c.name;
    }
}

TEST(AxisGeometry, PlacesValuesAndTimesAndFindsTheTimeUnderX)
{
    AxisGeometry g;
    g.LeftMargin = 450;
    g.Baseline = 2900;
    g.YScale = 20;
    g.XScale = 120; // twips per hour: two per minute
    const DateTime start = *DateTime::fromParts(2026, 12, 11);
    const struct {
        const char* name;
        DateTime t;
        float x;
    } times[] = {
        {"the first day's 00:00", start, 450},
        {"08:30 of the first day", *DateTime::fromParts(2026, 12, 11, 8, 30), 450 + 2 * 510},
        {"the third day's 00:00", *DateTime::fromParts(2026, 12, 13), 450 + 2 * 2880},
        {"before the first day", *DateTime::fromParts(2026, 12, 10, 23, 0), 450 - 2 * 60},
    };
    for (const auto& c : times) {
        EXPECT_FLOAT_EQ(g.XAt(start, c.t), c.x) << c.name;
        // The way back gives the same minute.
        const auto minutes = g.MinutesAtX(c.x);
        ASSERT_TRUE(minutes.has_value()) << c.name;
        EXPECT_DOUBLE_EQ(*minutes, static_cast<double>(MinuteDiff(start, c.t))) << c.name;
    }
    // XAtHours(48) is 450 + 48 * 120 = 6210.
    EXPECT_FLOAT_EQ(g.XAtHours(48), 450 + 48 * 120);
    // Between two minutes, the way back lands between them.
    EXPECT_DOUBLE_EQ(*g.MinutesAtX(451), 0.5);

    const struct {
        double value;
        int bottom;
        float y;
    } values[] = {{40, 40, 2900}, {180, 40, 2900 - 140 * 20}, {0, 40, 2900 + 40 * 20}, {120, -10, 2900 - 130 * 20}};
    for (const auto& c : values)
        EXPECT_FLOAT_EQ(g.YAt(c.value, c.bottom), c.y) << c.value << " over " << c.bottom;
    // The full height is negative because higher values lie higher on screen, at smaller y.
    EXPECT_FLOAT_EQ(g.FullHeight(180, 40), -140 * 20);
}

TEST(AxisGeometry, NoWayBackWithoutATimeScaleOrAPlace)
{
    AxisGeometry g;
    g.LeftMargin = 450;
    // With the default XScale the way back has no scale to divide by, so no minute is given.
    EXPECT_FALSE(g.MinutesAtX(1000).has_value());
    g.XScale = 120;
    // A NaN or infinite x yields no minute even when a time scale is set.
    EXPECT_FALSE(g.MinutesAtX(std::numeric_limits<float>::quiet_NaN()).has_value());
    EXPECT_FALSE(g.MinutesAtX(std::numeric_limits<float>::infinity()).has_value());
}

} // namespace
