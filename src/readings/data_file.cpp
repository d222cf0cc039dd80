#include "readings/data_file.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/numbers.h"

namespace sanvelo {

namespace {

// The whole file as bytes, or nothing when it cannot be opened or read. A read
// that breaks off half-way counts as a failed open: a half-loaded list would be
// written back by the next save and cut the diary short.
std::optional<QByteArray> readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Fields 1-5 of one line. Field 5 ends at the next TAB, so anything after a
// fifth TAB is dropped.
struct LineFields {
    std::string_view field[5];
};

LineFields splitFields(std::string_view line)
{
    LineFields out;
    std::size_t pos = 0;
    for (int i = 0; i < 5 && pos <= line.size(); ++i) {
        std::size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) {
            out.field[i] = line.substr(pos);
            break;
        }
        out.field[i] = line.substr(pos, tab - pos);
        pos = tab + 1;
    }
    return out;
}

// Calls onLine for every line of the buffer. A line ends at CR LF or at a CR
// alone; a LF on its own is an ordinary byte of the line. The last line needs
// no line end, and a final line end does not start another (empty) line.
template <typename OnLine>
void forEachLine(std::string_view bytes, OnLine&& onLine)
{
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
        if (!cr) {
            onLine(std::string_view(p, static_cast<std::size_t>(end - p)));
            return;
        }
        onLine(std::string_view(p, static_cast<std::size_t>(cr - p)));
        p = cr + 1;
        if (p < end && *p == '\n')
            ++p;
    }
}

// A number field taken to a whole 16-bit value; 0 when it has no number or the
// number does not fit.
std::int16_t readValue(std::string_view field)
{
    // Nearly every field is blanks, maybe a sign, and a few digits: read those
    // directly. Anything else (a point, an exponent, letters, long runs of
    // digits) goes through the full leading-number rule.
    int value = 0;
    int digits = 0;
    bool negative = false;
    bool simple = true;
    for (char c : field) {
        if (c >= '0' && c <= '9') {
            if (++digits > 9) {
                simple = false;
                break;
            }
            value = value * 10 + (c - '0');
        } else if (c == ' ' || c == '\t') {
            continue;
        } else if ((c == '-' || c == '+') && digits == 0 && !negative) {
            negative = c == '-';
            if (!negative) {
                simple = false; // "+-" and such: let the full rule decide
                break;
            }
        } else {
            simple = false;
            break;
        }
    }
    if (simple) {
        if (negative)
            value = -value;
        if (value < -32768 || value > 32767)
            return 0;
        return static_cast<std::int16_t>(value);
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

enum class UnreadDate { LastReadable, ZeroDate };

// Fills `list` from the file's bytes, reusing the records (and their notes'
// storage) already there. Returns the number of readings; the list is cut to it.
// onReading sees every reading as it is appended.
template <typename OnReading>
int parseReadings(std::string_view bytes, std::vector<Reading>& list, UnreadDate unread, OnReading&& onReading)
{
    std::size_t n = 0;
    DateTime lastReadable; // the zero date at the start of every load
    forEachLine(bytes, [&](std::string_view line) {
        LineFields f = splitFields(line);
        if (f.field[0].empty())
            return; // an empty line, or one that starts with a TAB: no reading

        if (n == list.size())
            list.emplace_back();
        Reading& r = list[n++];
        r.FirstOfDay = false;
        r.LastOfDay = false;

        if (auto taken = ParseDateTime(f.field[0])) {
            lastReadable = *taken;
            r.TakenAt = throughTwoDigitYear(*taken);
            r.UnreadField1.reset();
        } else {
            r.TakenAt = unread == UnreadDate::LastReadable ? throughTwoDigitYear(lastReadable) : DateTime::zero();
            r.UnreadField1.emplace(f.field[0]);
        }
        r.High = readValue(f.field[1]);
        r.Low = readValue(f.field[2]);
        r.Pulse = readValue(f.field[3]);
        r.Note.assign(f.field[4]);
        onReading(r);
    });
    list.resize(n);
    return static_cast<int>(n);
}

} // namespace

QString DataFilePath(const QString& appDir) { return appDir + QLatin1String(kDataFileName); }

bool LoadLongReadings(const QString& path, std::vector<Reading>& list, int& count, std::int16_t& rangeTop,
                      std::int16_t& rangeBottom)
{
    auto bytes = readWholeFile(path);
    if (!bytes) {
        rangeTop = 180;
        rangeBottom = 40;
        return false;
    }

    // The highest High and the lowest non-zero Low, in int so that nothing
    // below can overflow.
    int top = 0;
    int bottom = 999;
    count = parseReadings(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())), list,
                          UnreadDate::LastReadable, [&](const Reading& r) {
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
    return true;
}

bool LoadShortReadings(const QString& path, std::vector<Reading>& list, int& count)
{
    auto bytes = readWholeFile(path);
    if (!bytes)
        return false;
    count = parseReadings(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())), list,
                          UnreadDate::ZeroDate, [](const Reading&) {});
    MarkShortDays(list, count);
    return true;
}

namespace {

// Marks every change of calendar day between one counted reading and the next.
// The marks are only ever set: a load hands out fresh records.
template <typename Counted>
void markDays(std::vector<Reading>& list, int count, DateTime prev, Counted&& counted)
{
    const std::size_t n = std::min(list.size(), static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t i = 0; i < n; ++i) {
        Reading& r = list[i];
        if (!counted(r))
            continue;
        if (DayDiff(prev, r.TakenAt) != 0) {
            r.FirstOfDay = true;
            if (i != 0)
                list[i - 1].LastOfDay = true;
            prev = r.TakenAt;
        }
    }
}

} // namespace

void MarkLongDays(std::vector<Reading>& list, int count, const DateTime& longStart)
{
    if (count <= 0 || list.empty())
        return;
    // Reading 0 is the reference day, so the first counted reading starts a day
    // only when it lies on another day than reading 0.
    markDays(list, count, list[0].TakenAt,
             [&](const Reading& r) { return DayDiff(longStart, r.TakenAt) >= 0; });
}

void MarkShortDays(std::vector<Reading>& list, int count)
{
    markDays(list, count, DateTime::zero(), [](const Reading&) { return true; });
}

std::string WriteReadingLine(const Reading& r)
{
    std::string out = r.UnreadField1 ? *r.UnreadField1 : FormatDateTime(r.TakenAt, DatePattern::YyMmDdHhMm);
    out.reserve(out.size() + 16 + r.Note.size());
    for (std::int16_t v : {r.High, r.Low, r.Pulse}) {
        out.push_back('\t');
        out.append(RightAlign(NumberText(v), 4));
    }
    out.push_back('\t');
    out.append(r.Note);
    return out;
}

} // namespace sanvelo
