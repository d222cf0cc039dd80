#pragma once

// The two readouts of the status strip worked out from the long-term list: the
// mean of the last seven days, leaving out readings taken just after a sudden
// rise of the pulse, and the text of the last reading.

#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "readings/reading.h"

namespace sanvelo {

// The pulse-jump ratio the seven-day mean uses.
inline constexpr float kHeartLoadRate = 1.5f;
// Fewer readings in the whole list give no mean.
inline constexpr int kMeanMinReadings = 7;
// The mean covers today and the days before it, this many in all.
inline constexpr int kMeanDays = 7;

// True when the pulse of reading n rose by more than Rate over the reading just
// before it in the list. Never for reading 0 or after a pulse of 0.
bool CheckHeartLoad(const std::vector<Reading>& list, int n, float Rate);

// "平均 131-85": the mean high and low of the readings dated from today minus 6
// days on, those after a pulse jump left out. nullopt when the label keeps its
// text: fewer than 7 readings in the list, or none counted. inTimeOrder: the
// list is known to be in time order, so the week is found without going
// through the years before it.
std::optional<std::string> MeanText(const std::vector<Reading>& list, int count, const DateTime& today,
                                    bool inTimeOrder = false);

// "前回 01/14 19:05 128-82 64".
std::string LastReadingText(const Reading& r);

} // namespace sanvelo
