#include "readings/text_encoding.h"

#include <cstring>

namespace sanvelo {

bool IsUtf16Text(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return true;
    if (bytes.find('\0') == std::string_view::npos)
        return false; // the common case, found without cutting lines
    // Lines cut at LF alone: in UTF-16 a line end is CR NUL LF NUL (or NUL CR
    // NUL LF), so the NUL of the LF lands on one line or the next, and every
    // line of text holds NULs of its own anyway.
    std::size_t lines = 0;
    std::size_t withNul = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t lf = bytes.find('\n', pos);
        if (lf == std::string_view::npos)
            lf = bytes.size();
        const std::string_view line = bytes.substr(pos, lf - pos);
        if (!line.empty()) {
            ++lines;
            if (std::memchr(line.data(), '\0', line.size()))
                ++withNul;
        }
        pos = lf + 1;
    }
    return withNul * 2 > lines;
}

} // namespace sanvelo
