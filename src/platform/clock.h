#pragma once

#include "common/calendar.h"

namespace sanvelo {

// "Now" and "today" for the whole program; tests replace it with a fixed clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime Now() const = 0;
    DateTime Today() const { return Now().dayStart(); }
};

// The local wall clock.
class SystemClock final : public Clock {
public:
    DateTime Now() const override;
};

} // namespace sanvelo
