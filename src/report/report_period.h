#pragma once

// The days a printed report covers: the last four weeks, the last twelve
// weeks, or the days the long-term graph shows.

#include <cstdint>
#include <optional>
#include <vector>

#include "common/calendar.h"
#include "readings/reading.h"

namespace sanvelo {

enum class ReportPeriodChoice { FourWeeks = 0, TwelveWeeks = 1, LongGraph = 2 };

// From the day First to the day Last, both at 00:00 and both counted.
struct ReportPeriod {
    DateTime First;
    DateTime Last;

    // At least 1: a period is never empty of days, only of readings.
    int Days() const { return static_cast<int>(DayDiff(First, Last)) + 1; }
    bool Contains(const DateTime& t) const { return DayDiff(First, t) >= 0 && DayDiff(t, Last) >= 0; }
};

// The four and twelve weeks end today. The long-term graph's period is its
// start day and its day count as the last redraw left them; a day count
// below 1 (a start day after the last reading) gives the start day alone.
ReportPeriod PeriodFor(ReportPeriodChoice choice, const DateTime& today, const DateTime& longStart, int longDays);

// The day of the latest reading of the list, wherever it stands in it (a
// diary edited by hand need not be in time order); nothing without a reading
// whose date reads.
std::optional<DateTime> LatestReadingDay(const std::vector<Reading>& list);

// The days of the long-term graph for a report: from its start day to the day
// of the latest reading; the day count of the graph when there is none.
int LongReportDays(const DateTime& longStart, int longDays, const std::vector<Reading>& list);

} // namespace sanvelo
