#pragma once

// The loaders' fast paths through the diary format. Each gives the same
// result as the plain reader in readings/diary_format.h for every input; each
// only looks at the bytes in bigger pieces, or takes the form the program
// writes by position, and hands anything else to the plain reader. A diary of
// years is loaded on every redraw, so this is where the time goes.
//
//   cutting lines and fields   sixteen or thirty-two bytes at a time, and the
//                              written form by the places of its TABs
//   the values "@@@@"          four bytes at once, or all three fields of a
//                              written line in one go
//   the date "yy/mm/dd hh:mm"  by position, checked in one go, each day's
//                              date worked out once
//
// The SIMD (SSE2) code stands only here, each piece with a portable path
// beside it. SANVELO_NO_SIMD takes the portable paths on any processor: the
// tests are built that way as well, so those paths are held to the plain
// reader on x86 too.

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/calendar.h"
#include "readings/diary_format.h"

#if defined(__SSE2__) && !defined(SANVELO_NO_SIMD)
#define SANVELO_SSE2_PATHS 1
#include <emmintrin.h>
#endif

namespace sanvelo {

#if defined(SANVELO_SSE2_PATHS)
inline constexpr bool kSimdFastPaths = true;
#else
inline constexpr bool kSimdFastPaths = false;
#endif

// Fields 1-5 of one line as CutDiaryLines cuts them, views into the buffer.
struct DataLineFields {
    DiaryLineFields field;
    // The line's first byte when it has the form the writer makes (see
    // writtenFormLine), with 32 bytes of the buffer there; else null.
    const char* written = nullptr;
};

namespace detail {

// CR and LF each end a line (CR LF together end one, see forEachDataLine);
// a TAB or a line end ends a field.
constexpr bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
constexpr bool isDelimiter(char c) { return c == '\t' || isLineEnd(c); }

#if defined(SANVELO_SSE2_PATHS)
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
#if defined(SANVELO_SSE2_PATHS)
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
#if defined(SANVELO_SSE2_PATHS)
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
#if defined(SANVELO_SSE2_PATHS)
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

// How many LFs and how many CRs the bytes hold: a bound of the lines, counted
// before a load sizes its list. Sixteen bytes at a time, each byte's hits
// summed in a counter of its own for up to 255 blocks before they are added up.
struct LineEndCounts {
    std::size_t lf = 0;
    std::size_t cr = 0;
};
inline LineEndCounts lineEndCounts(std::string_view bytes)
{
    LineEndCounts n;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
#if defined(SANVELO_SSE2_PATHS)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    while (end - p >= 16) {
        __m128i lfs = zero, crs = zero;
        for (int i = 0; i < 255 && end - p >= 16; ++i, p += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            lfs = _mm_sub_epi8(lfs, _mm_cmpeq_epi8(b, lf));
            crs = _mm_sub_epi8(crs, _mm_cmpeq_epi8(b, cr));
        }
        const __m128i lfSum = _mm_sad_epu8(lfs, zero), crSum = _mm_sad_epu8(crs, zero);
        n.lf += static_cast<std::size_t>(_mm_extract_epi16(lfSum, 0) + _mm_extract_epi16(lfSum, 4));
        n.cr += static_cast<std::size_t>(_mm_extract_epi16(crSum, 0) + _mm_extract_epi16(crSum, 4));
    }
#endif
    for (; p < end; ++p) {
        n.lf += *p == '\n';
        n.cr += *p == '\r';
    }
    return n;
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

// Calls onLine(const DataLineFields&) for every line of the buffer, in order,
// with the fields CutDiaryLines gives, as views into the buffer. Lines of the
// form the program writes are cut by the places of their TABs, all others by
// looking for each delimiter.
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

// ---- The values ----------------------------------------------------------

namespace detail {

// A field of exactly four bytes that are blanks and then digits, at least one
// (" 128", "  84", "   0", "1234"), as the writer's "@@@@" makes every value
// from 0 to 9999: read four bytes at once. False for anything else.
inline bool readWrittenValue(std::string_view field, int& value)
{
    if (field.size() != 4)
        return false;
    std::uint32_t w;
    std::memcpy(&w, field.data(), 4);
    // Bit 7 of each byte: is it a blank, is it a digit. Seven-bit sums, so no
    // byte carries into the next.
    const std::uint32_t low7 = w & 0x7F7F7F7Fu;
    const std::uint32_t notBlank = ((((w ^ 0x20202020u) & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | (w ^ 0x20202020u)) & 0x80808080u;
    const std::uint32_t atLeastZero = low7 + 0x50505050u; // bit 7: (b & 0x7F) >= '0'
    const std::uint32_t aboveNine = low7 + 0x46464646u;   // bit 7: (b & 0x7F) > '9'
    const std::uint32_t digits = atLeastZero & ~aboveNine & ~w & 0x80808080u;
    const std::uint32_t blanks = ~notBlank & 0x80808080u;
    if ((digits | blanks) != 0x80808080u || digits == 0)
        return false;
    // The first byte is the lowest: every blank must come before the first digit.
    if ((blanks >> std::countr_zero(digits)) != 0)
        return false;
    // Blanks count as leading zeros; two digits at a time, then both pairs.
    std::uint32_t x = w & 0x0F0F0F0Fu;
    x = (x * 10 + (x >> 8)) & 0x00FF00FFu;
    value = static_cast<int>((x & 0xFF) * 100 + (x >> 16));
    return true;
}

// The three value fields of a line as the writer makes it, " 128" TAB "  84"
// TAB "  72", for the twelve value bytes at p, p + 5 and p + 10 (sixteen bytes
// of the buffer there): which bytes are blanks and which digits is found for
// all twelve in one go. False, and nothing read, unless all three are fields
// readWrittenValue reads.
inline bool readWrittenValuesAt(const char* p, std::int16_t (&values)[3])
{
#if defined(SANVELO_SSE2_PATHS)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i fromZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const auto digits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero)));
    const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    // Every byte of the three fields a blank or a digit, and in each field
    // the digits a run to its end (its digit bits 1000, 1100, 1110 or 1111,
    // the first byte lowest): then the blanks come first and there is a digit.
    constexpr unsigned kFieldBytes = 0xFu | 0xFu << 5 | 0xFu << 10;
    constexpr unsigned kDigitRuns = 1u << 0x8 | 1u << 0xC | 1u << 0xE | 1u << 0xF;
    if (((digits | blanks) & kFieldBytes) != kFieldBytes ||
        ((kDigitRuns >> (digits & 0xFu)) & (kDigitRuns >> ((digits >> 5) & 0xFu)) &
         (kDigitRuns >> ((digits >> 10) & 0xFu)) & 1u) == 0)
        return false;
    // Blanks count as leading zeros; two digits at a time, then both pairs.
    // Each field's four bytes are taken from the register, not through memory.
    const __m128i low = _mm_and_si128(bytes, _mm_set1_epi8(0x0F));
    auto value = [](std::uint32_t x) {
        x = (x * 10 + (x >> 8)) & 0x00FF00FFu;
        return static_cast<std::int16_t>((x & 0xFF) * 100 + (x >> 16));
    };
    values[0] = value(static_cast<std::uint32_t>(_mm_cvtsi128_si32(low)));
    values[1] = value(static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(low, 5))));
    values[2] = value(static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(low, 10))));
    return true;
#else
    int v[3];
    if (!readWrittenValue(std::string_view(p, 4), v[0]) || !readWrittenValue(std::string_view(p + 5, 4), v[1]) ||
        !readWrittenValue(std::string_view(p + 10, 4), v[2]))
        return false;
    for (int i = 0; i < 3; ++i)
        values[i] = static_cast<std::int16_t>(v[i]);
    return true;
#endif
}

// The same for the fields of any line: false unless they are three written
// values side by side with sixteen bytes of the buffer there.
inline bool readWrittenValues(const DataLineFields& f, const char* bufferEnd, std::int16_t (&values)[3])
{
    const char* p = f.field[1].data();
    if (f.field[1].size() != 4 || f.field[2].size() != 4 || f.field[3].size() != 4 || f.field[2].data() != p + 5 ||
        f.field[3].data() != p + 10 || bufferEnd - p < 16)
        return false;
    return readWrittenValuesAt(p, values);
}

} // namespace detail

// A value field, as ReadValue reads it. Nearly every field is "@@@@", or
// typed as blanks, maybe a minus, and a few digits up to its end: those are
// read directly. Anything else (blanks within or after, a plus, a point, an
// exponent, letters, long runs of digits, an empty field) goes to the plain
// reader.
inline std::int16_t readValueFast(std::string_view field)
{
    int written;
    if (detail::readWrittenValue(field, written))
        return static_cast<std::int16_t>(written);
    const std::size_t size = field.size();
    std::size_t i = 0;
    while (i < size && field[i] == ' ')
        ++i;
    const bool negative = i < size && field[i] == '-';
    if (negative)
        ++i;
    const std::size_t first = i;
    int value = 0;
    while (i < size && i - first < 9 && static_cast<unsigned char>(field[i] - '0') <= 9) {
        value = value * 10 + (field[i] - '0');
        ++i;
    }
    if (i == size && i > first) {
        if (negative)
            value = -value;
        return value < -32768 || value > 32767 ? 0 : static_cast<std::int16_t>(value);
    }
    return ReadValue(field);
}

// ---- The date and time ---------------------------------------------------

// Field 1 as ReadTakenAt reads it. Nearly every line of a diary has the form
// this program writes, "yy/mm/dd hh:mm" (or with ":ss"), whose year is already
// in the two-digit window: that form is read by position, and since the
// readings of one day share their date text, its day is worked out once.
// Anything else, an impossible date in that form included, goes to the plain
// reader.
class TakenAtReader {
public:
    // False when the field does not read; `out` and `day` are then left
    // alone. `day` is the calendar day of `out`, known here without working it
    // out from the seconds again. (A flag and out-parameters: this runs once a
    // line, and an optional's return costs a stall here.)
    bool read(std::string_view field, DateTime& out, std::chrono::sys_days& day)
    {
        if (readWrittenForm(field, out)) {
            day = m_day;
            return true;
        }
        if (auto t = ReadTakenAt(field)) {
            out = *t;
            day = std::chrono::floor<std::chrono::days>(out.value());
            return true;
        }
        return false;
    }

    // Field 1 of a line in the written form, "yy/mm/dd hh:mm" at p (sixteen
    // bytes there to read), checked in one go: the same as read() gives for
    // it, or false and nothing read when it is not a valid date and time.
    bool readWrittenStamp(const char* p, DateTime& out, std::chrono::sys_days& day)
    {
#if defined(SANVELO_SSE2_PATHS)
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i fromZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
        const auto digits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero)));
        const auto separators = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(bytes, _mm_setr_epi8(0, 0, '/', 0, 0, '/', 0, 0, ' ', 0, 0, ':', 0, 0, 0, 0))));
        // Digits at 0-1, 3-4, 6-7, 9-10 and 12-13; "/", "/", " " and ":" between.
        constexpr unsigned kDigits = 0x36DB;
        constexpr unsigned kSeparators = 1u << 2 | 1u << 5 | 1u << 8 | 1u << 11;
        if ((digits & kDigits) != kDigits || (separators & kSeparators) != kSeparators ||
            !fromCheckedForm(p, 0, out))
            return false;
#else
        if (!readWrittenForm(std::string_view(p, 14), out))
            return false;
#endif
        day = m_day;
        return true;
    }

private:
    static unsigned digit(const char* p, int i) { return static_cast<unsigned>(static_cast<unsigned char>(p[i]) - '0'); }
    static unsigned two(const char* p, int i) { return digit(p, i) * 10 + digit(p, i + 1); }
    static bool twoDigits(const char* p, int i) { return digit(p, i) <= 9 && digit(p, i + 1) <= 9; }

    bool sameDayAsLast(const char* dateText) const
    {
        return m_haveDay && std::memcmp(dateText, &m_dateBytes, sizeof m_dateBytes) == 0;
    }

    // "yy/mm/dd hh:mm" at p whose time digits, and whose date's too unless it
    // is the date of the last stamp read, are known to be digits with their
    // separators between; `second` read from ":ss" where there was one.
    bool fromCheckedForm(const char* p, unsigned second, DateTime& out)
    {
        using namespace std::chrono;
        const unsigned hour = two(p, 9), minute = two(p, 12);
        if (hour > 23 || minute > 59 || second > 59)
            return false;
        if (!sameDayAsLast(p)) {
            const year_month_day ymd{year{WindowedYear(static_cast<int>(two(p, 0)))}, month{two(p, 3)},
                                     std::chrono::day{two(p, 6)}};
            if (!ymd.ok())
                return false;
            std::memcpy(&m_dateBytes, p, sizeof m_dateBytes);
            m_day = sys_days{ymd};
            m_dayStart = m_day;
            m_haveDay = true;
        }
        out = DateTime(m_dayStart + seconds{hour * 3600 + minute * 60 + second});
        return true;
    }

    bool readWrittenForm(std::string_view f, DateTime& out)
    {
        if (f.size() != 14 && f.size() != 17)
            return false;
        const char* p = f.data();
        if (p[8] != ' ' || p[11] != ':' || !twoDigits(p, 9) || !twoDigits(p, 12))
            return false;
        unsigned second = 0;
        if (f.size() == 17) {
            if (p[14] != ':' || !twoDigits(p, 15))
                return false;
            second = two(p, 15);
        }
        if (!sameDayAsLast(p) && (p[2] != '/' || p[5] != '/' || !twoDigits(p, 0) || !twoDigits(p, 3) || !twoDigits(p, 6)))
            return false;
        return fromCheckedForm(p, second, out);
    }

    bool m_haveDay = false;
    std::uint64_t m_dateBytes = 0; // "yy/mm/dd" of m_day, as it stands in the file
    std::chrono::sys_days m_day{};
    std::chrono::sys_seconds m_dayStart{}; // 00:00 of m_day
};

} // namespace sanvelo
