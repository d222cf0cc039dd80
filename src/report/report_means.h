#pragma once

// The figures of a home blood-pressure report, as the home measurement rules
// take them: two readings an occasion, averaged (a single reading stands
// alone); the mean of a week or of the period over the days' occasion values,
// never over the readings; a judgement only on five days or more; and the
// home categories of the Japanese Society of Hypertension (JSH 2019).
//
// Every figure is kept as a whole-number fraction until the page shows it,
// and the page shows it cut, not rounded, to one decimal: what is printed is
// what decides the category and the 135/85 mark, so a mean of 134.96 prints
// 134.9 and is not marked.

#include <cstdint>
#include <optional>
#include <string>

#include "readings/reading.h"

namespace sanvelo {

// Why a reading is left out of the pressure means; None when it counts.
enum class Exclusion { None, HighZero, LowZero, HighOutOfRange, LowOutOfRange, LowNotBelowHigh };

// A high or low of 0 (a field left empty), a value outside the plausible
// ranges, or a low not below the high. The pulse plays no part: a pulse of 0
// means it was not measured.
Exclusion ExclusionOf(const Reading& r);
// "最高 999 が範囲外（50〜300）" and so on, for the list on the page.
std::string ExclusionText(const Reading& r, Exclusion why);

// The value of one occasion: the mean of its first two plausible readings,
// held doubled so that it stays whole (a single reading counts twice).
struct OccasionValue {
    int Readings = 0; // 1 or 2
    std::int64_t HighHalves = 0;
    std::int64_t LowHalves = 0;
};

// The sum of the occasion values of several days, one a day.
struct DayMean {
    int Days = 0;
    std::int64_t HighHalves = 0;
    std::int64_t LowHalves = 0;
    void Add(const OccasionValue& v);
};

// A judgement on home readings rests on five days or more.
inline constexpr int kDaysForJudgement = 5;
// A home mean at or above either value is in the hypertension range.
inline constexpr int kHighHomeSystolic = 135;
inline constexpr int kHighHomeDiastolic = 85;

// A mean as the page shows it, in tenths cut towards zero.
struct PressureMean {
    int Days = 0;
    std::int64_t HighTenths = 0;
    std::int64_t LowTenths = 0;
    bool Enough() const { return Days >= kDaysForJudgement; }
    // At or above 135/85 as shown.
    bool IsHigh() const;
};

// Nothing without a day.
std::optional<PressureMean> MeanOf(const DayMean& m);
// The mean of the morning mean and the evening mean, each weighing half; its
// days are the fewer of the two. Nothing unless both have days.
std::optional<PressureMean> MeanOfTwo(const DayMean& morning, const DayMean& evening);
// The morning mean minus the evening mean, cut towards zero. Nothing unless
// both have days.
std::optional<PressureMean> Difference(const DayMean& morning, const DayMean& evening);

// The JSH 2019 home blood pressure categories.
enum class HomeCategory { Normal, HighNormal, Elevated, Hypertension };
// The category of a mean as shown; nothing on fewer than five days.
std::optional<HomeCategory> CategoryOf(const PressureMean& m);
// "正常血圧", "正常高値血圧", "高値血圧", "高血圧".
std::string CategoryName(HomeCategory c);

// "135.3/85.3"; a difference with its sign, "+3.1/-0.4".
std::string PressureMeanText(const PressureMean& m);
std::string DifferenceText(const PressureMean& d);
// Tenths as "134.9", cut towards zero.
std::string TenthsText(std::int64_t tenths, bool withSign = false);

} // namespace sanvelo
