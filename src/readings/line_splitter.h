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
};

namespace detail {

// Hands out the TABs and CRs of a buffer in order. The buffer is looked at
// sixteen bytes at a time, one bit per byte, so the bytes between two
// delimiters (a note, a run of digits) cost nothing each.
class DelimiterScanner {
public:
    DelimiterScanner(const char* begin, const char* end) : m_block(begin), m_end(end) { m_mask = maskAt(m_block); }

    // The next TAB or CR, or the end of the buffer when there is none left.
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

    // Bit i set when block[i] is a TAB or a CR; bytes past the end count as none.
    std::uint32_t maskAt(const char* block) const
    {
#if defined(__SSE2__)
        if (m_end - block >= kBlock) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
            const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
                                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
            return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
        }
#endif
        std::uint32_t mask = 0;
        const std::ptrdiff_t n = m_end - block < kBlock ? m_end - block : kBlock;
        for (std::ptrdiff_t i = 0; i < n; ++i)
            if (block[i] == '\t' || block[i] == '\r')
                mask |= 1u << i;
        return mask;
    }

    const char* m_block;
    const char* const m_end;
    std::uint32_t m_mask;
};

} // namespace detail

// Calls onLine(const DataLineFields&) for every line of the buffer, in order.
// A line ends at CR LF or at a CR alone; a LF on its own is an ordinary byte of
// the line. The last line needs no line end, and a final line end does not
// start another, empty line.
template <typename OnLine>
void forEachDataLine(std::string_view bytes, OnLine&& onLine)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    detail::DelimiterScanner delimiters(p, end);
    while (p < end) {
        DataLineFields fields;
        int n = 0;
        const char* fieldStart = p;
        const char* d;
        for (;;) {
            d = delimiters.next();
            if (n < 5)
                fields.field[n++] = std::string_view(fieldStart, static_cast<std::size_t>(d - fieldStart));
            if (d == end || *d == '\r')
                break;
            fieldStart = d + 1; // past the TAB
        }
        onLine(static_cast<const DataLineFields&>(fields));
        p = d;
        if (p < end) {
            ++p; // the CR
            if (p < end && *p == '\n')
                ++p;
        }
    }
}

} // namespace sanvelo
