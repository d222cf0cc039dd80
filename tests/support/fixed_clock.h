#pragma once

#include "platform/clock.h"

namespace sanvelo::test {

// A date and time the tests spell out; a test never asks for an impossible one.
inline DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return *DateTime::fromParts(y, mo, d, h, mi, s);
}

// A clock that shows whatever the test sets.
class FixedClock final : public Clock {
public:
    explicit FixedClock(DateTime now = *DateTime::fromParts(2026, 12, 13, 9, 30)) : now(now) {}
    DateTime Now() const override { return now; }
    DateTime now;
};

} // namespace sanvelo::test
