#pragma once

// What a printed report says about a period of the diary: its readings by
// day, each day's split into the morning, the daytime and the evening, the
// days in weeks, and under each week the mean of its mornings and the mean
// of its evenings. Home readings are judged by those two means; the report
// marks a mean of 135/85 or more.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "graphs/mod_long_graph.h"
#include "readings/reading.h"
#include "report/report_period.h"

namespace sanvelo {

// Readings taken before 09:00 are the morning's, as the early-morning line of
// the long-term graph counts them; those from 18:00 on the evening's.
inline constexpr int kMorningEndHour = modLongGraph::MorningEndHour;
inline constexpr int kEveningStartHour = 18;

// A mean of home readings at or above either value is high.
inline constexpr int kHighHomeSystolic = 135;
inline constexpr int kHighHomeDiastolic = 85;

enum class DayPart { Morning, Daytime, Evening };
DayPart DayPartOf(const DateTime& t);

// A reading counts in a mean only with a high and a low above 0: a field
// left empty reads as 0 and would pull the mean down.
bool CountsInMean(const Reading& r);

// The sums a mean is made of, kept whole so that no rounding happens before
// the one the page shows.
struct PressureSum {
    int Count = 0;
    std::int64_t High = 0;
    std::int64_t Low = 0;
    // Adds the reading when it counts in a mean.
    void Add(const Reading& r);
};

// A mean as the page shows it: in tenths, halves rounded up.
struct PressureMean {
    int Count = 0; // the readings it is made of
    std::int64_t HighTenths = 0;
    std::int64_t LowTenths = 0;
    // At or above 135/85 as shown, so the mark never contradicts the figures
    // beside it.
    bool IsHigh() const;
};

// Nothing when no reading counted.
std::optional<PressureMean> MeanOf(const PressureSum& s);
// The mean of the morning mean and the evening mean, each weighing half however
// often it was measured; its count is both counts. Nothing unless both have
// readings.
std::optional<PressureMean> MeanOfTwo(const PressureSum& morning, const PressureSum& evening);

struct ReportDay {
    DateTime Day;
    // Each in time order.
    std::vector<Reading> Morning;
    std::vector<Reading> Daytime;
    std::vector<Reading> Evening;
    // The notes of the day's readings as UTF-8, in time order, each once.
    std::vector<std::string> Notes;
};

struct ReportWeek {
    // The days in order: seven, except the first week of a period whose days
    // are not a multiple of seven.
    std::vector<ReportDay> Days;
    PressureSum Morning;
    PressureSum Evening;
};

struct DiaryReport {
    ReportPeriod Period;
    // Weeks counted back from the period's last day, so the latest week is
    // always whole; in order.
    std::vector<ReportWeek> Weeks;
    // The readings of the period, whatever their time of day.
    int ReadingCount = 0;
};

// The readings of the list that lie in the period, by day and week. A reading
// whose date did not read (it only borrows the time of the line before it) is
// left out: its day is not known.
DiaryReport BuildDiaryReport(const std::vector<Reading>& list, const ReportPeriod& period);

// ---- Texts of the page, in UTF-8 ---------------------------------------------

// "06:30 128/84 72": the time, high/low and pulse.
std::string ReadingCellText(const Reading& r);
// "135.3/85.3".
std::string PressureMeanText(const PressureMean& m);
// "2026/12/13".
std::string FullDateText(const DateTime& day);
// "12/13（日）".
std::string DayLabel(const DateTime& day);
// "（日）" and so on, Sunday to Saturday.
std::string WeekdayText(const DateTime& day);
// A note's bytes as text: UTF-8 when they are valid UTF-8, else the code page
// 932 (Shift JIS) of the Japanese desktop the diary may come from.
std::string NoteText(std::string_view raw);
// "血圧記録_20261213.pdf".
std::string ReportFileName(const DateTime& day);

} // namespace sanvelo
