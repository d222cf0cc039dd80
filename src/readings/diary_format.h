#pragma once

// The diary format, read plainly: this is what a diary's bytes mean and how a
// reading is written back, and nothing else says it again. The loaders reach
// the same result faster through readings/fast_paths.h; wherever a fast path
// and this file disagree, this file is right.
//
// A diary is lines of bytes. CR LF, a CR alone and a LF alone each end a line
// (the program writes CR LF; a diary saved by another editor or passed through
// a conversion tool may have either of the others, and reading it as one long
// line would lose every reading but the first at the next save); LF CR is two
// line ends with an empty line between. The last line needs no line end, and
// a final line end does not start another, empty line. A line is cut into
// fields at its TABs and its first five are kept:
//   1  the time taken, read as a date and time with a two-digit year in the
//      calendar's window;
//   2-4  high, low and pulse, each the field's leading number rounded to 16
//      bits, 0 when there is none or it does not fit;
//   5  the note, raw bytes carried back into the file untouched.
// A line whose first field is empty holds no reading. A UTF-8 byte-order mark
// at the very start of the file is passed over.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "readings/reading.h"

namespace sanvelo {

// What the writer puts after every line.
inline constexpr std::string_view kDiaryLineEnd = "\r\n";

// The bytes the lines are cut from: the file's bytes without a UTF-8
// byte-order mark at their very start. Editors that save UTF-8 put one there,
// and it would keep the first date from reading; the same bytes anywhere else
// are part of a line.
std::string_view WithoutByteOrderMark(std::string_view fileBytes);

// Fields 1-5 of one line, empty where the line has fewer.
using DiaryLineFields = std::array<std::string_view, 5>;

// Every line of the bytes, cut a byte at a time.
std::vector<DiaryLineFields> CutDiaryLines(std::string_view bytes);

// Field 1 as the lists hold it: read, then taken through the two-digit year
// (a reading is written with one, so the list holds what the next load of the
// written file gives). Nothing when it does not read.
std::optional<DateTime> ReadTakenAt(std::string_view field);
// A value field: its leading number to the nearest 16-bit whole number, 0 when
// it has none or the number does not fit.
std::int16_t ReadValue(std::string_view field);

// What a line whose first field does not read is dated: the time of the last
// line that read (a long-term list draws it there), or the zero date (the
// short-term list leaves it out).
enum class UnreadDate { LastReadable, ZeroDate };

// The last readable time before any line has read: the zero date through the
// two-digit year, 30 December 1999.
DateTime LastReadableAtStart();

// One line's reading. A first field that does not read is kept as the line's
// own text in UnreadField1, and the reading is dated `whenUnread`; the day
// marks are clear.
Reading ReadDiaryLine(const DiaryLineFields& fields, const DateTime& whenUnread);

// The readings of a whole diary's bytes, in file order, by the rule given.
std::vector<Reading> ReadDiary(std::string_view bytes, UnreadDate unread);

// A reading in the written form, without its line end:
// "yy/mm/dd hh:mm" TAB "@@@@" TAB "@@@@" TAB "@@@@" TAB note. A reading whose
// first field did not read keeps that field's own text. The seconds are never
// written.
std::string WriteReadingLine(const Reading& r);

// The same bytes written at `at`, where WrittenLineBound(r) bytes must be
// free; returns the end of what was written. A save builds the whole file in
// one buffer sized beforehand, with no allocation or size check per reading.
char* WriteReadingLineAt(const Reading& r, char* at);
// An upper bound of what WriteReadingLineAt writes for r.
std::size_t WrittenLineBound(const Reading& r);

} // namespace sanvelo
