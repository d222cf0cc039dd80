#include "exchange/own_csv_fast.h"

#include <QBuffer>

#include <cstring>

#include "exchange/csv_records.h"
#include "exchange/readers.h"
#include "exchange/text_source.h"

namespace sanvelo::exchange {

namespace {

constexpr qint64 kChunk = 1024 * 1024;
constexpr std::string_view kHeader = "date,time,systolic,diastolic,pulse,note";

bool digit(char c) { return c >= '0' && c <= '9'; }

// Whether any of the bytes is a or b (a plain loop: find_first_of looks each
// byte up in the set with a call of its own).
bool holdsEither(std::string_view t, char a, char b)
{
    for (const char c : t)
        if (c == a || c == b)
            return true;
    return false;
}

bool holdsDigit(std::string_view t)
{
    for (const char c : t)
        if (digit(c))
            return true;
    return false;
}

// 1-3 digits as a number; -1 when the text is anything else.
int smallNumber(std::string_view t)
{
    if (t.empty() || t.size() > 3)
        return -1;
    int v = 0;
    for (const char c : t) {
        if (!digit(c))
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

int two(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// A note the general reader would keep byte for byte: valid UTF-8 without
// control characters (C0, DEL, C1), which it drops or turns into blanks.
bool cleanNote(std::string_view note)
{
    for (std::size_t i = 0; i < note.size(); ++i) {
        const auto c = static_cast<unsigned char>(note[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c == 0xC2 && i + 1 < note.size() && static_cast<unsigned char>(note[i + 1]) < 0xA0)
            return false;
    }
    return IsValidUtf8(note);
}

struct Row {
    DateTime at;
    int high, low, pulse;
    std::string_view note; // still quoted when `quoted`
    bool quoted;
};

// The row when it is in the form our export writes; nothing otherwise.
std::optional<Row> fastRow(std::string_view r)
{
    std::string_view f[5];
    std::size_t pos = 0;
    for (int i = 0; i < 5; ++i) {
        const std::size_t comma = r.find(',', pos);
        if (comma == std::string_view::npos)
            return std::nullopt;
        f[i] = r.substr(pos, comma - pos);
        if (f[i].find('"') != std::string_view::npos)
            return std::nullopt;
        pos = comma + 1;
    }
    Row row;
    row.note = r.substr(pos);
    row.quoted = false;
    if (!row.note.empty() && row.note.front() == '"') {
        if (row.note.size() < 2 || row.note.back() != '"')
            return std::nullopt;
        const std::string_view inner = row.note.substr(1, row.note.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '"') {
                if (i + 1 >= inner.size() || inner[i + 1] != '"')
                    return std::nullopt;
                ++i;
            }
        }
        row.note = inner;
        row.quoted = true;
    } else if (holdsEither(row.note, ',', '"')) {
        return std::nullopt;
    }
    const std::string_view d = f[0], t = f[1];
    if (d.size() != 10 || d[4] != '-' || d[7] != '-' || t.size() != 5 || t[2] != ':')
        return std::nullopt;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!digit(d[i]))
            return std::nullopt;
    for (const int i : {0, 1, 3, 4})
        if (!digit(t[i]))
            return std::nullopt;
    const auto at = DateTime::fromParts(two(d.data()) * 100 + two(d.data() + 2), two(d.data() + 5), two(d.data() + 8),
                                        two(t.data()), two(t.data() + 3));
    if (!at)
        return std::nullopt;
    row.at = *at;
    row.high = smallNumber(f[2]);
    row.low = smallNumber(f[3]);
    row.pulse = f[4].empty() ? 0 : smallNumber(f[4]);
    if (row.high < 0 || row.low < 0 || row.pulse < 0)
        return std::nullopt;
    return row;
}

} // namespace

QStringList GeneralCells(std::string_view record)
{
    QByteArray bytes(record.data(), static_cast<qsizetype>(record.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const Progress none;
    TextSource source(buffer, TextEncoding::Utf8, none, bytes.size(), 0, false);
    CsvRecords records(source, u',');
    CsvRecord r;
    return records.Next(r) ? r.cells : QStringList{QString()};
}

bool ReadOwnCsvFast(QIODevice& device, const Progress& progress, ReadingCollector& collector,
                    ImportPreview& preview, const GeneralRow& general, bool& cancelled, bool& failed)
{
    const QByteArray head = device.peek(64);
    std::string_view h(head.constData(), static_cast<std::size_t>(head.size()));
    std::size_t skip = h.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    h.remove_prefix(skip);
    if (!h.starts_with(kHeader) || h.size() == kHeader.size() || (h[kHeader.size()] != '\r' && h[kHeader.size()] != '\n'))
        return false;

    const std::int64_t total = device.size();
    std::int64_t done = 0;
    std::string buf;
    std::size_t pos = 0; // the start of the record not yet taken
    bool eof = false;
    auto fill = [&]() {
        buf.erase(0, pos);
        pos = 0;
        const std::size_t old = buf.size();
        buf.resize(old + static_cast<std::size_t>(kChunk));
        const qint64 got = device.read(buf.data() + old, kChunk);
        buf.resize(old + static_cast<std::size_t>(std::max<qint64>(got, 0)));
        if (got < 0)
            failed = true;
        if (got <= 0) {
            eof = true;
            return;
        }
        done += got;
        if (progress && !progress(done, std::max(total, done)))
            cancelled = true;
    };

    preview.columns = {"date", "time", "systolic", "diastolic", "pulse", "note"};
    // A row of our export is some 30 bytes.
    collector.Reserve(static_cast<std::size_t>(std::min<std::int64_t>(total / 24, 10'000'000)));
    std::int64_t line = 1;
    bool header = true;
    pos = skip;
    fill();
    std::string note;
    while (!cancelled && !failed) {
        // Where the record ends, cut as the general reader cuts: a quote
        // opens only at a field's start, "" inside quotes is a quote, and
        // line ends inside quotes belong to the field.
        std::size_t i = pos;
        bool quoted = false;
        std::size_t fieldLength = 0;
        std::int64_t lines = 0; // line ends inside the record
        std::size_t end = std::string::npos;
        // Most records hold no quote and no CR but the one before their LF:
        // found with one search, the same end the walk below would find.
        if (const void* lf = std::memchr(buf.data() + pos, '\n', buf.size() - pos)) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - buf.data());
            const std::size_t crAt = at > pos && buf[at - 1] == '\r' ? at - 1 : at;
            const std::string_view span(buf.data() + pos, crAt - pos);
            if (!holdsEither(span, '"', '\r'))
                end = crAt;
        }
        for (; end == std::string::npos;) {
            if (i >= buf.size() || (i + 1 >= buf.size() && (buf[i] == '"' || buf[i] == '\r') && !eof)) {
                if (eof)
                    break;
                const std::size_t offset = i - pos;
                fill();
                i = pos + offset;
                if (cancelled || failed)
                    break;
                continue;
            }
            const char c = buf[i];
            if (quoted) {
                if (c == '"') {
                    if (i + 1 < buf.size() && buf[i + 1] == '"') {
                        ++fieldLength;
                        i += 2;
                    } else {
                        quoted = false;
                        ++i;
                    }
                    continue;
                }
                if (c == '\r' || c == '\n') {
                    ++lines;
                    i += (c == '\r' && i + 1 < buf.size() && buf[i + 1] == '\n') ? 2 : 1;
                    ++fieldLength;
                    continue;
                }
                ++fieldLength;
                ++i;
                continue;
            }
            if (c == '\r' || c == '\n') {
                end = i;
                break;
            }
            if (c == ',')
                fieldLength = 0;
            else if (c == '"' && fieldLength == 0)
                quoted = true;
            else
                ++fieldLength;
            ++i;
        }
        if (cancelled || failed)
            break;
        const std::size_t stop = end == std::string::npos ? buf.size() : end;
        if (stop == pos && end == std::string::npos)
            break; // nothing left
        const std::string_view record(buf.data() + pos, stop - pos);
        const std::int64_t recordLine = line;
        line += lines;
        std::size_t next = stop;
        if (end != std::string::npos) {
            ++line;
            next = end + ((buf[end] == '\r' && end + 1 < buf.size() && buf[end + 1] == '\n') ? 2 : 1);
        }
        if (header) {
            header = false;
        } else {
            const bool anyDigit = holdsDigit(record);
            const bool sample = preview.sampleRows.size() < static_cast<std::size_t>(kSampleRows);
            std::optional<Row> row = anyDigit && !sample ? fastRow(record) : std::nullopt;
            if (row && row->quoted) {
                note.clear();
                for (std::size_t k = 0; k < row->note.size(); ++k) {
                    note.push_back(row->note[k]);
                    if (row->note[k] == '"')
                        ++k;
                }
            }
            const std::string_view noteBytes = row && row->quoted ? std::string_view(note) : row ? row->note : std::string_view();
            // A note the general reader would cut at its longest field goes there.
            if (row && noteBytes.size() < static_cast<std::size_t>(CsvRecords::kMaxField) && cleanNote(noteBytes)) {
                collector.AddWithDiaryNote(recordLine, row->at, row->high, row->low, row->pulse, noteBytes);
            } else {
                // With its line end: the decoder gives the replacement
                // characters of a character cut by the line end as it does
                // in the general reader's run through the file.
                const QStringList cells = GeneralCells(std::string_view(buf.data() + pos, next - pos));
                bool empty = true;
                for (const QString& c : cells)
                    empty = empty && c.trimmed().isEmpty();
                if (!empty) {
                    if (sample)
                        preview.sampleRows.push_back(cells);
                    general(cells, recordLine);
                }
            }
        }
        pos = next;
        if (end == std::string::npos)
            break;
    }
    return true;
}

} // namespace sanvelo::exchange
