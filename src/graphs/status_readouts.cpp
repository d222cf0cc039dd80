#include "graphs/status_readouts.h"

#include <algorithm>

#include "common/numbers.h"

namespace sanvelo {

bool CheckHeartLoad(const std::vector<Reading>& list, int n, float Rate)
{
    if (n <= 0 || n >= static_cast<int>(list.size()))
        return false;
    const int before = list[n - 1].Pulse;
    if (before == 0)
        return false;
    const float quotient = static_cast<float>(static_cast<double>(list[n].Pulse) / before);
    return quotient > Rate;
}

std::optional<std::string> MeanText(const std::vector<Reading>& list, int count, const DateTime& today,
                                    bool inTimeOrder)
{
    if (count < kMeanMinReadings)
        return std::nullopt;
    count = std::min(count, static_cast<int>(list.size()));
    const DateTime from = AddDays(today.dayStart(), -(kMeanDays - 1));
    int counted = 0;
    float sumHigh = 0;
    float sumLow = 0;
    // In time order, the readings before the window all come first and are
    // passed over at once; the sums then run in the same order as ever.
    int first = 0;
    if (inTimeOrder) {
        const auto end = list.begin() + count;
        first = static_cast<int>(
            std::partition_point(list.begin(), end, [&](const Reading& r) { return r.TakenAt < from; }) -
            list.begin());
    }
    for (int i = first; i < count; ++i) {
        if (DayDiff(from, list[i].TakenAt) < 0)
            continue;
        // The reading before is the comparison even when it lies before the
        // window or was itself left out.
        if (CheckHeartLoad(list, i, kHeartLoadRate))
            continue;
        ++counted;
        sumHigh += list[i].High;
        sumLow += list[i].Low;
    }
    if (counted == 0)
        return std::nullopt;
    const float meanHigh = sumHigh / static_cast<float>(counted);
    const float meanLow = sumLow / static_cast<float>(counted);
    return "平均 " + FormatWhole(meanHigh) + "-" + FormatWhole(meanLow);
}

std::string LastReadingText(const Reading& r)
{
    return "前回 " + FormatDateTime(r.TakenAt, DatePattern::MmDdHhMmBlank) + NumberText(r.High) + "-" +
           NumberText(r.Low) + " " + FormatWhole(r.Pulse);
}

} // namespace sanvelo
