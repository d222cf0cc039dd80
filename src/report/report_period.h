#pragma once

// The days a printed report covers: the last four weeks, the last twelve
// weeks, or the days the long-term graph shows.

#include <cstdint>

#include "common/calendar.h"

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

} // namespace sanvelo
