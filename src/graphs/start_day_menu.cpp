/*
 * Builds the start-day menu's entries: the first of each month, newest first, from today's month
 * back to the first reading's, capped at kMaxStartDayMonths.
 */
#include "graphs/start_day_menu.h"

namespace sanvelo {

std::vector<DateTime> StartDayMonths(const DateTime* firstReading, const DateTime& today)
{
    const DateTime first = firstReading ? *firstReading : today;
    const DateTime firstMonth = AddDays(first.dayStart(), 1 - first.day());
    std::vector<DateTime> months;
    // Today 15 March, first reading 20 January: March 1, February 1, January 1.
    for (DateTime d = AddDays(today, 1 - today.day()); MonthDiff(firstMonth, d) >= 0; d = AddMonths(d, -1)) {
        months.push_back(d);
        if (static_cast<int>(months.size()) == kMaxStartDayMonths)
            break;
    }
    return months;
}

} // namespace sanvelo
