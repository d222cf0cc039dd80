#pragma once

// What a save writes back for each line of the diary. A line goes back in the
// written form ("yy/mm/dd hh:mm", "@@@@" three times, the note, CR LF) only
// when that form carries everything the line held: a date and a time of day
// that read whole (no seconds, a year the two-digit year gives back), three
// number fields that are whole numbers that fit, and at most one note field.
// Every other line (blank, a comment, a line the user wrote in the editor with
// seconds, decimals, "130/80", full-width digits, a sixth field, a value too
// large) goes back byte for byte where it stood, its own line end included.
// How a line is read for the graphs is the plain reader's and does not change.

#include <cstddef>
#include <string_view>

#include "readings/diary_format.h"

namespace sanvelo {

// One line of the diary's bytes, cut as CutDiaryLines cuts it.
struct DiaryLine {
    std::string_view text;   // without its line end
    std::string_view end;    // "\r\n", "\r", "\n", or empty for a last line without one
    DiaryLineFields fields;  // fields 1-5
    std::size_t fieldCount;  // how many TAB-separated fields the whole line has
};

// Calls f(const DiaryLine&) for every line of bytes (a byte-order mark is not
// taken off here).
template <typename F>
void ForEachDiaryLine(std::string_view bytes, F&& f)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t lineEnd = bytes.find_first_of("\r\n", pos);
        const std::size_t end = lineEnd == std::string_view::npos ? bytes.size() : lineEnd;
        std::size_t next = end;
        if (next < bytes.size()) {
            ++next;
            if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n')
                ++next;
        }
        DiaryLine line{bytes.substr(pos, end - pos), bytes.substr(end, next - end), {}, 0};
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.text.find('\t', start);
            const std::string_view field =
                line.text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
            if (line.fieldCount < line.fields.size())
                line.fields[line.fieldCount] = field;
            ++line.fieldCount;
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        f(line);
        pos = next;
    }
}

// The written form carries everything this line holds (see above).
bool WritesBackCleanly(const DiaryLine& line);

// The written form of a line that WritesBackCleanly, without its line end,
// written at `at` (CleanLineBound(line) bytes must be free); returns its end.
char* WriteCleanLineAt(const DiaryLine& line, char* at);
std::size_t CleanLineBound(const DiaryLine& line);

} // namespace sanvelo
