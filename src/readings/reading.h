#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/calendar.h"

namespace sanvelo {

// One reading of the diary in memory. The fields every redraw reads come
// first and fill 16 bytes together, so going through years of readings touches
// as little memory as it can.
struct Reading {
    DateTime TakenAt;        // to the second; the zero date when never set
    std::int16_t High = 0;
    std::int16_t Low = 0;
    std::int16_t Pulse = 0;
    bool FirstOfDay = false; // first reading of its calendar day (set by the day marks)
    bool LastOfDay = false;  // last reading of its calendar day (set by the day marks)
    std::string Note;        // field 5, raw bytes, never decoded
    // The line's own first field when it did not read as a date and time. The
    // writer puts it back unchanged, so a typo made in an editor is never turned
    // into another reading's time.
    std::optional<std::string> UnreadField1;
};

} // namespace sanvelo
