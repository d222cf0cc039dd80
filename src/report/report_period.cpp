/*
 * Fixes the days a report covers. PeriodFor turns a choice into a first and a last day at 00:00.
 * LongReportDays counts the long graph's days up to the day that LatestReadingDay finds.
 */
#include "report/report_period.h"

#include <algorithm>
#include <limits>

namespace sanvelo {

ReportPeriod PeriodFor(ReportPeriodChoice choice, const DateTime& today, const DateTime& longStart, int longDays)
{
    const DateTime last = today.dayStart();
    switch (choice) {
    case ReportPeriodChoice::TwelveWeeks:
        // The first day is 83 days back, so today is the 84th day of twelve weeks.
        return {AddDays(last, -(12 * 7 - 1)), last};
    case ReportPeriodChoice::LongGraph: {
        const DateTime first = longStart.dayStart();
        // A day count below 1 is raised to 1, so First equals Last.
        return {first, AddDays(first, std::max(longDays, 1) - 1)};
    }
    case ReportPeriodChoice::FourWeeks:
    default:
        return {AddDays(last, -(4 * 7 - 1)), last};
    }
}

std::optional<DateTime> LatestReadingDay(const std::vector<Reading>& list)
{
    std::optional<DateTime> latest;
    // The latest time is kept wherever it stands in the list; readings with UnreadField1 set are
    // skipped.
    for (const Reading& r : list)
        if (!r.UnreadField1 && (!latest || *latest < r.TakenAt))
            latest = r.TakenAt;
    if (latest)
        latest = latest->dayStart();
    return latest;
}

int LongReportDays(const DateTime& longStart, int longDays, const std::vector<Reading>& list)
{
    const auto latest = LatestReadingDay(list);
    if (!latest)
        return longDays;
    const std::int64_t days = DayDiff(longStart, *latest) + 1;
    // The clamp turns a latest reading before longStart into 0 rather than a negative count.
    return static_cast<int>(std::clamp<std::int64_t>(days, 0, std::numeric_limits<int>::max()));
}

} // namespace sanvelo
