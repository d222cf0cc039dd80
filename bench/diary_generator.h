#pragma once

// Realistic diaries for the benchmarks: the bytes of a data file as the
// program writes it, with a given number of readings.

#include <cstdint>
#include <string>

#include "common/calendar.h"

namespace sanvelo::bench {

// Exactly `readings` lines in the written form ("yy/mm/dd hh:mm" TAB "@@@@"
// TAB "@@@@" TAB "@@@@" TAB note, CR LF), in time order, the last on
// `lastDay`. Two to four readings a day (a morning and an evening one, some
// days one at noon, some days the morning and evening taken twice), values
// that drift over the years around a daily rhythm, now and then a pulse
// left empty (written 0), and about one reading in a hundred with a note,
// some of them in Shift JIS. The same arguments give the same bytes.
std::string GenerateDiary(int readings, const DateTime& lastDay, std::uint32_t seed = 1);

// Exactly `readings` lines over the `days` days that end on `lastDay`, in
// time order: a device that measures all day long, about readings / days a
// day at times spread over the whole day, values as above (the morning ones
// higher), now and then a pulse left empty and a note.
std::string GenerateDenseDiary(int readings, int days, const DateTime& lastDay, std::uint32_t seed = 1);

// The first day the same call would use, so a caller can check that the
// diary stays inside the two-digit year window.
DateTime FirstDiaryDay(int readings, const DateTime& lastDay, std::uint32_t seed = 1);

} // namespace sanvelo::bench
