#pragma once

// The diary file: one reading per line, five TAB-separated fields, CR LF line
// ends. It is handled as bytes: fields 1-4 are ASCII and the note travels from
// the file back into the file untouched, whatever its encoding.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "readings/reading.h"

namespace sanvelo {

inline constexpr char kDataFileName[] = "Datafile.txt";

// appDir ends in exactly one "/".
QString DataFilePath(const QString& appDir);

// Reloads `list` from the file: entries 0..count-1 are the readings in file
// order. Sets rangeTop/rangeBottom (multiples of 10 enclosing the values, at
// least 180 and at most 40). Returns false, leaving list and count alone and
// setting the range to 180/40, when the file cannot be opened.
bool LoadLongReadings(const QString& path, std::vector<Reading>& list, int& count, std::int16_t& rangeTop,
                      std::int16_t& rangeBottom);
// As above with the short-term list's rule for unreadable dates, then MarkShortDays.
// Returns false, leaving everything alone, when the file cannot be opened.
bool LoadShortReadings(const QString& path, std::vector<Reading>& list, int& count);

// Day marks: FirstOfDay/LastOfDay at every change of calendar day.
void MarkLongDays(std::vector<Reading>& list, int count, const DateTime& longStart);
void MarkShortDays(std::vector<Reading>& list, int count);

// A reading in the written form, without its line end:
// "yy/mm/dd hh:mm" TAB "@@@@" TAB "@@@@" TAB "@@@@" TAB note. A reading whose
// first field did not read keeps that field's own text.
std::string WriteReadingLine(const Reading& r);

} // namespace sanvelo
