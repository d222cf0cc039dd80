/*
 * Turns readings into the report's figures. ExclusionOf and ExclusionText decide and word why a
 * reading is left out. DayMean sums occasion values held doubled. MeanOf, MeanOfTwo and Difference
 * divide those sums into tenths with 64-bit integer division, which cuts towards zero. CategoryOf
 * and IsHigh judge those same tenths, and TenthsText prints them, so a judgement rests on the
 * figure as shown.
 */
#include "report/report_means.h"

#include <algorithm>
#include <cstdlib>

#include "common/plausible.h"

namespace sanvelo {

Exclusion ExclusionOf(const Reading& r)
{
    // The checks run in a fixed order and the first one that fails names the reason: a reading
    // with a high of 0 and an implausible low gives HighZero.
    if (r.High == 0)
        return Exclusion::HighZero;
    if (r.Low == 0)
        return Exclusion::LowZero;
    if (!plausible::High(r.High))
        return Exclusion::HighOutOfRange;
    if (!plausible::Low(r.Low))
        return Exclusion::LowOutOfRange;
    // Reached only when each value has passed its own check.
    if (!plausible::Pressure(r.High, r.Low))
        return Exclusion::LowNotBelowHigh;
    return Exclusion::None;
}

std::string ExclusionText(const Reading& r, Exclusion why)
{
    switch (why) {
    case Exclusion::HighZero:
        return "最高が 0（未記入）";
    case Exclusion::LowZero:
        return "最低が 0（未記入）";
    case Exclusion::HighOutOfRange:
        return "最高 " + std::to_string(r.High) + " が範囲外（" + std::to_string(plausible::kHighMin) + "〜" +
               std::to_string(plausible::kHighMax) + "）";
    case Exclusion::LowOutOfRange:
        return "最低 " + std::to_string(r.Low) + " が範囲外（" + std::to_string(plausible::kLowMin) + "〜" +
               std::to_string(plausible::kLowMax) + "）";
    case Exclusion::LowNotBelowHigh:
        return "最低 " + std::to_string(r.Low) + " が最高 " + std::to_string(r.High) + " 以上";
    case Exclusion::None:
    default:
        return {};
    }
}

void DayMean::Add(const OccasionValue& v)
{
    // An occasion without a reading adds no day, so Days counts only the days that add to the
    // sums.
    if (v.Readings == 0)
        return;
    ++Days;
    HighHalves += v.HighHalves;
    LowHalves += v.LowHalves;
}

bool PressureMean::IsHigh() const
{
    // Whole tenths are compared with the mark times ten: 1349 tenths (134.9) is not high, 1350 is.
    return HighTenths >= kHighHomeSystolic * 10 || LowTenths >= kHighHomeDiastolic * 10;
}

// Every figure is a fraction of whole numbers; its tenths are cut by the
// integer division, which rounds towards zero.
std::optional<PressureMean> MeanOf(const DayMean& m)
{
    // The check guards the division by Days. For example, 3 days with HighHalves 811 give 5*811/3
    // = 1351 tenths, printed 135.1.
    if (m.Days == 0)
        return std::nullopt;
    // (halves / 2) / days, in tenths: 10 * halves / (2 * days).
    return PressureMean{m.Days, 5 * m.HighHalves / m.Days, 5 * m.LowHalves / m.Days};
}

std::optional<PressureMean> MeanOfTwo(const DayMean& morning, const DayMean& evening)
{
    if (morning.Days == 0 || evening.Days == 0)
        return std::nullopt;
    // (hm / 2dm + he / 2de) / 2 in tenths: 10 (hm de + he dm) / (4 dm de).
    const std::int64_t dm = morning.Days, de = evening.Days;
    // Example: a morning of 2 days and 540 halves and an evening of 4 days and 1000 halves give
    // 10*(2160+2000)/32 = 1300. That is the mean of 135.0 and 125.0.
    auto mean = [&](std::int64_t m, std::int64_t e) { return 10 * (m * de + e * dm) / (4 * dm * de); };
    // The days are the smaller count, so five days are needed on both sides before Enough holds.
    return PressureMean{std::min(morning.Days, evening.Days), mean(morning.HighHalves, evening.HighHalves),
                        mean(morning.LowHalves, evening.LowHalves)};
}

std::optional<PressureMean> Difference(const DayMean& morning, const DayMean& evening)
{
    if (morning.Days == 0 || evening.Days == 0)
        return std::nullopt;
    // hm / 2dm - he / 2de in tenths: 10 (hm de - he dm) / (2 dm de).
    const std::int64_t dm = morning.Days, de = evening.Days;
    // A negative numerator also divides towards zero, so a difference of -0.45 shows -0.4.
    auto difference = [&](std::int64_t m, std::int64_t e) { return 10 * (m * de - e * dm) / (2 * dm * de); };
    return PressureMean{std::min(morning.Days, evening.Days), difference(morning.HighHalves, evening.HighHalves),
                        difference(morning.LowHalves, evening.LowHalves)};
}

std::optional<HomeCategory> CategoryOf(const PressureMean& m)
{
    // Fewer days give no category at all.
    if (!m.Enough())
        return std::nullopt;
    // The higher of the two values' categories.
    if (m.HighTenths >= 1350 || m.LowTenths >= 850)
        return HomeCategory::Hypertension;
    if (m.HighTenths >= 1250 || m.LowTenths >= 750)
        return HomeCategory::Elevated;
    // Below a low of 75.0 only the high separates normal from high-normal.
    if (m.HighTenths >= 1150)
        return HomeCategory::HighNormal;
    return HomeCategory::Normal;
}

std::string CategoryName(HomeCategory c)
{
    switch (c) {
    case HomeCategory::Normal:
        return "正常血圧";
    case HomeCategory::HighNormal:
        return "正常高値血圧";
    case HomeCategory::Elevated:
        return "高値血圧";
    case HomeCategory::Hypertension:
    default:
        return "高血圧";
    }
}

std::string TenthsText(std::int64_t tenths, bool withSign)
{
    // The sign is split from the magnitude so that the remainder is never negative: -4 tenths
    // gives "-0.4".
    const std::int64_t magnitude = std::llabs(tenths);
    // A negative value always gets "-"; with withSign, zero shows "±0.0".
    std::string sign;
    if (tenths < 0)
        sign = "-";
    else if (withSign)
        sign = tenths > 0 ? "+" : "±";
    return sign + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

std::string PressureMeanText(const PressureMean& m)
{
    return TenthsText(m.HighTenths) + "/" + TenthsText(m.LowTenths);
}

std::string DifferenceText(const PressureMean& d)
{
    return TenthsText(d.HighTenths, true) + "/" + TenthsText(d.LowTenths, true);
}

} // namespace sanvelo
