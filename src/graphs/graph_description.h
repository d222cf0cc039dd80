#pragma once

// The two graphs in words, for the people who hear the window instead of
// seeing it: what the last redraw of a graph shows, written out as a screen
// reader speaks it best (dates and times with their units, not slashes).

#include <string>
#include <vector>

#include "common/calendar.h"
#include "readings/reading.h"

namespace sanvelo {

// "12月13日 6時50分 最高145 最低93 脈拍61": one reading in words.
std::string ReadingInWords(const Reading& r);

// "全データ、2026年8月10日から126日間、最新の記録 12月13日 6時50分 最高145 最低93 脈拍61、
// 最高 128から150、最低 80から95": the mode's caption (empty: none is selected), the
// days drawn from the start day, the last reading of the list among those
// drawn, and the range of the highs and the lows drawn.
std::string LongGraphDescription(const std::string& modeCaption, const DateTime& longStart, int longDays,
                                 const std::vector<Reading>& list);

// "2026年12月11日から3日間、心拍グラフあり、最新の記録 ...、最高 ...": the days
// drawn, whether the pulse line is, the last reading of the list among those
// drawn and the range of those drawn.
std::string ShortGraphDescription(const DateTime& shortStart, int shortSpan, bool pulse,
                                  const std::vector<Reading>& list);

} // namespace sanvelo
