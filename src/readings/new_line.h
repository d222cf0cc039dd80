#pragma once

// The data line of a reading typed into the entry panel.

#include <QString>

#include <string>
#include <string_view>

namespace sanvelo {

// The line for the five entry fields, without its line end:
//   date as "yy/mm/dd " and time as "hh:mm", TAB,
//   high, low and pulse each as their leading number's decimal text
//   right-aligned in four characters, each followed by a TAB.
// The date is formatted only when it reads as a date, the time only when it
// reads as a time of day; any other text (an empty one too) is taken as typed,
// and then no blank follows the date. The numbers are not rounded here: 120.5
// is written "120.5" and becomes 120 only when the file is read.
std::string BuildReadingLine(std::string_view date, std::string_view time, std::string_view high,
                             std::string_view low, std::string_view pulse);

// Whether the date field's text is a date, and the time field's a time of
// day, by the diary's reading rules; only then are they formatted.
bool ReadsAsDate(std::string_view text);
bool ReadsAsTimeOfDay(std::string_view text);

// A typed text as the diary holds it: code page 932, where a character the
// code page lacks becomes "?" (and those after it stay themselves). A date or
// time that does not read is written into the diary as typed, in this form.
std::string ToDiaryText(const QString& s);

} // namespace sanvelo
