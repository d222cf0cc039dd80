// The diary out to spreadsheets (our own CSV) and health records (a FHIR
// Bundle). Both read the diary's lines with the diary's own reader: a line
// whose first field reads as a date is a reading, every other line is left
// out and counted.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "exchange/exchange.h"
#include "exchange/text_source.h"
#include "platform/file_safety.h"
#include "readings/diary_format.h"

namespace sanvelo::exchange {

namespace {

// One diary line after parsing. high, low and pulse come from ReadValue on fields 1 to 3, and note
// is a view, so it lives only as long as the bytes it points into.
struct DiaryReading {
    DateTime at;
    int high, low, pulse;
    std::string_view note;
};

// Compares calendar days only, and both bounds are inclusive. A missing bound is open, so an empty
// range lets every reading through; with from set to day D, a reading at 00:05 on D is in, and one
// at 23:59 the day before is out.
bool inRange(const DateTime& at, const ExportRange& range)
{
    const auto day = at.date();
    return (!range.from || day >= *range.from) && (!range.to || day <= *range.to);
}

// Calls f(DiaryReading) for every reading of the diary inside the range.
template <typename F>
void forEachReading(std::string_view diaryBytes, const ExportRange& range, ExportResult& counts, F&& f)
{
    // The byte order mark is removed first, so the first line's date field does not start with it.
    for (const DiaryLineFields& fields : CutDiaryLines(WithoutByteOrderMark(diaryBytes))) {
        // An empty first field is treated as unreadable without calling ReadTakenAt. Every line
        // without a readable time goes to leftOut.
        const auto at = fields[0].empty() ? std::nullopt : ReadTakenAt(fields[0]);
        if (!at) {
            ++counts.leftOut;
            continue;
        }
        // The time is checked before the range, so each line lands in exactly one of leftOut,
        // outsideRange and written.
        if (!inRange(*at, range)) {
            ++counts.outsideRange;
            continue;
        }
        // The line is counted before f runs, so written is the number of callbacks made.
        ++counts.written;
        f(DiaryReading{*at, ReadValue(fields[1]), ReadValue(fields[2]), ReadValue(fields[3]), fields[4]});
    }
}

void appendNumber(QByteArray& out, int v) { out.append(QByteArray::number(v)); }

// Writes two digits with a leading zero, e.g. 7 becomes "07". This is meant for values from 0 to
// 99, such as months, days, hours and minutes.
void appendTwo(QByteArray& out, int v)
{
    out.append(static_cast<char>('0' + v / 10));
    out.append(static_cast<char>('0' + v % 10));
}

void appendDate(QByteArray& out, const DateTime& t)
{
    // The year is padded to four digits, so 987 becomes "0987"; longer years print in full.
    out.append(QByteArray::number(t.year()).rightJustified(4, '0'));
    out.append('-');
    appendTwo(out, t.month());
    out.append('-');
    appendTwo(out, t.day());
}

// A field containing a comma, quote, CR or LF is wrapped in quotes with each inner quote doubled,
// so a"b,c becomes "a""b,c". Any other field goes out as it is.
void appendCsvField(QByteArray& out, const QByteArray& text)
{
    if (text.contains(',') || text.contains('"') || text.contains('\r') || text.contains('\n')) {
        out.append('"');
        for (const char c : text) {
            if (c == '"')
                out.append('"');
            out.append(c);
        }
        out.append('"');
    } else {
        out.append(text);
    }
}

// A note that is already valid UTF-8 is copied byte for byte. Any other note is decoded through
// NoteText and re-encoded, so every note in the CSV is UTF-8.
QByteArray noteUtf8(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return NoteText(bytes).toUtf8();
}

// Turns seconds east of UTC into ±HH:MM, e.g. 32400 gives "+09:00" and -12600 gives "-03:30". Zero
// gives "+00:00", and leftover seconds are dropped.
QString offsetText(int seconds)
{
    const QChar sign = seconds < 0 ? u'-' : u'+';
    seconds = std::abs(seconds);
    return QStringLiteral("%1%2:%3").arg(sign).arg(seconds / 3600, 2, 10, QChar(u'0')).arg(seconds / 60 % 60, 2, 10, QChar(u'0'));
}

// The reading's wall-clock time with the offset `zone` had then.
QString withOffset(const DateTime& at, const QTimeZone& zone)
{
    // An invalid zone falls back to UTC. If Qt reports the wall-clock time as invalid in the zone,
    // the offset becomes 0.
    const QDateTime local(QDate(at.year(), at.month(), at.day()), QTime(at.hour(), at.minute(), at.second()),
                          zone.isValid() ? zone : QTimeZone::utc());
    const int offset = local.isValid() ? local.offsetFromUtc() : 0;
    // The date and time fields are printed exactly as stored, and the seconds are always written
    // as 00; only the offset comes from the zone.
    return QStringLiteral("%1-%2-%3T%4:%5:00%6")
        .arg(at.year(), 4, 10, QChar(u'0'))
        .arg(at.month(), 2, 10, QChar(u'0'))
        .arg(at.day(), 2, 10, QChar(u'0'))
        .arg(at.hour(), 2, 10, QChar(u'0'))
        .arg(at.minute(), 2, 10, QChar(u'0'))
        .arg(offsetText(offset));
}

// Builds a LOINC coding. code and display go through QLatin1String, so they must be Latin-1 text.
QJsonObject coding(const char* code, const char* display)
{
    return QJsonObject{{QStringLiteral("system"), QStringLiteral("http://loinc.org")},
                       {QStringLiteral("code"), QLatin1String(code)},
                       {QStringLiteral("display"), QLatin1String(display)}};
}

QJsonObject codeOf(const char* code, const char* display)
{
    return QJsonObject{{QStringLiteral("coding"), QJsonArray{coding(code, display)}}};
}

// Builds a UCUM quantity: unit is the text people read, and ucum is the machine code, e.g. "mmHg"
// with "mm[Hg]".
QJsonObject value(int v, const char* unit, const char* ucum)
{
    return QJsonObject{{QStringLiteral("value"), v},
                       {QStringLiteral("unit"), QLatin1String(unit)},
                       {QStringLiteral("system"), QStringLiteral("http://unitsofmeasure.org")},
                       {QStringLiteral("code"), QLatin1String(ucum)}};
}

QJsonObject vitalSigns()
{
    return QJsonObject{
        {QStringLiteral("coding"),
         QJsonArray{QJsonObject{
             {QStringLiteral("system"), QStringLiteral("http://terminology.hl7.org/CodeSystem/observation-category")},
             {QStringLiteral("code"), QStringLiteral("vital-signs")}}}}};
}

QJsonObject entry(const QJsonObject& resource)
{
    return QJsonObject{{QStringLiteral("resource"), resource}};
}

// Finish is called only after both Write and PutInPlace succeed. On failure, ok is false and the
// error names the target, while the tallies from building the bytes are kept in either case.
ExportResult writeWhole(const QString& target, const QByteArray& bytes, ExportResult counts)
{
    FileReplacement replacement(target);
    if (!replacement.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) ||
        !replacement.PutInPlace()) {
        counts.ok = false;
        counts.error = QString::fromUtf8("%1 に書き出せません。").arg(target);
        return counts;
    }
    replacement.Finish();
    counts.ok = true;
    return counts;
}

} // namespace

QByteArray CsvExportBytes(std::string_view diaryBytes, const ExportRange& range, ExportResult* counts)
{
    // counts may be null, in which case the tallies go to a local. Resetting first keeps a reused
    // ExportResult from adding to its old totals.
    ExportResult local;
    ExportResult& c = counts ? *counts : local;
    c = ExportResult{};
    QByteArray out;
    // A size guess: the input plus a quarter, for quoting and formatting, plus room for the
    // header.
    out.reserve(static_cast<qsizetype>(diaryBytes.size() + diaryBytes.size() / 4 + 64));
    // A UTF-8 byte order mark, then the header row. DetectFormat matches these column names as
    // OwnCsv. Every line ends in CRLF.
    out.append("\xEF\xBB\xBF" "date,time,systolic,diastolic,pulse,note\r\n");
    forEachReading(diaryBytes, range, c, [&](const DiaryReading& r) {
        appendDate(out, r.at);
        out.append(',');
        appendTwo(out, r.at.hour());
        out.append(':');
        appendTwo(out, r.at.minute());
        out.append(',');
        appendNumber(out, r.high);
        out.append(',');
        appendNumber(out, r.low);
        out.append(',');
        // A pulse of 0 means none, so its cell is left empty, as in ",120,80,,".
        if (r.pulse != 0)
            appendNumber(out, r.pulse);
        out.append(',');
        appendCsvField(out, noteUtf8(r.note));
        out.append("\r\n");
    });
    // Building the bytes has no failure path, so ok is set unconditionally.
    c.ok = true;
    return out;
}

QByteArray FhirExportBytes(std::string_view diaryBytes, const ExportRange& range, const QTimeZone& zone,
                           ExportResult* counts)
{
    ExportResult local;
    ExportResult& c = counts ? *counts : local;
    c = ExportResult{};
    // The bundle is written an entry at a time; only the entries are made as
    // JSON objects, so a long diary is never one huge document in memory.
    QByteArray out;
    // The frame around the entries is written by hand, and only each entry goes through
    // QJsonDocument.
    out.append("{\n\"resourceType\": \"Bundle\",\n\"type\": \"collection\",\n\"entry\": [");
    bool first = true;
    // The first entry is preceded by a bare newline and every later one by ",\n", so the array
    // never has a leading or trailing comma. Each entry is one compact line.
    auto add = [&](const QJsonObject& resource) {
        out.append(first ? "\n" : ",\n");
        first = false;
        out.append(QJsonDocument(entry(resource)).toJson(QJsonDocument::Compact));
    };
    forEachReading(diaryBytes, range, c, [&](const DiaryReading& r) {
        // The same time text is used for the pressure and the pulse Observation of a reading, so
        // both carry the same minute.
        const QString when = withOffset(r.at, zone);
        QJsonObject pressure{
            {QStringLiteral("resourceType"), QStringLiteral("Observation")},
            {QStringLiteral("status"), QStringLiteral("final")},
            {QStringLiteral("category"), QJsonArray{vitalSigns()}},
            {QStringLiteral("code"), codeOf("85354-9", "Blood pressure panel with all children optional")},
            {QStringLiteral("effectiveDateTime"), when},
            {QStringLiteral("component"),
             QJsonArray{
                 QJsonObject{{QStringLiteral("code"), codeOf("8480-6", "Systolic blood pressure")},
                             {QStringLiteral("valueQuantity"), value(r.high, "mmHg", "mm[Hg]")}},
                 QJsonObject{{QStringLiteral("code"), codeOf("8462-4", "Diastolic blood pressure")},
                             {QStringLiteral("valueQuantity"), value(r.low, "mmHg", "mm[Hg]")}}}}};
        // The note goes through NoteText whatever its encoding. An empty note leaves the "note"
        // field out.
        const QString note = NoteText(r.note);
        if (!note.isEmpty())
            pressure.insert(QStringLiteral("note"), QJsonArray{QJsonObject{{QStringLiteral("text"), note}}});
        add(pressure);
        // A pulse becomes a separate heart-rate Observation after its pressure, so a reading
        // yields one or two entries while written counts it once.
        if (r.pulse != 0)
            add(QJsonObject{{QStringLiteral("resourceType"), QStringLiteral("Observation")},
                            {QStringLiteral("status"), QStringLiteral("final")},
                            {QStringLiteral("category"), QJsonArray{vitalSigns()}},
                            {QStringLiteral("code"), codeOf("8867-4", "Heart rate")},
                            {QStringLiteral("effectiveDateTime"), when},
                            {QStringLiteral("valueQuantity"), value(r.pulse, "beats/minute", "/min")}});
    });
    out.append("\n]\n}\n");
    c.ok = true;
    return out;
}

// The counts from building the bytes stay in the result even when the file cannot be written.
ExportResult ExportCsv(std::string_view diaryBytes, const QString& target, const ExportRange& range)
{
    ExportResult counts;
    const QByteArray bytes = CsvExportBytes(diaryBytes, range, &counts);
    return writeWhole(target, bytes, counts);
}

ExportResult ExportFhir(std::string_view diaryBytes, const QString& target, const ExportRange& range,
                        const QTimeZone& zone)
{
    ExportResult counts;
    const QByteArray bytes = FhirExportBytes(diaryBytes, range, zone, &counts);
    return writeWhole(target, bytes, counts);
}

} // namespace sanvelo::exchange
