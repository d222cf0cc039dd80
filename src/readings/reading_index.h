#pragma once

// What a drawing of years of readings needs to know without going through
// every one of them: each reading's minute and values packed tight, where the
// list runs forward in time, the least and greatest value of a series over
// any stretch, and, for a list in time order, each day's first reading and
// its highest early-morning values. Worked out once per load, in one pass
// over the list, so that a redraw costs what its pixels cost and not what the
// diary's length does.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "readings/reading.h"

namespace sanvelo {

// Whole minutes since 1970 of a time: MinuteDiff(a, b) is MinuteOf(b) - MinuteOf(a).
inline std::int64_t MinuteOf(const DateTime& t)
{
    return std::chrono::floor<std::chrono::minutes>(t.value()).time_since_epoch().count();
}

// One series' values, and the least and greatest of them above 0 over any
// stretch of the list in a few dozen steps whatever the stretch's length:
// kept once per 16, 256, 4096, ... readings.
class SeriesExtremes {
public:
    void Build(std::vector<std::int16_t> values);
    std::int16_t Value(std::size_t i) const { return m_values[i]; }
    // least/greatest of the values above 0 of readings [from, to); false, and
    // both left alone, when none of them is above 0.
    bool Extremes(std::size_t from, std::size_t to, std::int16_t& least, std::int16_t& greatest) const;

private:
    static constexpr int kFanShift = 4;
    static constexpr std::size_t kFan = std::size_t{1} << kFanShift;
    std::vector<std::int16_t> m_values;
    // Level k per kFan^(k + 1) readings; a block without a value above 0
    // holds an empty slot (least above every value, greatest below).
    std::vector<std::vector<std::int16_t>> m_least;
    std::vector<std::vector<std::int16_t>> m_greatest;
};

struct ReadingIndex {
    // The hour before which a reading belongs to the early morning.
    static constexpr int MorningEndHour = 9;
    static constexpr std::int64_t kMinutesPerDay = 24 * 60;

    // Where the list was when the index was made; an index describes a list
    // only while it is that very list of that length.
    const Reading* IndexedData = nullptr;
    std::size_t IndexedCount = 0;
    bool Describes(const std::vector<Reading>& list) const
    {
        return IndexedData == list.data() && IndexedCount == list.size() && IndexedData != nullptr;
    }

    // MinuteOf each reading's TakenAt.
    std::vector<std::int64_t> Minutes;
    // The day of a minute: whole days since 1970, rounded down.
    static std::int64_t DayOf(std::int64_t minute)
    {
        return minute >= 0 ? minute / kMinutesPerDay : -((-minute + kMinutesPerDay - 1) / kMinutesPerDay);
    }
    // The first reading of every run of readings each at or after the one
    // before it, in list order (0 first); a run ends where the next begins or
    // at the end of the list.
    std::vector<std::size_t> RunStarts;
    SeriesExtremes High;
    SeriesExtremes Low;

    // For a list in time order only (one run), else empty: every calendar day
    // that has a reading, in order, with its first reading and the first
    // reading before 9:00 with the day's highest early-morning value of each
    // series above 0 (-1: none).
    struct Day {
        std::size_t First = 0;
        std::int64_t MorningHigh = -1;
        std::int64_t MorningLow = -1;
        // Their minutes and values, so that drawing the days reads nothing else.
        std::int64_t MorningHighMinute = 0;
        std::int64_t MorningLowMinute = 0;
        std::int16_t MorningHighValue = 0;
        std::int16_t MorningLowValue = 0;
    };
    std::vector<Day> Days;
};

ReadingIndex BuildReadingIndex(const std::vector<Reading>& list);

} // namespace sanvelo
