#pragma once

// Apple Health and FHIR keep a heart rate apart from the pressure it was
// taken with; it joins the pressure of its minute.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/calendar.h"

namespace sanvelo::exchange {

inline std::int64_t MinuteKey(const DateTime& t)
{
    return std::chrono::floor<std::chrono::minutes>(t.value()).time_since_epoch().count();
}

// Minute -> the pressures of that minute still without a pulse, by their place
// in the list, in file order.
using PendingPulses = std::unordered_map<std::int64_t, std::vector<std::size_t>>;

// A heart rate of a minute goes to the first pressure of that minute still
// without a pulse, so two readings in one minute keep their own pulses.
template <class Pressure>
bool TakePending(PendingPulses& pending, std::int64_t minute, std::vector<Pressure>& pressures,
                 std::optional<double> pulse)
{
    const auto hit = pending.find(minute);
    if (hit == pending.end() || !pulse)
        return false;
    pressures[hit->second.front()].pulse = pulse;
    hit->second.erase(hit->second.begin());
    if (hit->second.empty())
        pending.erase(hit);
    return true;
}

} // namespace sanvelo::exchange
