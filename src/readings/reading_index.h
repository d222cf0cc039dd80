#pragma once

// What a drawing of years of readings needs to know without going through
// every one of them: where the list runs forward in time, the least and
// greatest value of a series over any stretch of a run, and, for a list in
// time order, each day's first reading and its highest early-morning values.
// Worked out once per load, in one pass, so that a redraw costs what its
// pixels cost and not what the diary's length does.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "readings/reading.h"

namespace sanvelo {

// The least and greatest value above 0 of one series over any stretch of the
// list, in a few dozen steps whatever the stretch's length: the values kept
// once per reading and then once per 16, 256, 4096, ... readings.
class SeriesExtremes {
public:
    void Build(const std::vector<Reading>& list, std::int16_t Reading::*value);
    // least/greatest of the values above 0 of readings [from, to); false, and
    // both left alone, when none of them is above 0.
    bool Extremes(std::size_t from, std::size_t to, std::int16_t& least, std::int16_t& greatest) const;

private:
    static constexpr int kFanShift = 4;
    static constexpr std::size_t kFan = std::size_t{1} << kFanShift;
    // Level 0 per reading, level k per kFan^k readings; a value of 0 or less
    // is kept as an empty slot (least above every value, greatest below).
    std::vector<std::vector<std::int16_t>> m_least;
    std::vector<std::vector<std::int16_t>> m_greatest;
};

struct ReadingIndex {
    // The hour before which a reading belongs to the early morning.
    static constexpr int MorningEndHour = 9;

    // Where the list was when the index was made; an index describes a list
    // only while it is that very list of that length.
    const Reading* IndexedData = nullptr;
    std::size_t IndexedCount = 0;
    bool Describes(const std::vector<Reading>& list) const
    {
        return IndexedData == list.data() && IndexedCount == list.size() && IndexedData != nullptr;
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
    };
    std::vector<Day> Days;
};

ReadingIndex BuildReadingIndex(const std::vector<Reading>& list);

} // namespace sanvelo
