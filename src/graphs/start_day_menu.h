#pragma once

// The days the long-term graph can start from, as the menu "開始日" offers
// them: the first of each month, newest first.

#include <vector>

#include "common/calendar.h"

namespace sanvelo {

// The menu never grows past this many months, however old the diary.
inline constexpr int kMaxStartDayMonths = 41;

// The first day of the current month, then of each month before it, back to
// the month of the diary's first reading (today's when it has none), at most
// kMaxStartDayMonths. Empty when that reading lies in a later month than
// today: there is then no month to go back to.
std::vector<DateTime> StartDayMonths(const DateTime* firstReading, const DateTime& today);

} // namespace sanvelo
