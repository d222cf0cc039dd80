// The axes of the report's graphs without paper: the range of the period's
// plausible readings, the step of the pressure labels, the time axis's ticks
// on month starts and its labels thinned until none overlaps, and the values
// marked at the edge.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/paper_axes.h"
#include "support/fixed_clock.h"

namespace sanvelo {
namespace {

using test::At;

Reading R(const DateTime& t, int high, int low, int pulse = 70)
{
    Reading r;
    r.TakenAt = t;
    r.High = static_cast<std::int16_t>(high);
    r.Low = static_cast<std::int16_t>(low);
    r.Pulse = static_cast<std::int16_t>(pulse);
    return r;
}

TEST(ReportAxes, TheRangeIsThatOfThePeriodsPlausibleReadings)
{
    const ReportPeriod period{At(2026, 12, 1), At(2026, 12, 7)};
    const struct {
        std::vector<Reading> list;
        bool pulse;
        int top, bottom;
    } cases[] = {
        // Nothing: the marks at 135 and 85 with their margin.
        {{}, false, 140, 80},
        {{R(At(2026, 12, 3, 7), 152, 88)}, false, 160, 80},
        // 999, a low of 250 and a reading outside the period stretch nothing.
        {{R(At(2026, 12, 3, 7), 152, 88), R(At(2026, 12, 4, 7), 999, 80), R(At(2026, 12, 4, 8), 140, 250),
          R(At(2026, 12, 8, 7), 200, 40)},
         false, 160, 70},
        // The pulse counts when it is drawn; a pulse of 0 never.
        {{R(At(2026, 12, 3, 7), 130, 80, 55), R(At(2026, 12, 3, 8), 130, 80, 0)}, true, 140, 50},
        {{R(At(2026, 12, 3, 7), 130, 80, 55)}, false, 140, 70},
        {{R(At(2026, 12, 3, 7), 300, 20)}, false, 310, 10},
    };
    for (const auto& c : cases) {
        const AxisRange r = PaperRange(c.list, period, c.pulse);
        EXPECT_EQ(r.Top, c.top);
        EXPECT_EQ(r.Bottom, c.bottom);
    }
}

TEST(ReportAxes, PressureLabelsStandAtLeastAHeightApart)
{
    // 100 mmHg on 50 units: 10 mmHg are 5 units.
    EXPECT_EQ(PressureLabelStep({160, 60}, 50, 4), 10);
    EXPECT_EQ(PressureLabelStep({160, 60}, 50, 5), 20);
    EXPECT_EQ(PressureLabelStep({310, 10}, 50, 5), 50);
    EXPECT_EQ(PressureLabelStep({310, 10}, 10, 5), 100);
}

// One unit a character, so the widths are easy to follow.
double Chars(const std::string& s)
{
    double n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

bool Overlap(const TimeAxis& axis, double dayWidth, double gap)
{
    for (std::size_t i = 1; i < axis.Labels.size(); ++i)
        if ((axis.Labels[i].Centre - axis.Labels[i - 1].Centre) * dayWidth <
            (Chars(axis.Labels[i].Text) + Chars(axis.Labels[i - 1].Text)) / 2 + gap)
            return true;
    return false;
}

std::vector<std::string> Texts(const TimeAxis& axis)
{
    std::vector<std::string> out;
    for (const TimeLabel& l : axis.Labels)
        out.push_back(l.Text);
    return out;
}

TEST(ReportAxes, DaysUpToAMonthEachGetATickAndLabelsAsRoomAllows)
{
    // 28 days from 16 November, 5 units a day: every day's number fits.
    const TimeAxis wide = PaperTimeAxis(At(2026, 11, 16), 28, 5, Chars, 1);
    EXPECT_EQ(wide.Ticks.size(), 29u);
    ASSERT_EQ(wide.Labels.size(), 28u);
    EXPECT_EQ(wide.Labels[0].Text, "11/16");
    EXPECT_EQ(wide.Labels[15].Text, "12/1");
    EXPECT_EQ(wide.Labels[1].Text, "17");
    EXPECT_TRUE(wide.Ticks[15].Major); // 1 December
    EXPECT_FALSE(Overlap(wide, 5, 1));
    // Narrower: thinned, never overlapping.
    const TimeAxis narrow = PaperTimeAxis(At(2026, 11, 16), 28, 1.5, Chars, 1);
    EXPECT_LT(narrow.Labels.size(), 28u);
    EXPECT_FALSE(narrow.Labels.empty());
    EXPECT_FALSE(Overlap(narrow, 1.5, 1));
}

TEST(ReportAxes, MonthTicksFallOnMonthStartsAndLongPeriodsNameTheirYears)
{
    // From 14 December 2016 for ten years.
    const DateTime first = At(2016, 12, 14);
    for (double dayWidth : {0.5, 0.1, 0.02, 0.005}) {
        SCOPED_TRACE(dayWidth);
        const TimeAxis axis = PaperTimeAxis(first, 3652, dayWidth, Chars, 1);
        EXPECT_FALSE(Overlap(axis, dayWidth, 1)) << ::testing::PrintToString(Texts(axis));
        ASSERT_FALSE(axis.Ticks.empty());
        for (const TimeTick& t : axis.Ticks) {
            const DateTime d = AddDays(first, static_cast<int>(t.Day));
            EXPECT_EQ(d.day(), 1) << t.Day;
            EXPECT_EQ(t.Major, d.month() == 1) << t.Day;
        }
        EXPECT_EQ(axis.Ticks.size(), 120u);
        ASSERT_FALSE(axis.Labels.empty());
        // The year is on the first label, whatever the spacing.
        EXPECT_NE(axis.Labels[0].Text.find("20"), std::string::npos) << axis.Labels[0].Text;
    }
    // Wide enough: every month, years at January.
    const TimeAxis months = PaperTimeAxis(At(2026, 1, 1), 365, 1, Chars, 1);
    EXPECT_EQ(Texts(months),
              (std::vector<std::string>{"2026/1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    // Crowded: the years alone, a sliver of a year without its label.
    EXPECT_EQ(Texts(PaperTimeAxis(first, 3652, 0.02, Chars, 1)),
              (std::vector<std::string>{"2017", "2018", "2019", "2020", "2021", "2022", "2023", "2024", "2025", "2026"}));
}

TEST(ReportAxes, ValuesOutsideTheRangeAreFoundForTheirMark)
{
    const std::vector<Reading> list = {R(At(2026, 12, 3, 7), 999, 80), R(At(2026, 12, 2, 7), 130, 0),
                                       R(At(2026, 12, 4, 7), 130, 30, 300), R(At(2026, 12, 9, 7), 999, 80)};
    const auto out = OutOfRangeValues(list, At(2026, 12, 1), At(2026, 12, 7), {160, 60}, true);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].Value, 999);
    EXPECT_TRUE(out[0].Above);
    EXPECT_EQ(out[1].Value, 30);
    EXPECT_FALSE(out[1].Above);
    EXPECT_EQ(out[2].Value, 300);
    EXPECT_EQ(OutOfRangeValues(list, At(2026, 12, 1), At(2026, 12, 7), {160, 60}, false).size(), 2u);
}

} // namespace
} // namespace sanvelo
