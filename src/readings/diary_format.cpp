/*
 * Reads a diary's bytes into readings and writes one reading back as one line. ReadDiary drops a
 * leading byte-order mark and cuts every line into five fields with CutDiaryLines. It skips lines
 * whose first field is empty and turns each other line into a Reading through ReadDiaryLine,
 * giving lines whose date does not read the time of the last line that did. Writing goes the other
 * way: WrittenLineBound sizes a buffer, WriteReadingLineAt fills it, and WriteReadingLine trims
 * the string to what was written.
 */
#include "readings/diary_format.h"

#include <charconv>
#include <chrono>
#include <cstring>

#include "common/numbers.h"
#include "readings/text_encoding.h"

namespace sanvelo {

std::string_view WithoutByteOrderMark(std::string_view bytes)
{
    if (bytes.starts_with(kUtf8ByteOrderMark))
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
    return bytes;
}

std::vector<DiaryLineFields> CutDiaryLines(std::string_view bytes)
{
    std::vector<DiaryLineFields> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Either byte ends the line, and a CR directly followed by LF is taken as one end below.
        // So "a\r\nb", "a\rb" and "a\nb" each give the lines "a" and "b", while "a\n\rb" gives
        // "a", an empty line and "b".
        const std::size_t lineEnd = bytes.find_first_of("\r\n", pos);
        const std::size_t end = lineEnd == std::string_view::npos ? bytes.size() : lineEnd;
        const std::string_view line = bytes.substr(pos, end - pos);
        DiaryLineFields fields{};
        std::size_t start = 0;
        // Each field runs to the next TAB. The first field with no TAB after it takes the rest of
        // the line and the loop stops, leaving later fields empty: "t\t1\t2" gives "t", "1", "2",
        // "", "". The fifth field also stops at a TAB, so text after a sixth TAB is dropped.
        for (std::string_view& field : fields) {
            const std::size_t tab = line.find('\t', start);
            field = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        lines.push_back(fields);
        pos = end;
        // When the bytes end right after a line end, pos reaches the size and the loop stops, so a
        // final line end adds no empty line.
        if (pos < bytes.size()) {
            ++pos; // the CR or LF
            if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n')
                ++pos; // CR LF is one line end
        }
    }
    return lines;
}

std::optional<DateTime> ReadTakenAt(std::string_view field)
{
    if (auto t = ParseDateTime(field))
        return ThroughTwoDigitYear(*t);
    return std::nullopt;
}

std::int16_t ReadValue(std::string_view field) { return ToInt16(LeadingNumber(field)).value_or(0); }

DateTime LastReadableAtStart() { return ThroughTwoDigitYear(DateTime::zero()); }

Reading ReadDiaryLine(const DiaryLineFields& f, const DateTime& whenUnread)
{
    Reading r;
    if (auto t = ReadTakenAt(f[0])) {
        r.TakenAt = *t;
    } else {
        r.TakenAt = whenUnread;
        // The unread text is copied, so the reading does not point into the diary's bytes.
        r.UnreadField1.emplace(f[0]);
    }
    r.High = ReadValue(f[1]);
    r.Low = ReadValue(f[2]);
    r.Pulse = ReadValue(f[3]);
    r.Note.assign(f[4]);
    return r;
}

std::vector<Reading> ReadDiary(std::string_view bytes, UnreadDate unread)
{
    std::vector<Reading> readings;
    DateTime lastReadable = LastReadableAtStart();
    for (const DiaryLineFields& f : CutDiaryLines(WithoutByteOrderMark(bytes))) {
        // Empty lines and lines starting with a TAB hold no reading and leave lastReadable as it
        // was.
        if (f[0].empty())
            continue;
        // With ZeroDate an unread line takes DateTime::zero() itself, not its two-digit-year form.
        readings.push_back(ReadDiaryLine(f, unread == UnreadDate::LastReadable ? lastReadable : DateTime::zero()));
        // Only a line whose date read moves lastReadable, so two unread lines in a row both take
        // the time of the last readable line before them.
        if (!readings.back().UnreadField1)
            lastReadable = readings.back().TakenAt;
    }
    return readings;
}

namespace {

char* put(char* at, std::string_view text)
{
    // memcpy is skipped for an empty view, whose data pointer may be null.
    if (!text.empty())
        std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char* two(char* at, int v)
{
    // Only the last two decimal digits of v are written; 7 gives "07".
    at[0] = static_cast<char>('0' + (v / 10) % 10);
    at[1] = static_cast<char>('0' + v % 10);
    return at + 2;
}

// "yy/mm/dd hh:mm" from one calendar conversion.
char* putTakenAt(char* at, const DateTime& t)
{
    using namespace std::chrono;
    // floor rather than truncation keeps a time before the epoch on its own calendar day, so
    // minutesOfDay stays within 0 to 1439.
    const auto day = floor<days>(t.value());
    const year_month_day ymd{day};
    const auto minutesOfDay = duration_cast<minutes>(t.value() - day).count();
    at = two(at, TwoDigitYear(static_cast<int>(ymd.year())));
    *at++ = '/';
    at = two(at, static_cast<int>(static_cast<unsigned>(ymd.month())));
    *at++ = '/';
    at = two(at, static_cast<int>(static_cast<unsigned>(ymd.day())));
    *at++ = ' ';
    at = two(at, static_cast<int>(minutesOfDay / 60));
    *at++ = ':';
    return two(at, static_cast<int>(minutesOfDay % 60));
}

// "@@@@": the value's decimal text right-aligned in four characters; a longer
// one ("-1000", "12345", "-32768") is written whole.
char* putValue(char* at, std::int16_t v)
{
    char text[8];
    const char* end = std::to_chars(text, text + sizeof text, static_cast<int>(v)).ptr; // an int16 always fits
    const auto length = static_cast<std::size_t>(end - text);
    // Spaces are added only below four characters: 80 gives "  80", -5 gives "  -5", and 12345 is
    // written whole with none.
    for (std::size_t i = length; i < 4; ++i)
        *at++ = ' ';
    return put(at, std::string_view(text, length));
}

} // namespace

std::size_t WrittenLineBound(const Reading& r)
{
    // 14 is the width of "yy/mm/dd hh:mm". Each value adds a TAB and at most six characters
    // ("-32768"), and the final 1 is the TAB before the note. A 2-byte note gives 14 + 21 + 1 + 2
    // = 38.
    const std::size_t field1 = r.UnreadField1 ? r.UnreadField1->size() : 14;
    return field1 + 3 * (1 + 6) + 1 + r.Note.size();
}

char* WriteReadingLineAt(const Reading& r, char* at)
{
    at = r.UnreadField1 ? put(at, *r.UnreadField1) : putTakenAt(at, r.TakenAt);
    for (std::int16_t v : {r.High, r.Low, r.Pulse}) {
        *at++ = '\t';
        at = putValue(at, v);
    }
    *at++ = '\t';
    return put(at, r.Note);
}

std::string WriteReadingLine(const Reading& r)
{
    // The string starts at the bound and is cut back to what was written. Values 120, 80 and 65
    // with note "ok" give 14 + 3 × 5 + 1 + 2 = 32 bytes.
    std::string line(WrittenLineBound(r), '\0');
    line.resize(static_cast<std::size_t>(WriteReadingLineAt(r, line.data()) - line.data()));
    return line;
}

} // namespace sanvelo
