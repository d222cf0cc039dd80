#include "readings/kept_lines.h"

#include <algorithm>

#include "common/calendar.h"

namespace sanvelo {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks, an optional minus, digits, blanks; a value a 16-bit field holds.
bool isWholeNumber(std::string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    const bool negative = i < field.size() && field[i] == '-';
    if (negative)
        ++i;
    const std::size_t digitsAt = i;
    long value = 0;
    while (i < field.size() && isDigit(field[i])) {
        value = std::min(value * 10 + (field[i] - '0'), 100000L);
        ++i;
    }
    if (i == digitsAt)
        return false;
    while (i < field.size() && field[i] == ' ')
        ++i;
    if (i != field.size())
        return false;
    return negative ? value <= 32768 : value <= 32767;
}

// A date and a time of day, minutes and no seconds, that the written
// two-digit year gives back as they stand.
bool isWholeTakenAt(std::string_view field)
{
    if (std::count(field.begin(), field.end(), '/') != 2 || std::count(field.begin(), field.end(), ':') != 1)
        return false;
    const auto parsed = ParseDateTime(field);
    return parsed && ThroughTwoDigitYear(*parsed) == *parsed;
}

Reading valuesOf(const DiaryLine& line)
{
    Reading r;
    r.TakenAt = *ParseDateTime(line.fields[0]);
    r.High = ReadValue(line.fields[1]);
    r.Low = ReadValue(line.fields[2]);
    r.Pulse = ReadValue(line.fields[3]);
    return r;
}

} // namespace

bool WritesBackCleanly(const DiaryLine& line)
{
    if (line.fieldCount < 4 || line.fieldCount > 5)
        return false;
    return isWholeNumber(line.fields[1]) && isWholeNumber(line.fields[2]) && isWholeNumber(line.fields[3]) &&
           isWholeTakenAt(line.fields[0]);
}

std::size_t CleanLineBound(const DiaryLine& line) { return WrittenLineBound(Reading{}) + line.fields[4].size(); }

char* WriteCleanLineAt(const DiaryLine& line, char* at)
{
    // The note is copied here, not into a Reading: no allocation per line.
    at = WriteReadingLineAt(valuesOf(line), at);
    const std::string_view note = line.fields[4];
    std::copy(note.begin(), note.end(), at);
    return at + note.size();
}

} // namespace sanvelo
