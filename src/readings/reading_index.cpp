#include "readings/reading_index.h"

#include <algorithm>
#include <limits>

namespace sanvelo {

namespace {

constexpr std::int16_t kNoLeast = std::numeric_limits<std::int16_t>::max();
constexpr std::int16_t kNoGreatest = std::numeric_limits<std::int16_t>::min();

} // namespace

void SeriesExtremes::Build(const std::vector<Reading>& list, std::int16_t Reading::*value)
{
    m_least.clear();
    m_greatest.clear();
    std::vector<std::int16_t> least(list.size()), greatest(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int16_t v = list[i].*value;
        least[i] = v > 0 ? v : kNoLeast;
        greatest[i] = v > 0 ? v : kNoGreatest;
    }
    m_least.push_back(std::move(least));
    m_greatest.push_back(std::move(greatest));
    while (m_least.back().size() > kFan) {
        const std::vector<std::int16_t>& belowLeast = m_least.back();
        const std::vector<std::int16_t>& belowGreatest = m_greatest.back();
        const std::size_t n = (belowLeast.size() + kFan - 1) / kFan;
        std::vector<std::int16_t> upLeast(n, kNoLeast), upGreatest(n, kNoGreatest);
        for (std::size_t i = 0; i < belowLeast.size(); ++i) {
            upLeast[i >> kFanShift] = std::min(upLeast[i >> kFanShift], belowLeast[i]);
            upGreatest[i >> kFanShift] = std::max(upGreatest[i >> kFanShift], belowGreatest[i]);
        }
        m_least.push_back(std::move(upLeast));
        m_greatest.push_back(std::move(upGreatest));
    }
}

bool SeriesExtremes::Extremes(std::size_t from, std::size_t to, std::int16_t& least, std::int16_t& greatest) const
{
    std::int16_t lo = kNoLeast, hi = kNoGreatest;
    if (m_least.empty() || to > m_least[0].size())
        return false;
    auto take = [&](std::size_t level, std::size_t i) {
        lo = std::min(lo, m_least[level][i]);
        hi = std::max(hi, m_greatest[level][i]);
    };
    // The stretch's ends up to whole blocks are taken at each level, the
    // whole blocks between them one level up.
    for (std::size_t level = 0; from < to; ++level) {
        if (level + 1 == m_least.size() || to - from < 2 * kFan) {
            for (std::size_t i = from; i < to; ++i)
                take(level, i);
            break;
        }
        for (; from % kFan != 0; ++from)
            take(level, from);
        for (; to % kFan != 0; --to)
            take(level, to - 1);
        from >>= kFanShift;
        to >>= kFanShift;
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
    index.RunStarts.push_back(0);
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i].TakenAt < list[i - 1].TakenAt)
            index.RunStarts.push_back(i);
    index.High.Build(list, &Reading::High);
    index.Low.Build(list, &Reading::Low);
    if (index.RunStarts.size() != 1)
        return index;

    // One run: the days follow one another, and a day's early-morning
    // readings are its first ones.
    std::int16_t morningHigh = 0, morningLow = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Reading& r = list[i];
        if (i == 0 || r.TakenAt.dayStart() != list[i - 1].TakenAt.dayStart()) {
            index.Days.push_back({i, -1, -1});
            morningHigh = morningLow = 0;
        }
        if (r.TakenAt.hour() >= ReadingIndex::MorningEndHour)
            continue;
        ReadingIndex::Day& day = index.Days.back();
        // The first reading of the highest value is the one kept.
        if (r.High > morningHigh) {
            morningHigh = r.High;
            day.MorningHigh = static_cast<std::int64_t>(i);
        }
        if (r.Low > morningLow) {
            morningLow = r.Low;
            day.MorningLow = static_cast<std::int64_t>(i);
        }
    }
    return index;
}

} // namespace sanvelo
