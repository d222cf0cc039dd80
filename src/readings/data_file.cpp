#include "readings/data_file.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/numbers.h"
#include "platform/file_safety.h"
#include "readings/line_splitter.h"
#include "readings/text_encoding.h"

namespace sanvelo {

namespace {

// Reads from file's position to its end onto the end of `into`; false when a
// read fails. Sized by what the file says it holds, to the end whatever that
// was: the file may be growing.
bool readRest(QFile& file, QByteArray& into)
{
    const qint64 expected = std::max<qint64>(file.size() - file.pos(), 0) + into.size();
    for (;;) {
        const qsizetype have = into.size();
        const qsizetype chunk = static_cast<qsizetype>(std::max<qint64>(expected - have, 0)) + 4096;
        into.resize(have + chunk);
        const qint64 got = file.read(into.data() + have, chunk);
        if (got < 0)
            return false;
        into.resize(have + static_cast<qsizetype>(got));
        if (got == 0)
            return true;
    }
}

// The whole file into `buffer`, whose storage is reused from the last read (a
// diary of megabytes read many times a second is not allocated anew each
// time); false when it cannot be opened or read. A read that breaks off
// half-way counts as a failed open: a half-loaded list would be written back by
// the next save and cut the diary short. Unbuffered: the bytes go from the file
// straight into the array.
bool readWholeFileInto(const QString& path, QByteArray& buffer)
{
    QFile file;
    if (!OpenRegularFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    buffer.resize(0); // keeps the capacity
    return readRest(file, buffer);
}

std::optional<std::string_view> viewOf(const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return std::nullopt;
    return std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()));
}

// A number field taken to a whole 16-bit value; 0 when it has no number or the
// number does not fit.
// A field of exactly four bytes that are blanks and then digits, at least one
// (" 128", "  84", "   0", "1234"), as the writer's "@@@@" makes every
// value from 0 to 9999: read four bytes at once. False for anything else.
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
    const std::uint32_t atLeastZero = low7 + 0x50505050u;  // bit 7: (b & 0x7F) >= '0'
    const std::uint32_t aboveNine = low7 + 0x46464646u;    // bit 7: (b & 0x7F) > '9'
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

std::int16_t readOtherValue(std::string_view field);

// The three value fields of a line as the writer makes it, " 128" TAB "  84"
// TAB "  72", read at once: which bytes are blanks and which digits is found
// for all twelve in one go. False, and nothing read, unless all three are four
// bytes of blanks and then digits, at least one (the same fields
// readWrittenValue reads one by one), with sixteen bytes of the buffer there.
inline bool readWrittenValuesAt(const char* p, std::int16_t (&values)[3]);

inline bool readWrittenValues(const DataLineFields& f, const char* bufferEnd, std::int16_t (&values)[3])
{
    const char* p = f.field[1].data();
    if (f.field[1].size() != 4 || f.field[2].size() != 4 || f.field[3].size() != 4 || f.field[2].data() != p + 5 ||
        f.field[3].data() != p + 10 || bufferEnd - p < 16)
        return false;
    return readWrittenValuesAt(p, values);
}

// The same, for the twelve value bytes at p, p + 5 and p + 10 (sixteen bytes
// there to read).
inline bool readWrittenValuesAt(const char* p, std::int16_t (&values)[3])
{
#if defined(__SSE2__)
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
    (void)p;
    (void)values;
    return false;
#endif
}


// A number field taken to a whole 16-bit value; 0 when it has no number or the
// number does not fit.
inline std::int16_t readValue(std::string_view field)
{
    int written;
    if (readWrittenValue(field, written))
        return static_cast<std::int16_t>(written);
    return readOtherValue(field);
}

std::int16_t readOtherValue(std::string_view field)
{

    // Nearly every field is "@@@@": blanks, maybe a minus, and a few digits up
    // to its end. Those are read directly; anything else (blanks within or
    // after, a plus, a point, an exponent, letters, long runs of digits, an
    // empty field) goes through the full leading-number rule.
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
    return ToInt16(LeadingNumber(field)).value_or(0);
}

// The value that writing t as "yy/mm/dd hh:mm:ss" and reading it back gives:
// the year moves into the two-digit window 1969-2068, all else stays. Worked
// out directly so that a load formats no text per line.
DateTime throughTwoDigitYear(const DateTime& t)
{
    int year = t.year();
    int yy = ((year % 100) + 100) % 100;
    int windowed = yy >= 69 ? 1900 + yy : 2000 + yy;
    if (windowed == year)
        return t;
    // A 29 February lands on a leap year again (yy divisible by 4, and 00 is 2000).
    return DateTime::fromParts(windowed, t.month(), t.day(), t.hour(), t.minute(), t.second())
        .value_or(DateTime::zero());
}

// Field 1 as the lists hold it: read, then written "yy/mm/dd hh:mm:ss" and
// read back. Nearly every line of a diary has the form this program writes,
// "yy/mm/dd hh:mm" (or with ":ss"), whose year is already in the two-digit
// window: that form is read by position, and since the readings of one day
// share their date text, its day is worked out once. Anything else, an
// impossible date in that form included, goes to the full reader.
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
        if (auto t = ParseDateTime(field)) {
            out = throughTwoDigitYear(*t);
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
#if defined(__SSE2__)
        using namespace std::chrono;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i fromZero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
        const auto digits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero)));
        const auto separators = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(bytes, _mm_setr_epi8(0, 0, '/', 0, 0, '/', 0, 0, ' ', 0, 0, ':', 0, 0, 0, 0))));
        // Digits at 0-1, 3-4, 6-7, 9-10 and 12-13; "/", "/", " " and ":" between.
        constexpr unsigned kDigits = 0x36DB;
        constexpr unsigned kSeparators = 1u << 2 | 1u << 5 | 1u << 8 | 1u << 11;
        if ((digits & kDigits) != kDigits || (separators & kSeparators) != kSeparators)
            return false;
        auto two = [p](int i) { return static_cast<unsigned>((p[i] - '0') * 10 + (p[i + 1] - '0')); };
        const unsigned hour = two(9), minute = two(12);
        if (hour > 23 || minute > 59)
            return false;
        std::uint64_t date;
        std::memcpy(&date, p, sizeof date);
        if (!m_haveDay || date != m_dateBytes) {
            const unsigned yy = two(0);
            const year_month_day ymd{year{static_cast<int>(yy >= 69 ? 1900 + yy : 2000 + yy)}, month{two(3)},
                                     std::chrono::day{two(6)}};
            if (!ymd.ok())
                return false;
            remember(p, sys_days{ymd});
        }
        out = DateTime(m_dayStart + seconds{hour * 3600 + minute * 60});
        day = m_day;
        return true;
#else
        (void)p;
        (void)out;
        (void)day;
        return false;
#endif
    }

private:
    void remember(const char* dateText, std::chrono::sys_days day)
    {
        std::memcpy(&m_dateBytes, dateText, sizeof m_dateBytes);
        m_day = day;
        m_dayStart = day;
        m_haveDay = true;
    }

    bool readWrittenForm(std::string_view f, DateTime& out)
    {
        using namespace std::chrono;
        if (f.size() != 14 && f.size() != 17)
            return false;
        auto digit = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(f[i]) - '0'); };
        auto two = [&](std::size_t i) { return digit(i) * 10 + digit(i + 1); };
        auto twoDigits = [&](std::size_t i) { return digit(i) <= 9 && digit(i + 1) <= 9; };

        if (f[8] != ' ' || f[11] != ':' || !twoDigits(9) || !twoDigits(12))
            return false;
        unsigned second = 0;
        if (f.size() == 17) {
            if (f[14] != ':' || !twoDigits(15))
                return false;
            second = two(15);
        }
        if (two(9) > 23 || two(12) > 59 || second > 59)
            return false;

        if (!m_haveDay || std::memcmp(f.data(), &m_dateBytes, sizeof m_dateBytes) != 0) {
            if (f[2] != '/' || f[5] != '/' || !twoDigits(0) || !twoDigits(3) || !twoDigits(6))
                return false;
            const unsigned yy = two(0);
            const year_month_day ymd{year{static_cast<int>(yy >= 69 ? 1900 + yy : 2000 + yy)}, month{two(3)},
                                     day{two(6)}};
            if (!ymd.ok())
                return false;
            remember(f.data(), sys_days{ymd});
        }
        out = DateTime(m_dayStart + seconds{two(9) * 3600 + two(12) * 60 + second});
        return true;
    }

    bool m_haveDay = false;
    std::uint64_t m_dateBytes = 0; // "yy/mm/dd" of m_day, as it stands in the file
    std::chrono::sys_days m_day{};
    std::chrono::sys_seconds m_dayStart{}; // 00:00 of m_day
};

// The walk of the day marks: every change of calendar day from one counted
// reading to the next sets FirstOfDay on the later one and LastOfDay on the
// entry just before it in the list. The marks are only ever set: a load hands
// out fresh records.
class DayMarker {
public:
    explicit DayMarker(const DateTime& prev) : m_prevDay(dayOf(prev)) {}

    void visit(std::vector<Reading>& list, std::size_t i) { visit(list, i, dayOf(list[i].TakenAt)); }
    // `day` is the calendar day of list[i].TakenAt.
    void visit(std::vector<Reading>& list, std::size_t i, std::chrono::sys_days day)
    {
        Reading& r = list[i];
        if (day != m_prevDay) {
            r.FirstOfDay = true;
            if (i != 0)
                list[i - 1].LastOfDay = true;
            m_prevDay = day;
        }
    }

    static std::chrono::sys_days dayOf(const DateTime& t) { return std::chrono::floor<std::chrono::days>(t.value()); }

private:
    std::chrono::sys_days m_prevDay;
};

std::size_t markedCount(const std::vector<Reading>& list, int count)
{
    return std::min(list.size(), static_cast<std::size_t>(std::max(count, 0)));
}

enum class UnreadDate { LastReadable, ZeroDate };

// The file's bytes without a UTF-8 byte-order mark at its very start. Editors
// that save UTF-8 put one there, and it would stand before the first date and
// keep that reading from being read. Only the file's start is looked at: the
// same bytes anywhere else are part of a line.
std::string_view withoutByteOrderMark(std::string_view bytes)
{
    if (bytes.starts_with(kUtf8ByteOrderMark))
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
    return bytes;
}

// Fills `list` from the file's bytes, reusing the records (and their notes'
// storage) already there. Returns the number of readings; the list is cut to it.
// inTimeOrder: no reading is earlier than the one before it.
// onReading(i, day) sees every reading as soon as list[i] is filled, with the
// calendar day of its TakenAt.
template <typename OnReading>
int parseReadings(std::string_view bytes, std::vector<Reading>& list, UnreadDate unread, bool& inTimeOrder,
                  OnReading&& onReading)
{
    bytes = withoutByteOrderMark(bytes);
    std::size_t n = 0;
    inTimeOrder = true;
    // The last readable time, kept as written and read back; at the start of
    // every load it is the zero date, which comes back as 30 December 1999.
    DateTime lastReadable = throughTwoDigitYear(DateTime::zero());
    auto lastReadableDay = DayMarker::dayOf(lastReadable);
    const auto zeroDay = DayMarker::dayOf(DateTime::zero());
    TakenAtReader dates;
    const char* const bufferEnd = bytes.data() + bytes.size();
    forEachDataLine(bytes, [&](const DataLineFields& f) {
        if (f.field[0].empty())
            return; // an empty line, or one that starts with a TAB: no reading

        if (n == list.size())
            list.emplace_back();
        Reading& r = list[n++];
        r.FirstOfDay = false;
        r.LastOfDay = false;

        std::chrono::sys_days day;
        if ((f.written && dates.readWrittenStamp(f.written, r.TakenAt, day)) ||
            dates.read(f.field[0], r.TakenAt, day)) {
            lastReadable = r.TakenAt;
            lastReadableDay = day;
            r.UnreadField1.reset();
        } else {
            const bool last = unread == UnreadDate::LastReadable;
            r.TakenAt = last ? lastReadable : DateTime::zero();
            day = last ? lastReadableDay : zeroDay;
            r.UnreadField1.emplace(f.field[0]);
        }
        std::int16_t values[3];
        if (f.written ? readWrittenValuesAt(f.written + 15, values) : readWrittenValues(f, bufferEnd, values)) {
            r.High = values[0];
            r.Low = values[1];
            r.Pulse = values[2];
        } else {
            r.High = readValue(f.field[1]);
            r.Low = readValue(f.field[2]);
            r.Pulse = readValue(f.field[3]);
        }
        if (f.field[4].empty())
            r.Note.clear(); // the common case, and cheaper than an assign
        else
            r.Note.assign(f.field[4]);
        if (n > 1 && r.TakenAt < list[n - 2].TakenAt)
            inTimeOrder = false;
        onReading(n - 1, day);
    });
    list.resize(n);
    return static_cast<int>(n);
}

} // namespace

std::optional<std::string_view> LoadMemo::Read(const QString& path, bool& same)
{
    same = false;
    auto whole = [this] { return std::string_view(m_bytes.constData(), static_cast<std::size_t>(m_bytes.size())); };
    if (!m_valid) {
        if (!readWholeFileInto(path, m_bytes))
            return std::nullopt;
        return whole();
    }
    QFile file;
    if (!OpenRegularFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // The file is compared with the memo's bytes as it is read, a piece at a
    // time into a buffer that stays in the processor's cache: megabytes are
    // then read from memory once, not written out and read back for the
    // comparison. The buffer is no bigger than the memo's bytes need.
    const qsizetype piece = std::min<qsizetype>(128 * 1024, std::max<qsizetype>(m_bytes.size(), 4096));
    m_buffer.resize(piece);
    qsizetype at = 0;
    qint64 got = 0;
    for (;;) {
        got = file.read(m_buffer.data(), piece);
        if (got < 0)
            return std::nullopt;
        if (got == 0 && at == m_bytes.size()) {
            same = true;
            return whole();
        }
        if (got == 0 || got > m_bytes.size() - at ||
            std::memcmp(m_bytes.constData() + at, m_buffer.constData(), static_cast<std::size_t>(got)) != 0)
            break;
        at += static_cast<qsizetype>(got);
    }
    // Not the same: the part that matched, the piece in hand and the rest.
    m_valid = false;
    m_bytes.resize(at);
    m_bytes.append(m_buffer.constData(), static_cast<qsizetype>(got));
    if (!readRest(file, m_bytes))
        return std::nullopt;
    return whole();
}

QString DataFilePath(const QString& appDir) { return appDir + QLatin1String(kDataFileName); }

std::optional<QByteArray> ReadWholeFile(const QString& path)
{
    QByteArray bytes;
    if (!readWholeFileInto(path, bytes))
        return std::nullopt;
    return bytes;
}

bool LoadLongReadings(const QString& path, std::vector<Reading>& list, int& count, std::int16_t& rangeTop,
                      std::int16_t& rangeBottom, LoadMemo* memo)
{
    std::optional<QByteArray> plain;
    bool same = false;
    const auto bytes = memo ? memo->Read(path, same) : viewOf(plain = ReadWholeFile(path));
    if (!bytes) {
        rangeTop = 180;
        rangeBottom = 40;
        return false;
    }
    if (same && memo->m_count == static_cast<int>(list.size())) {
        // The day marks are the one thing drawing changes; a load clears them.
        if (memo->m_marksChanged) {
            for (Reading& r : list) {
                r.FirstOfDay = false;
                r.LastOfDay = false;
            }
            memo->m_marksChanged = false;
        }
        count = memo->m_count;
        rangeTop = memo->m_rangeTop;
        rangeBottom = memo->m_rangeBottom;
        return true;
    }

    bool inTimeOrder = false;
    ParseLongReadings(*bytes, list, count, rangeTop, rangeBottom, &inTimeOrder);
    if (memo) {
        memo->m_valid = true;
        memo->m_marksChanged = false;
        memo->m_inTimeOrder = inTimeOrder;
        memo->m_count = count;
        memo->m_rangeTop = rangeTop;
        memo->m_rangeBottom = rangeBottom;
    }
    return true;
}

void ParseLongReadings(std::string_view bytes, std::vector<Reading>& list, int& count, std::int16_t& rangeTop,
                       std::int16_t& rangeBottom, bool* inTimeOrderOut)
{
    // The highest High and the lowest non-zero Low, in int so that nothing
    // below can overflow.
    int top = 0;
    int bottom = 999;
    bool inTimeOrder = false;
    count = parseReadings(bytes, list, UnreadDate::LastReadable, inTimeOrder, [&](std::size_t i, std::chrono::sys_days) {
                              const Reading& r = list[i];
                              if (r.High > top)
                                  top = r.High;
                              if (r.Low != 0 && r.Low < bottom)
                                  bottom = r.Low;
                          });

    // Whole tens enclosing the values (floor towards minus infinity); a value
    // so near the 16-bit limit that its ten does not fit stays as it is.
    auto floorTen = [](int v) { return (v >= 0 ? v / 10 : -((-v + 9) / 10)) * 10; };
    int roundedTop = floorTen(top) + 10;
    int roundedBottom = floorTen(bottom);
    if (roundedTop <= 32767)
        top = roundedTop;
    if (roundedBottom >= -32768)
        bottom = roundedBottom;
    if (top < 180)
        top = 180;
    if (bottom > 40 || bottom == 0)
        bottom = 40;
    rangeTop = static_cast<std::int16_t>(top);
    rangeBottom = static_cast<std::int16_t>(bottom);
    if (inTimeOrderOut)
        *inTimeOrderOut = inTimeOrder;
}

bool LoadShortReadings(const QString& path, std::vector<Reading>& list, int& count, LoadMemo* memo)
{
    std::optional<QByteArray> plain;
    bool same = false;
    const auto bytes = memo ? memo->Read(path, same) : viewOf(plain = ReadWholeFile(path));
    if (!bytes)
        return false;
    if (same && memo->m_count == static_cast<int>(list.size())) {
        count = memo->m_count; // the marks were set by that load and nothing changes them
        return true;
    }
    bool inTimeOrder = false;
    ParseShortReadings(*bytes, list, count, &inTimeOrder);
    if (memo) {
        memo->m_valid = true;
        memo->m_inTimeOrder = inTimeOrder;
        memo->m_count = count;
    }
    return true;
}

void ParseShortReadings(std::string_view bytes, std::vector<Reading>& list, int& count, bool* inTimeOrderOut)
{
    // Marked as each reading is read, the very walk of MarkShortDays, so the
    // list is not gone through a second time.
    DayMarker marker(DateTime::zero());
    bool inTimeOrder = false;
    count = parseReadings(bytes, list, UnreadDate::ZeroDate, inTimeOrder,
                          [&](std::size_t i, std::chrono::sys_days day) { marker.visit(list, i, day); });
    if (inTimeOrderOut)
        *inTimeOrderOut = inTimeOrder;
}

void MarkLongDays(std::vector<Reading>& list, int count, const DateTime& longStart)
{
    const std::size_t n = markedCount(list, count);
    if (n == 0)
        return;
    // Reading 0 is the reference day, so the first counted reading starts a day
    // only when it lies on another day than reading 0.
    DayMarker marker(list[0].TakenAt);
    const auto firstDay = DayMarker::dayOf(longStart);
    for (std::size_t i = 0; i < n; ++i)
        if (DayMarker::dayOf(list[i].TakenAt) >= firstDay)
            marker.visit(list, i);
}

void MarkShortDays(std::vector<Reading>& list, int count)
{
    const std::size_t n = markedCount(list, count);
    DayMarker marker(DateTime::zero());
    for (std::size_t i = 0; i < n; ++i)
        marker.visit(list, i);
}

std::string WriteReadingLine(const Reading& r)
{
    std::string out = r.UnreadField1 ? *r.UnreadField1 : FormatDateTime(r.TakenAt, DatePattern::YyMmDdHhMm);
    out.reserve(out.size() + 3 * 7 + 1 + r.Note.size());
    for (std::int16_t v : {r.High, r.Low, r.Pulse}) {
        // "@@@@" of a whole number's plain text, without a string per value.
        char text[8];
        const auto end = std::to_chars(text, text + sizeof text, v).ptr;
        const auto length = static_cast<std::size_t>(end - text);
        out.push_back('\t');
        if (length < 4)
            out.append(4 - length, ' ');
        out.append(text, length);
    }
    out.push_back('\t');
    out.append(r.Note);
    return out;
}

} // namespace sanvelo
