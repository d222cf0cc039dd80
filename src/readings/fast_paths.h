#pragma once

// Cutting the data file's bytes into lines and fields without copying: every
// field is a view into the buffer the file was read into.

#include <bit>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sanvelo {

// Fields 1-5 of one line, empty where the line has fewer. Field 5 ends at the
// next TAB, so whatever follows a fifth TAB is not part of the reading.
struct DataLineFields {
    std::string_view field[5];
    // The line's first byte when it has the form the writer makes (see
    // writtenFormLine), with 32 bytes of the buffer there; else null.
    const char* written = nullptr;
};

namespace detail {

// CR and LF each end a line (CR LF together end one, see forEachDataLine);
// a TAB or a line end ends a field.
constexpr bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
constexpr bool isDelimiter(char c) { return c == '\t' || isLineEnd(c); }

#if defined(__SSE2__)
// 0xFF in each byte that is a TAB, a CR or a LF, else 0. TAB (09) and CR (0D)
// differ only in bit 2, so one compare with that bit cleared finds both, and
// the three delimiters take two compares, not three: this runs on every line.
inline __m128i delimiterBytes(__m128i bytes)
{
    const __m128i tabOrCr =
        _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(~0x04))), _mm_set1_epi8('\t'));
    return _mm_or_si128(tabOrCr, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
}
#endif

// Hands out the TABs, CRs and LFs of a buffer in order. The buffer is looked
// at sixteen bytes at a time, one bit per byte, so the bytes between two
// delimiters (a note, a run of digits) cost nothing each.
class DelimiterScanner {
public:
    DelimiterScanner(const char* begin, const char* end) : m_block(begin), m_end(end) { m_mask = maskAt(m_block); }

    // The next TAB, CR or LF, or the end of the buffer when there is none left.
    const char* next()
    {
        while (m_mask == 0) {
            if (m_end - m_block <= kBlock)
                return m_end;
            m_block += kBlock;
            m_mask = maskAt(m_block);
        }
        const char* hit = m_block + std::countr_zero(m_mask);
        m_mask &= m_mask - 1;
        return hit;
    }

private:
    static constexpr std::ptrdiff_t kBlock = 16;

    // Bit i set when block[i] is a TAB, a CR or a LF; bytes past the end count
    // as none.
    std::uint32_t maskAt(const char* block) const
    {
#if defined(__SSE2__)
        if (m_end - block >= kBlock) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
            return static_cast<std::uint32_t>(_mm_movemask_epi8(delimiterBytes(bytes)));
        }
#endif
        std::uint32_t mask = 0;
        const std::ptrdiff_t n = m_end - block < kBlock ? m_end - block : kBlock;
        for (std::ptrdiff_t i = 0; i < n; ++i)
            if (isDelimiter(block[i]))
                mask |= 1u << i;
        return mask;
    }

    const char* m_block;
    const char* const m_end;
    std::uint32_t m_mask;
};

} // namespace detail

namespace detail {

// Bits 0-31 for the bytes p[0..31] (32 bytes must be there): which are TABs,
// and which are TABs, CRs or LFs.
struct Delimiters32 {
    std::uint32_t tabs;
    std::uint32_t any;
};

inline Delimiters32 delimitersOf32(const char* p)
{
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const auto tabs = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, tab))) |
                      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, tab))) << 16;
    const auto any = static_cast<std::uint32_t>(_mm_movemask_epi8(delimiterBytes(lo))) |
                     static_cast<std::uint32_t>(_mm_movemask_epi8(delimiterBytes(hi))) << 16;
    return {tabs, any};
#else
    Delimiters32 d{0, 0};
    for (int i = 0; i < 32; ++i) {
        if (p[i] == '\t')
            d.tabs |= 1u << i;
        if (isDelimiter(p[i]))
            d.any |= 1u << i;
    }
    return d;
#endif
}

// The line the program writes without a note, "yy/mm/dd hh:mm" TAB "@@@@"
// TAB "@@@@" TAB "@@@@" TAB: its first four TABs stand at these places and
// nothing before the fifth field is a TAB, a CR or a LF.
inline constexpr std::uint32_t kWrittenFormTabs = 1u << 14 | 1u << 19 | 1u << 24 | 1u << 29;
inline constexpr std::uint32_t kBeforeNote = (1u << 30) - 1;

// The first CR or LF at or after p, or end.
inline const char* nextLineEnd(const char* p, const char* end)
{
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto hits = static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')))));
        if (hits != 0)
            return p + std::countr_zero(hits);
    }
#endif
    while (p < end && !isLineEnd(*p))
        ++p;
    return p;
}

// One line at p in the written form (32 bytes or more left): fills every
// member of `fields` and returns the CR or LF that ends it, or end. nullptr,
// and `fields` untouched, when the line has another form.
inline const char* writtenFormLine(const char* p, const char* end, DataLineFields& fields)
{
    const Delimiters32 d = delimitersOf32(p);
    if ((d.any & kBeforeNote) != kWrittenFormTabs || (d.tabs & kWrittenFormTabs) != kWrittenFormTabs)
        return nullptr;
    fields.written = p;
    fields.field[0] = std::string_view(p, 14);
    fields.field[1] = std::string_view(p + 15, 4);
    fields.field[2] = std::string_view(p + 20, 4);
    fields.field[3] = std::string_view(p + 25, 4);
    // The note runs to the next TAB, CR or LF; nearly always the line end
    // comes at once, and the masks already tell whether it is a TAB.
    const std::uint32_t after = d.any >> 30;
    const char* noteEnd;
    bool fifthTab;
    if (after != 0) {
        const int at = 30 + std::countr_zero(after);
        noteEnd = p + at;
        fifthTab = (d.tabs >> at) & 1u;
    } else {
        noteEnd = DelimiterScanner(p + 32, end).next();
        fifthTab = noteEnd < end && *noteEnd == '\t';
    }
    fields.field[4] = std::string_view(p + 30, static_cast<std::size_t>(noteEnd - (p + 30)));
    // Whatever follows a fifth TAB is no part of the reading.
    return fifthTab ? nextLineEnd(noteEnd + 1, end) : noteEnd;
}

// One line at p in any form: fills every member of `fields` (the fields the
// line lacks empty) and returns the CR or LF that ends it, or end.
inline const char* anyFormLine(const char* p, const char* end, DataLineFields& fields)
{
    fields.written = nullptr;
    DelimiterScanner delimiters(p, end);
    int n = 0;
    const char* fieldStart = p;
    for (;;) {
        const char* d = delimiters.next();
        if (n < 5)
            fields.field[n++] = std::string_view(fieldStart, static_cast<std::size_t>(d - fieldStart));
        if (d == end || *d != '\t') {
            while (n < 5)
                fields.field[n++] = std::string_view();
            return d; // a line end
        }
        if (n == 5)
            return nextLineEnd(d + 1, end); // past the fifth field
        fieldStart = d + 1;                 // past the TAB
    }
}

} // namespace detail

// Calls onLine(const DataLineFields&) for every line of the buffer, in order.
// A line ends at CR LF, at a CR alone or at a LF alone: the program writes CR
// LF, but a diary saved by another editor or passed through a conversion tool
// may have either of the others, and reading it as one long line would lose
// every reading but the first at the next save. LF CR is two line ends with an
// empty line between. The last line needs no line end, and a final line end
// does not start another, empty line. Lines of the form the program writes are
// cut by the places of their TABs, all others by looking for each delimiter.
template <typename OnLine>
void forEachDataLine(std::string_view bytes, OnLine&& onLine)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // One record for every line, each line filling all of it: clearing a new
    // one for each line took about a sixth of the time spent cutting lines.
    DataLineFields fields;
    while (p < end) {
        const char* lineEnd = end - p >= 32 ? detail::writtenFormLine(p, end, fields) : nullptr;
        if (!lineEnd)
            lineEnd = detail::anyFormLine(p, end, fields);
        onLine(static_cast<const DataLineFields&>(fields));
        p = lineEnd;
        if (p < end) {
            const bool cr = *p == '\r';
            ++p; // the CR or LF
            if (cr && p < end && *p == '\n')
                ++p; // CR LF is one line end
        }
    }
}

} // namespace sanvelo
