#pragma once

// What a printed report says about a period of the diary: its readings by
// day, each day's split into its morning occasion, the daytime and its evening
// occasion; the days in weeks; each week's and the period's morning and
// evening means over the days' occasion values, with the days they rest on;
// and the readings left out of the means, with why.

#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "graphs/mod_long_graph.h"
#include "readings/reading.h"
#include "report/report_means.h"
#include "report/report_period.h"

namespace sanvelo {

// The morning: 03:00 to 08:59, within an hour of waking for most people and
// ending where the long-term graph's early morning ends. The evening: from
// 18:00 until 02:59 of the next calendar day, counted on the day it began, so
// a bedtime reading after midnight is that evening's and not the next
// morning's. The rest of the day is the daytime, shown but not averaged.
inline constexpr int kMorningStartHour = 3;
inline constexpr int kMorningEndHour = modLongGraph::MorningEndHour;
inline constexpr int kEveningStartHour = 18;
inline constexpr int kEveningEndHour = kMorningStartHour; // of the next day

enum class DayPart { Morning, Daytime, Evening };
DayPart DayPartOf(const DateTime& t);
// The day whose occasion the reading belongs to: its own, or the day before
// for a reading between midnight and 02:59.
DateTime OccasionDayOf(const DateTime& t);

// How a reading of the table enters the means.
enum class ReadingUse {
    Counted,  // one of the first two plausible readings of its occasion
    Extra,    // a third or later plausible reading: shown, not counted
    Excluded, // implausible: listed and left out
    Daytime,  // no occasion: shown, not averaged
};

struct DayReading {
    Reading Value;
    ReadingUse Use = ReadingUse::Counted;
    // Taken after midnight, on the calendar day after the row's day.
    bool NextDay = false;
};

struct Occasion {
    // In time order.
    std::vector<DayReading> Readings;
    // Nothing when no plausible reading was taken.
    std::optional<OccasionValue> Value;
};

struct ReportDay {
    DateTime Day;
    Occasion Morning;
    std::vector<DayReading> Daytime;
    Occasion Evening;
    // The notes of the day's readings as UTF-8 with the time of the first
    // reading that carries each ("06:30 薬を飲んだ"), in time order, each once.
    std::vector<std::string> Notes;
};

struct ReportWeek {
    // The days in order: seven, except the first week of a period whose days
    // are not a multiple of seven.
    std::vector<ReportDay> Days;
    DayMean Morning;
    DayMean Evening;
};

struct ExcludedReading {
    Reading Value;
    Exclusion Why = Exclusion::None;
};

struct DiaryReport {
    ReportPeriod Period;
    // Weeks counted back from the period's last day, so the latest week is
    // always whole; in order.
    std::vector<ReportWeek> Weeks;
    // The readings of the period, whatever their time of day.
    int ReadingCount = 0;
    // The period's means over all its days.
    DayMean Morning;
    DayMean Evening;
    // Days with a morning or an evening value, or both.
    int DaysCounted = 0;
    // Readings beyond the first two of an occasion.
    int ExtraReadings = 0;
    // In time order.
    std::vector<ExcludedReading> Excluded;
    // The period runs over the end of a year: its dates need their years.
    bool CrossesYear() const { return Period.First.year() != Period.Last.year(); }
};

// The readings of the list that lie in the period (by the day of their
// occasion), by day and week. A reading whose date did not read (it only
// borrows the time of the line before it) is left out: its day is not known.
DiaryReport BuildDiaryReport(const std::vector<Reading>& list, const ReportPeriod& period);

} // namespace sanvelo
