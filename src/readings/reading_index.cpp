#include "readings/reading_index.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace sanvelo {

namespace {

constexpr std::int16_t kNoLeast = std::numeric_limits<std::int16_t>::max();
constexpr std::int16_t kNoGreatest = std::numeric_limits<std::int16_t>::min();

} // namespace

void SeriesExtremes::Build(std::vector<std::int16_t> values)
{
    m_values = std::move(values);
    m_least.clear();
    m_greatest.clear();
    std::size_t below = m_values.size();
    while (below > kFan) {
        const std::size_t n = (below + kFan - 1) / kFan;
        std::vector<std::int16_t> least(n, kNoLeast), greatest(n, kNoGreatest);
        // Block by block, each a short loop without branches.
        for (std::size_t b = 0; b < n; ++b) {
            const std::size_t from = b << kFanShift, to = std::min(below, from + kFan);
            std::int16_t lo = kNoLeast, hi = kNoGreatest;
            if (m_least.empty()) {
                for (std::size_t i = from; i < to; ++i) {
                    const std::int16_t v = m_values[i];
                    lo = std::min(lo, v > 0 ? v : kNoLeast);
                    hi = std::max(hi, v > 0 ? v : kNoGreatest);
                }
            } else {
                const std::vector<std::int16_t>& belowLeast = m_least.back();
                const std::vector<std::int16_t>& belowGreatest = m_greatest.back();
                for (std::size_t i = from; i < to; ++i) {
                    lo = std::min(lo, belowLeast[i]);
                    hi = std::max(hi, belowGreatest[i]);
                }
            }
            least[b] = lo;
            greatest[b] = hi;
        }
        m_least.push_back(std::move(least));
        m_greatest.push_back(std::move(greatest));
        below = n;
    }
}

bool SeriesExtremes::Extremes(std::size_t from, std::size_t to, std::int16_t& least, std::int16_t& greatest) const
{
    if (to > m_values.size())
        return false;
    std::int16_t lo = kNoLeast, hi = kNoGreatest;
    // Plain loops without branches: a stretch's ends are a few dozen values.
    auto values = [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) {
            const std::int16_t v = m_values[i];
            lo = std::min(lo, v > 0 ? v : kNoLeast);
            hi = std::max(hi, v > 0 ? v : kNoGreatest);
        }
    };
    auto blocks = [&](std::size_t level, std::size_t a, std::size_t b) {
        const std::vector<std::int16_t>& blockLeast = m_least[level - 1];
        const std::vector<std::int16_t>& blockGreatest = m_greatest[level - 1];
        for (std::size_t i = a; i < b; ++i) {
            lo = std::min(lo, blockLeast[i]);
            hi = std::max(hi, blockGreatest[i]);
        }
    };
    auto take = [&](std::size_t level, std::size_t a, std::size_t b) {
        if (level == 0)
            values(a, b);
        else
            blocks(level, a, b);
    };
    // The stretch's ends up to whole blocks are taken at each level, the
    // whole blocks between them one level up.
    for (std::size_t level = 0; from < to; ++level) {
        if (level == m_least.size() || to - from < 2 * kFan) {
            take(level, from, to);
            break;
        }
        const std::size_t head = (from + kFan - 1) & ~(kFan - 1), tail = to & ~(kFan - 1);
        take(level, from, head);
        take(level, tail, to);
        from = head >> kFanShift;
        to = tail >> kFanShift;
    }
    if (hi == kNoGreatest)
        return false;
    least = lo;
    greatest = hi;
    return true;
}

ReadingIndex BuildReadingIndex(const std::vector<Reading>& list)
{
    ReadingIndex index;
    index.IndexedData = list.data();
    index.IndexedCount = list.size();
    if (list.empty())
        return index;
    // The one pass over the list; everything else is worked out from what it
    // packs.
    const std::size_t n = list.size();
    index.Minutes.resize(n);
    std::vector<std::int16_t> high(n), low(n);
    index.RunStarts.push_back(0);
    for (std::size_t i = 0; i < n; ++i) {
        const Reading& r = list[i];
        index.Minutes[i] = MinuteOf(r.TakenAt);
        high[i] = r.High;
        low[i] = r.Low;
        if (i > 0 && r.TakenAt < list[i - 1].TakenAt)
            index.RunStarts.push_back(i);
    }
    const bool oneRun = index.RunStarts.size() == 1;
    if (oneRun) {
        // The days follow one another, and a day's early-morning readings are
        // its first ones.
        std::int16_t morningHigh = 0, morningLow = 0;
        // The day's first minute and the first of the next: a reading at or
        // after that begins a day (in time order no reading goes back).
        std::int64_t dayStart = 0, nextDay = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t minute = index.Minutes[i];
            if (i == 0 || minute >= nextDay) {
                dayStart = ReadingIndex::DayOf(minute) * ReadingIndex::kMinutesPerDay;
                nextDay = dayStart + ReadingIndex::kMinutesPerDay;
                index.Days.push_back({i, -1, -1, 0, 0, 0, 0});
                morningHigh = morningLow = 0;
            }
            if (minute - dayStart >= ReadingIndex::MorningEndHour * 60)
                continue;
            ReadingIndex::Day& d = index.Days.back();
            // The first reading of the highest value is the one kept.
            if (high[i] > morningHigh) {
                morningHigh = high[i];
                d.MorningHigh = static_cast<std::int64_t>(i);
                d.MorningHighMinute = minute;
                d.MorningHighValue = high[i];
            }
            if (low[i] > morningLow) {
                morningLow = low[i];
                d.MorningLow = static_cast<std::int64_t>(i);
                d.MorningLowMinute = minute;
                d.MorningLowValue = low[i];
            }
        }
    }
    index.High.Build(std::move(high));
    index.Low.Build(std::move(low));
    return index;
}

} // namespace sanvelo
