#pragma once

// Cutting the data file's bytes into lines and fields without copying: every
// field is a view into the buffer the file was read into.

#include <string_view>

namespace sanvelo {

// Fields 1-5 of one line, empty where the line has fewer. Field 5 ends at the
// next TAB, so whatever follows a fifth TAB is not part of the reading.
struct DataLineFields {
    std::string_view field[5];
};

// Calls onLine(const DataLineFields&) for every line of the buffer, in order.
// A line ends at CR LF or at a CR alone; a LF on its own is an ordinary byte of
// the line. The last line needs no line end, and a final line end does not
// start another, empty line.
template <typename OnLine>
void forEachDataLine(std::string_view bytes, OnLine&& onLine)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        // One pass over the line finds its TABs and its end together; the
        // fields are a few bytes long, so a plain loop beats a search call per
        // field.
        DataLineFields fields;
        int n = 0;
        const char* fieldStart = p;
        while (p < end && *p != '\r') {
            if (*p == '\t') {
                if (n < 5)
                    fields.field[n++] = std::string_view(fieldStart, static_cast<std::size_t>(p - fieldStart));
                fieldStart = p + 1;
            }
            ++p;
        }
        if (n < 5)
            fields.field[n] = std::string_view(fieldStart, static_cast<std::size_t>(p - fieldStart));
        onLine(static_cast<const DataLineFields&>(fields));
        if (p < end) {
            ++p; // the CR
            if (p < end && *p == '\n')
                ++p;
        }
    }
}

} // namespace sanvelo
