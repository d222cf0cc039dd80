#pragma once

// What the window hands over for a printed report: the period, when it is
// made, and the graph options it shows, so the printed graphs match it.

#include <optional>
#include <string>

#include "common/calendar.h"
#include "report/report_period.h"

namespace sanvelo {

struct ReportRequest {
    ReportPeriod Period;
    // The date made, printed on the first page.
    DateTime MadeAt;
    // The mode of the long-term graph, as the window's option buttons have it.
    std::optional<int> LongMode;
    // The short-term graph draws the pulse, as the window's box has it.
    bool Pulse = true;
    // The name for the head, UTF-8; empty leaves a line to write it by hand.
    std::string Name;
};

} // namespace sanvelo
