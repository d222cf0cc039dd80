// What the formats are called and how a file's first lines tell them apart.

#include <QRegularExpression>

#include "exchange/csv_records.h"
#include "exchange/exchange.h"
#include "exchange/text_source.h"
#include "readings/diary_format.h"

namespace sanvelo::exchange {

namespace {

// Pairs a format with its command-line name and the title shown to the user.
struct Names {
    ImportFormat format;
    const char* name;
    const char* title;
};

// The lookups below search this table in order. Unknown has no row, so it gets "unknown" as its
// name and "不明な形式" as its title.
constexpr Names kNames[] = {
    {ImportFormat::BpmFl, "bpm-fl", "blood-pressure-monitor-fl の CSV"},
    {ImportFormat::Obpm, "obpm", "OBPM の CSV"},
    {ImportFormat::Omblepy, "omblepy", "omblepy の CSV"},
    {ImportFormat::IsoTimestamp, "iso", "ISO 8601 の日時の CSV"},
    {ImportFormat::Sectioned, "sectioned", "区切りのあるエクスポート（# READINGS）"},
    {ImportFormat::AppleHealth, "apple-health", "Apple ヘルスケアの書き出し（export.xml）"},
    {ImportFormat::Fhir, "fhir", "FHIR R4 Bundle（JSON）"},
    {ImportFormat::OwnCsv, "sanvelo-csv", "Sanvelo の CSV"},
    {ImportFormat::Generic, "generic", "列を指定した CSV"},
};

// The cells of a header line, lower case and trimmed.
QStringList headerCells(const QString& line)
{
    // The separator is guessed from the line itself. One pair of surrounding quotes is removed
    // after trimming, so ` "Sys" ` becomes sys.
    QStringList cells = line.split(GuessSeparator(line));
    for (QString& c : cells) {
        c = c.trimmed().toLower();
        if (c.size() >= 2 && c.startsWith(u'"') && c.endsWith(u'"'))
            c = c.mid(1, c.size() - 2).trimmed();
    }
    return cells;
}

// A prefix match: extra cells after the listed names are allowed, but fewer cells fail.
bool startsWith(const QStringList& cells, std::initializer_list<const char*> names)
{
    if (cells.size() < static_cast<qsizetype>(names.size()))
        return false;
    qsizetype i = 0;
    for (const char* n : names)
        if (cells[i++] != QLatin1String(n))
            return false;
    return true;
}

} // namespace

QString FormatName(ImportFormat format)
{
    for (const Names& n : kNames)
        if (n.format == format)
            return QString::fromLatin1(n.name);
    return QStringLiteral("unknown");
}

// Case-insensitive, so "FHIR" gives Fhir. "unknown" is not in the table and gives nullopt.
std::optional<ImportFormat> FormatFromName(const QString& name)
{
    for (const Names& n : kNames)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.format;
    return std::nullopt;
}

QString FormatTitle(ImportFormat format)
{
    for (const Names& n : kNames)
        if (n.format == format)
            return QString::fromUtf8(n.title);
    return QString::fromUtf8("不明な形式");
}

QString EncodingTitle(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case TextEncoding::Utf16BE:
        return QStringLiteral("UTF-16BE");
    case TextEncoding::Cp932:
        return QString::fromUtf8("Shift_JIS（CP932）");
    }
    // Reached only for a value outside the named cases.
    return {};
}

ImportFormat DetectFormat(std::string_view head)
{
    // The head is decoded with no forced encoding. The XML markers are looked for only in the
    // first 4096 characters after trimming, while the Bundle pattern searches the whole decoded
    // head.
    const QString text = DecodeHead(head, std::nullopt);
    const QString start = text.trimmed().left(4096);
    if (start.startsWith(u'<')) {
        if (start.contains(QLatin1String("<HealthData")) || start.contains(QLatin1String("HealthKit_Export")) ||
            start.contains(QLatin1String("<!DOCTYPE HealthData")))
            return ImportFormat::AppleHealth;
        return ImportFormat::Unknown;
    }
    if (start.startsWith(u'{')) {
        static const QRegularExpression bundle(QStringLiteral("\"resourceType\"\\s*:\\s*\"Bundle\""));
        if (bundle.match(text).hasMatch())
            return ImportFormat::Fhir;
        return ImportFormat::Unknown;
    }
    // The first line that is not blank.
    QString first;
    // The whole head is searched for a "# READINGS" line, so a sectioned file is found even when
    // that line is not first. Meanwhile, the first non-blank line is kept for the header checks.
    for (const QStringView line : QStringView(text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QStringView t = line.trimmed();
        if (t == u"# READINGS")
            return ImportFormat::Sectioned;
        if (first.isEmpty() && !t.isEmpty())
            first = t.toString();
    }
    if (first.startsWith(u'#'))
        return ImportFormat::Unknown; // a sectioned file whose readings lie past the head: named with --format
    const QStringList cells = headerCells(first);
    // bpm-fl is recognised by its first cell alone; each other format needs its listed cells in
    // order at the start of the header.
    if (!cells.isEmpty() && cells[0] == QLatin1String("timestampunixms"))
        return ImportFormat::BpmFl;
    if (startsWith(cells, {"user", "date", "time", "sys", "dia", "bpm"}))
        return ImportFormat::Obpm;
    if (startsWith(cells, {"datetime", "dia", "sys", "bpm"}))
        return ImportFormat::Omblepy;
    if (startsWith(cells, {"timestamp", "systolic", "diastolic", "heart_rate"}))
        return ImportFormat::IsoTimestamp;
    if (startsWith(cells, {"date", "time", "systolic", "diastolic", "pulse", "note"}))
        return ImportFormat::OwnCsv;
    return ImportFormat::Unknown;
}

ColumnMapping GuessMapping(const QStringList& columns, char separator)
{
    ColumnMapping m;
    m.separator = separator;
    // A substring test: "systolic" contains "sys", and "pulse rate" contains "pulse". Each column
    // takes the first branch that matches and is still free.
    auto is = [](const QString& name, std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (name.contains(QString::fromUtf8(w)))
                return true;
        return false;
    };
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString c = columns[i].trimmed().toLower();
        const int col = static_cast<int>(i);
        // Date and date-time are exclusive: once either is set, the other is never taken. For
        // Date, Time, Sys, Dia and Pulse, the result is date 0, time 1, high 2, low 3 and pulse 4.
        // A second "datetime" column matches the time branch instead, since it contains "time".
        if (m.dateTime < 0 && m.date < 0 &&
            is(c, {"datetime", "date time", "date_time", "timestamp", "日時", "測定日時"}))
            m.dateTime = col;
        else if (m.date < 0 && m.dateTime < 0 && is(c, {"date", "datum", "日付", "年月日", "測定日"}))
            m.date = col;
        else if (m.time < 0 && is(c, {"time", "zeit", "時刻", "時間"}))
            m.time = col;
        else if (m.high < 0 && is(c, {"sys", "high", "最高", "上"}))
            m.high = col;
        else if (m.low < 0 && is(c, {"dia", "low", "最低", "下"}))
            m.low = col;
        else if (m.pulse < 0 && is(c, {"pulse", "bpm", "heart", "puls", "脈"}))
            m.pulse = col;
        else if (m.note < 0 && is(c, {"note", "comment", "memo", "notiz", "メモ", "備考", "コメント"}))
            m.note = col;
    }
    // Without a time source, a systolic column and a diastolic column, a fresh mapping with only
    // the separator is returned, so no partial guess reaches the caller.
    if ((m.dateTime < 0 && m.date < 0) || m.high < 0 || m.low < 0)
        return ColumnMapping{.separator = separator};
    return m;
}

NoteEncoding DiaryNoteEncoding(std::string_view diaryBytes)
{
    // A single note that is not valid UTF-8 makes the whole diary count as Cp932.
    for (const DiaryLineFields& fields : CutDiaryLines(WithoutByteOrderMark(diaryBytes)))
        if (!IsValidUtf8(fields[4]))
            return NoteEncoding::Cp932;
    return NoteEncoding::Utf8;
}

std::vector<std::string> ImportPreview::lines() const
{
    // The line of each reading, in the order the readings are held.
    std::vector<std::string> out;
    out.reserve(readings.size());
    for (const ImportedReading& r : readings)
        out.push_back(r.line);
    return out;
}

} // namespace sanvelo::exchange
