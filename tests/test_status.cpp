// The status readouts: the pulse-jump test, the seven-day mean and the text of
// the last reading.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "graphs/status_readouts.h"

namespace sanvelo {
namespace {

const DateTime kToday = *DateTime::fromParts(2026, 6, 15);

DateTime DaysBack(int days, int h = 8, int m = 0)
{
    return AddMinutes(AddDays(kToday, -days), h * 60.0 + m);
}

Reading R(const DateTime& at, int high, int low, int pulse = 70)
{
    Reading r;
    r.TakenAt = at;
    r.High = static_cast<std::int16_t>(high);
    r.Low = static_cast<std::int16_t>(low);
    r.Pulse = static_cast<std::int16_t>(pulse);
    return r;
}

// Six readings from a month ago with pulse 70: enough for a mean, outside the window.
std::vector<Reading> OldReadings()
{
    return std::vector<Reading>(6, R(DaysBack(30), 200, 120, 70));
}

// The mean of the whole list; for a list in time order also found the quick
// way, which must give the same text.
std::optional<std::string> Mean(const std::vector<Reading>& list)
{
    const int n = static_cast<int>(list.size());
    const auto text = MeanText(list, n, kToday);
    const auto earlier = [](const Reading& a, const Reading& b) { return a.TakenAt < b.TakenAt; };
    if (std::is_sorted(list.begin(), list.end(), earlier)) {
        EXPECT_EQ(MeanText(list, n, kToday, true), text) << "found in time order";
    }
    return text;
}

TEST(CheckHeartLoadTest, RiseOfMoreThanTheRateOverTheReadingBefore)
{
    struct Case {
        int before, pulse;
        bool jump;
    };
    const Case cases[] = {
        {60, 90, false}, // exactly 1.5 times
        {60, 91, true},  {0, 120, false}, {70, 40, false}, {2, 3, false}, {2, 4, true}, {-60, 91, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.pulse));
        const std::vector<Reading> list = {R(kToday, 120, 80, c.before), R(kToday, 120, 80, c.pulse)};
        EXPECT_EQ(CheckHeartLoad(list, 1, 1.5f), c.jump);
    }
    // The first reading has nothing before it; indexes outside the list are no jump.
    const std::vector<Reading> list = {R(kToday, 120, 80, 200)};
    EXPECT_FALSE(CheckHeartLoad(list, 0, 1.5f));
    EXPECT_FALSE(CheckHeartLoad(list, 1, 1.5f));
    EXPECT_FALSE(CheckHeartLoad(list, -1, 1.5f));
}

TEST(MeanTextTest, MeanOfTheLastSevenDays)
{
    struct Case {
        const char* name;
        std::vector<Reading> window; // added after the six old readings
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"nothing in the window", {}, std::nullopt},
        {"one reading today", {R(kToday, 131, 85)}, "平均 131-85"},
        {"the text's example: 131.2 and 84.6",
         {R(DaysBack(0), 131, 84), R(DaysBack(1), 132, 85), R(DaysBack(2), 130, 85), R(DaysBack(3), 131, 84),
          R(DaysBack(4), 132, 85)},
         "平均 131-85"},
        {"halves away from zero: 135.5 and 84.5", {R(DaysBack(1), 135, 84), R(DaysBack(0), 136, 85)},
         "平均 136-85"},
        {"00:00 six days back counts", {R(DaysBack(6, 0, 0), 150, 90)}, "平均 150-90"},
        {"23:59 seven days back does not", {R(DaysBack(7, 23, 59), 150, 90)}, std::nullopt},
        {"readings after today count", {R(DaysBack(-3), 140, 90)}, "平均 140-90"},
        {"pulse 60 then 90: counted", {R(DaysBack(1), 120, 80, 60), R(DaysBack(0), 160, 100, 90)},
         "平均 140-90"},
        {"pulse 60 then 91: left out", {R(DaysBack(1), 120, 80, 60), R(DaysBack(0), 160, 100, 91)},
         "平均 120-80"},
        // The last old reading (pulse 70) is the comparison for the first one of the window.
        {"a jump over the reading before the window", {R(DaysBack(2), 160, 100, 110), R(DaysBack(1), 120, 80, 110)},
         "平均 120-80"},
        {"a reading left out is still the next one's comparison",
         {R(DaysBack(2), 120, 80, 70), R(DaysBack(1), 160, 100, 140), R(DaysBack(0), 130, 90, 140)},
         "平均 125-85"},
        {"every reading of the window left out", {R(DaysBack(0), 160, 100, 140)}, std::nullopt},
        {"a pulse of 0 before never leaves one out",
         {R(DaysBack(1), 120, 80, 0), R(DaysBack(0), 130, 90, 200)}, "平均 125-85"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = OldReadings();
        list.insert(list.end(), c.window.begin(), c.window.end());
        if (list.size() < 7)
            list.push_back(R(DaysBack(20), 200, 120, 70));
        EXPECT_EQ(Mean(list), c.text);
    }
}

TEST(MeanTextTest, FewerThanSevenReadingsInTheWholeListGiveNoMean)
{
    std::vector<Reading> list(6, R(kToday, 130, 80));
    EXPECT_EQ(Mean(list), std::nullopt);
    list.push_back(R(kToday, 130, 80));
    EXPECT_EQ(Mean(list), "平均 130-80");
    // Only the first `count` entries of the list are readings.
    EXPECT_EQ(MeanText(list, 6, kToday), std::nullopt);
    EXPECT_EQ(MeanText(list, 100, kToday), "平均 130-80");
}

TEST(LastReadingTextTest, DateTimePressuresAndPulse)
{
    const DateTime at = *DateTime::fromParts(2002, 1, 14, 19, 5, 40);
    EXPECT_EQ(LastReadingText(R(at, 128, 82, 64)), "前回 01/14 19:05 128-82 64");
    // Saved with an empty pulse field.
    EXPECT_EQ(LastReadingText(R(at, 128, 82, 0)), "前回 01/14 19:05 128-82 0");
    EXPECT_EQ(LastReadingText(R(*DateTime::fromParts(2026, 12, 1, 0, 0), 0, -5, 100)), "前回 12/01 00:00 0--5 100");
}

} // namespace
} // namespace sanvelo
