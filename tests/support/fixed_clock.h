#pragma once

#include "platform/clock.h"

namespace sanvelo::test {

// A clock that shows whatever the test sets.
class FixedClock final : public Clock {
public:
    explicit FixedClock(DateTime now = *DateTime::fromParts(2026, 12, 13, 9, 30)) : now(now) {}
    DateTime Now() const override { return now; }
    DateTime now;
};

} // namespace sanvelo::test
