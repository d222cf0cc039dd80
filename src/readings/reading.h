#pragma once

#include <cstdint>

#include "common/calendar.h"
#include "readings/diary_text.h"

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
    DiaryText Note;          // field 5, raw bytes, never decoded
    // The line's own first field when it did not read as a date and time. The
    // writer puts it back unchanged, so a typo made in an editor is never turned
    // into another reading's time.
    OptionalDiaryText UnreadField1;
};

// Millions of readings are held twice (both graphs' lists): each costs 32
// bytes, and a short note or first field costs nothing more.
static_assert(sizeof(Reading) == 32);

} // namespace sanvelo
