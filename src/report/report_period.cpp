#include "report/report_period.h"

#include <algorithm>

namespace sanvelo {

ReportPeriod PeriodFor(ReportPeriodChoice choice, const DateTime& today, const DateTime& longStart, int longDays)
{
    const DateTime last = today.dayStart();
    switch (choice) {
    case ReportPeriodChoice::TwelveWeeks:
        return {AddDays(last, -(12 * 7 - 1)), last};
    case ReportPeriodChoice::LongGraph: {
        const DateTime first = longStart.dayStart();
        return {first, AddDays(first, std::max(longDays, 1) - 1)};
    }
    case ReportPeriodChoice::FourWeeks:
    default:
        return {AddDays(last, -(4 * 7 - 1)), last};
    }
}

} // namespace sanvelo
