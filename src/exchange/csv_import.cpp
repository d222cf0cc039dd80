// The CSV family: every known CSV layout is a plan of which column holds
// what and how its time is written; the generic import is a plan the user
// sets.

#include "exchange/csv_records.h"
#include "exchange/own_csv_fast.h"
#include "exchange/readers.h"
#include "exchange/text_source.h"
#include "exchange/time_text.h"

namespace sanvelo::exchange {

namespace {

// How a plan's time cells become a local time; readTime picks its way by this value.
enum class TimeKind {
    UnixMs,        // milliseconds since 1970 UTC
    Iso,           // ISO 8601, with or without an offset
    UtcPlusOffset, // UTC time and a column of the local offset in minutes
    InOrder,       // date and time in one column, the date in the mapping's order
    DateAndTime,   // a date column (in the mapping's order) and a time column
};

// Column indexes for each value, -1 for none, and how the time is written; knownPlan builds one
// from a known header, mappedPlan from the user's mapping, and takeRow applies it to every data
// row.
struct Plan {
    TimeKind kind = TimeKind::InOrder;
    int when = -1; // the date-time or date column
    int time = -1;
    int offset = -1;
    int high = -1, low = -1, pulse = -1, note = -1;
    DateOrder order = DateOrder::YMD;
    // Handed to ParseDateInOrder as it stands: a mapping gives 2 or 4, the OBPM plan 0.
    int yearDigits = 4;
    // Only a mapping sets it; ReadCsv hands it to the collector's constructor, which reads the
    // value cells.
    bool decimalComma = false;
};

// The index of the first header cell that, trimmed and lower-cased, equals any of the names, or
// -1. The names must therefore be lower case: with the header `Date ,Time` the name "date" finds
// column 0.
int column(const QStringList& header, std::initializer_list<const char*> names)
{
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString c = header[i].trimmed().toLower();
        for (const char* n : names)
            if (c == QLatin1String(n))
                return static_cast<int>(i);
    }
    return -1;
}

// The plan of a known layout from its header; nothing when a column it needs
// is missing.
std::optional<Plan> knownPlan(ImportFormat format, const QStringList& header)
{
    Plan p;
    switch (format) {
    case ImportFormat::BpmFl:
        p.kind = TimeKind::UnixMs;
        p.when = column(header, {"timestampunixms"});
        p.high = column(header, {"systolic"});
        p.low = column(header, {"diastolic"});
        p.pulse = column(header, {"pulse"});
        p.note = column(header, {"notes", "note"});
        break;
    case ImportFormat::Obpm:
        p.kind = TimeKind::DateAndTime;
        p.when = column(header, {"date"});
        p.time = column(header, {"time"});
        p.high = column(header, {"sys"});
        p.low = column(header, {"dia"});
        p.pulse = column(header, {"bpm"});
        p.note = column(header, {"comment"});
        p.order = DateOrder::DMY;
        p.yearDigits = 0;
        break;
    case ImportFormat::Omblepy:
        p.kind = TimeKind::Iso;
        p.when = column(header, {"datetime"});
        p.high = column(header, {"sys"});
        p.low = column(header, {"dia"});
        p.pulse = column(header, {"bpm"});
        break;
    case ImportFormat::IsoTimestamp:
        p.kind = TimeKind::Iso;
        p.when = column(header, {"timestamp"});
        p.high = column(header, {"systolic"});
        p.low = column(header, {"diastolic"});
        p.pulse = column(header, {"heart_rate"});
        p.note = column(header, {"notes", "note"});
        break;
    case ImportFormat::Sectioned:
        p.kind = TimeKind::UtcPlusOffset;
        p.when = column(header, {"takenat"});
        p.offset = column(header, {"localoffsetminutes"});
        p.high = column(header, {"systolic"});
        p.low = column(header, {"diastolic"});
        p.pulse = column(header, {"pulse"});
        p.note = column(header, {"note", "notes"});
        break;
    case ImportFormat::OwnCsv:
        p.kind = TimeKind::DateAndTime;
        p.when = column(header, {"date"});
        p.time = column(header, {"time"});
        p.high = column(header, {"systolic"});
        p.low = column(header, {"diastolic"});
        p.pulse = column(header, {"pulse"});
        p.note = column(header, {"note"});
        break;
    // AppleHealth, Fhir, Generic and Unknown have no fixed CSV layout here.
    default:
        return std::nullopt;
    }
    // Pulse and note may stay -1 and then read as empty cells. The date-time, high and low columns
    // must exist, and so must the time column when date and time are split.
    if (p.when < 0 || p.high < 0 || p.low < 0 || (p.kind == TimeKind::DateAndTime && p.time < 0))
        return std::nullopt;
    return p;
}

// A date-time column wins over separate date and time columns. With neither set, when stays -1, so
// every row is reported as having no date.
Plan mappedPlan(const ColumnMapping& m)
{
    Plan p;
    if (m.dateTime >= 0) {
        p.kind = TimeKind::InOrder;
        p.when = m.dateTime;
    } else {
        p.kind = TimeKind::DateAndTime;
        p.when = m.date;
        p.time = m.time;
    }
    p.high = m.high;
    p.low = m.low;
    p.pulse = m.pulse;
    p.note = m.note;
    p.order = m.dateOrder;
    p.yearDigits = m.twoDigitYear ? 2 : 4;
    p.decimalComma = m.decimalComma;
    return p;
}

// An absent column (-1) or a row shorter than the index gives an empty string, never an
// out-of-range access.
QString cell(const QStringList& cells, int i) { return i >= 0 && i < cells.size() ? cells[i] : QString(); }

QString unreadable(const QString& text) { return QString::fromUtf8("日時「%1」が読めません").arg(text.trimmed()); }

// The local time of a row by the plan.
void readTime(const Plan& p, const QStringList& cells, const QTimeZone& zone, RawReading& raw)
{
    // On success raw.at is set. A case that fails with its own reason sets whenWrong and returns;
    // any other failure leaves at empty and gets the message of unreadable() at the end.
    const QString when = cell(cells, p.when).trimmed();
    if (when.isEmpty()) {
        raw.whenWrong = QString::fromUtf8("日時がありません");
        return;
    }
    switch (p.kind) {
    case TimeKind::UnixMs: {
        bool ok = false;
        // Text with a fraction or an exponent does not parse, so the row gets the generic
        // unreadable message.
        const qint64 ms = when.toLongLong(&ok);
        if (ok)
            raw.at = InZone(ms, zone);
        break;
    }
    case TimeKind::Iso:
        if (const auto t = ParseIsoTime(when))
            raw.at = LocalTime(*t, zone);
        break;
    case TimeKind::UtcPlusOffset: {
        auto t = ParseIsoTime(when);
        if (!t)
            break;
        const QString offsetText = cell(cells, p.offset).trimmed();
        bool ok = false;
        const int minutes = offsetText.toInt(&ok);
        // When the time carries its own offset and is not UTC, its wall time is kept. Otherwise an
        // offset column within ±1080 minutes is added to the wall time: 1080 is accepted, 1081
        // rejects the row. An empty offset cell treats the time as UTC.
        if (t->offsetSeconds && !t->utc) {
            raw.at = t->wall; // written with its own offset already
        } else if (ok && minutes >= -18 * 60 && minutes <= 18 * 60) {
            raw.at = AddMinutes(t->wall, minutes);
        } else if (offsetText.isEmpty()) {
            // Set even when the text had no Z, so LocalTime takes the wall time as UTC and places
            // it in the import's zone.
            t->utc = true;
            raw.at = LocalTime(*t, zone);
        } else {
            raw.whenWrong = QString::fromUtf8("時差「%1」が読めません").arg(offsetText);
            return;
        }
        break;
    }
    case TimeKind::InOrder: {
        // A full ISO text is read the ISO way first; only other text is cut into a date in the
        // mapping's order and a time.
        if (const auto t = ParseIsoTime(when)) {
            raw.at = LocalTime(*t, zone);
            break;
        }
        // The date, then a blank or T, then the time of day.
        qsizetype cut = when.indexOf(u' ');
        // The first blank is looked for before any T, so `31.12.2023 08:15` cuts into `31.12.2023`
        // and `08:15`. Text with neither is a date alone.
        if (cut < 0)
            cut = when.indexOf(u'T');
        const QStringView datePart = cut < 0 ? QStringView(when) : QStringView(when).left(cut);
        // ParseDateInOrder is handed whenWrong for its own reason, so a date that fails returns at
        // once; the same holds for the split columns below.
        const auto date = ParseDateInOrder(datePart, p.order, p.yearDigits, raw.whenWrong);
        if (!date)
            return;
        // A time part that WithTimeOfDay cannot read gets only the generic message, unlike the
        // split time column below, which quotes the time.
        raw.at = cut < 0 ? date : WithTimeOfDay(*date, QStringView(when).mid(cut + 1));
        break;
    }
    case TimeKind::DateAndTime: {
        const auto date = ParseDateInOrder(when, p.order, p.yearDigits, raw.whenWrong);
        if (!date)
            return;
        const QString time = cell(cells, p.time).trimmed();
        // A missing time column or an empty time cell leaves the date on its own instead of
        // rejecting the row.
        if (p.time < 0 || time.isEmpty()) {
            raw.at = date;
            break;
        }
        raw.at = WithTimeOfDay(*date, time);
        if (!raw.at) {
            raw.whenWrong = QString::fromUtf8("時刻「%1」が読めません").arg(time);
            return;
        }
        break;
    }
    }
    if (!raw.at && raw.whenWrong.isEmpty())
        raw.whenWrong = unreadable(when);
}

// Names for a header-less file, counting from 1: three cells give 列1, 列2, 列3.
QStringList numberedColumns(qsizetype count)
{
    QStringList names;
    for (qsizetype i = 0; i < count; ++i)
        names.append(QString::fromUtf8("列%1").arg(i + 1));
    return names;
}

// One data row by the plan, into the collector.
void takeRow(const Plan& plan, const QStringList& cells, std::int64_t line, const QTimeZone& zone,
             ReadingCollector& collector)
{
    // Only the time is read here. The value cells go to the collector as text, and Add parses and
    // checks them.
    RawReading raw;
    raw.line = line;
    readTime(plan, cells, zone, raw);
    raw.high = cell(cells, plan.high);
    raw.low = cell(cells, plan.low);
    raw.pulse = cell(cells, plan.pulse);
    raw.note = cell(cells, plan.note);
    collector.Add(raw);
}

// True for a row of blank cells, and also for a row with no cells at all.
bool emptyRow(const QStringList& cells)
{
    for (const QString& c : cells)
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

void ReadCsv(QIODevice& device, ImportFormat format, const ImportOptions& options, const Progress& progress,
             std::string_view diaryBytes, ImportPreview& preview)
{
    // Our own export into a diary of UTF-8 notes, the import a person makes
    // with years of readings, goes the fast way when the file starts with our
    // header; it gives what the way below gives.
    if (format == ImportFormat::OwnCsv && preview.encoding.encoding == TextEncoding::Utf8 && !device.isSequential()) {
        // The fast way is taken only when the diary's notes are UTF-8 as well. Otherwise this
        // collector is dropped and the general way below builds its own.
        ReadingCollector collector(diaryBytes);
        if (collector.noteEncoding() == NoteEncoding::Utf8) {
            // The fixed header holds every column knownPlan requires, so the optional always has a
            // value.
            const Plan plan = *knownPlan(format, {"date", "time", "systolic", "diastolic", "pulse", "note"});
            bool cancelled = false, failed = false;
            // The plan-based reading of one row, handed to ReadOwnCsvFast for the general path.
            auto general = [&](const QStringList& cells, std::int64_t line) {
                takeRow(plan, cells, line, options.zone, collector);
            };
            // A false result sends the file to the general way below. A true one ends the import
            // here, either cancelled, failed or finished.
            if (ReadOwnCsvFast(device, progress, collector, preview, general, cancelled, failed)) {
                if (cancelled)
                    preview.cancelled = true;
                else if (failed)
                    preview.error = QString::fromUtf8("ファイルを読み終える前に読めなくなりました。");
                else
                    collector.Finish(preview);
                return;
            }
        }
    }

    const bool generic = format == ImportFormat::Generic;
    TextSource source(device, preview.encoding.encoding, progress, device.size());
    const QChar givenSeparator = QChar::fromLatin1(options.mapping.separator);
    // Until the header is read, only a user's mapping fixes the separator; every other file starts
    // with a comma, corrected below. Only the sectioned format uses backslash escapes.
    CsvRecords records(source, generic && !options.mapping.empty() ? givenSeparator : QChar(u','),
                       format == ImportFormat::Sectioned ? CsvQuoting::Backslash : CsvQuoting::Rfc4180);
    CsvRecord record;

    // The header: past the lines before "# READINGS" in a sectioned file.
    bool found = records.Next(record);
    // A sectioned file without a `# READINGS` line, or with only blank rows after it, leaves found
    // false.
    if (format == ImportFormat::Sectioned) {
        while (found && record.text.trimmed() != QLatin1String("# READINGS"))
            found = records.Next(record);
        found = found && records.Next(record);
        while (found && emptyRow(record.cells))
            found = records.Next(record);
    } else {
        while (found && emptyRow(record.cells))
            found = records.Next(record);
    }
    // Checked before found, so a cancelled read is not reported as an empty file.
    if (source.cancelled()) {
        preview.cancelled = true;
        return;
    }
    if (!found) {
        preview.error = format == ImportFormat::Sectioned
                            ? QString::fromUtf8("「# READINGS」の後に読み取りがありません。")
                            : QString::fromUtf8("ファイルが空です。");
        return;
    }
    // The separator of a known layout, or of a generic file without a mapping,
    // is the header line's own; the first record is read again with it.
    const QChar separator = (generic && !options.mapping.empty()) ? givenSeparator : GuessSeparator(record.text);
    records.SetSeparator(separator);
    if (separator != u',') {
        // Cut the header line again by its own separator.
        QStringList cells;
        for (const QString& c : record.text.split(separator))
            cells.append(c.trimmed().startsWith(u'"') && c.trimmed().endsWith(u'"') && c.trimmed().size() >= 2
                             ? c.trimmed().mid(1, c.trimmed().size() - 2)
                             : c);
        // With a user's separator the record was already cut with it, so the new cut replaces that
        // one only when it finds more cells.
        if (!(generic && !options.mapping.empty()) || cells.size() > record.cells.size())
            record.cells = cells;
    }

    std::optional<Plan> plan;
    // Known layouts always have a header; only a generic mapping may say that the first row is
    // data.
    const bool headerRow = generic ? options.mapping.headerRow : true;
    QStringList firstData; // a generic file without header: its first row is data
    if (generic) {
        ColumnMapping mapping = options.mapping;
        // Without a user's mapping, one is guessed from the first row's cells. If that too is
        // empty, no plan is made, but the rows are still shown as samples.
        if (mapping.empty())
            mapping = GuessMapping(record.cells, static_cast<char>(separator.unicode()));
        preview.columns = headerRow ? record.cells : numberedColumns(record.cells.size());
        if (!mapping.empty())
            plan = mappedPlan(mapping);
        if (!headerRow)
            firstData = record.cells;
    } else {
        preview.columns = record.cells;
        plan = knownPlan(format, record.cells);
    }
    // A header-less first row is data: it is shown as a sample and, with a plan, taken before the
    // loop.
    if (!headerRow)
        preview.sampleRows.push_back(record.cells);

    ReadingCollector collector(diaryBytes, plan ? plan->decimalComma : false);
    // Without a plan, rows are only sampled and not collected, so the preview can show them for
    // setting a mapping before it reports the missing columns.
    auto take = [&](const CsvRecord& row) {
        if (plan)
            takeRow(*plan, row.cells, row.line, options.zone, collector);
    };
    if (!firstData.isEmpty())
        take(record);
    while (records.Next(record)) {
        // Any later line starting with `# ` ends the readings section.
        if (format == ImportFormat::Sectioned && record.text.startsWith(QLatin1String("# ")))
            break; // the next section
        if (emptyRow(record.cells))
            continue;
        // Samples stop at kSampleRows, but every row is still taken.
        if (preview.sampleRows.size() < kSampleRows)
            preview.sampleRows.push_back(record.cells);
        take(record);
    }
    // Cancellation and a read failure are checked before the missing plan, so they take precedence
    // over the column message.
    if (source.cancelled()) {
        preview.cancelled = true;
        return;
    }
    if (source.failed()) {
        preview.error = QString::fromUtf8("ファイルを読み終える前に読めなくなりました。");
        return;
    }
    if (!plan) {
        preview.error = generic ? QString::fromUtf8("日付と血圧の列が見つかりません。どの列が何かを指定してください。")
                                : QString::fromUtf8("%1 に要る列が見出しにありません。").arg(FormatTitle(format));
        return;
    }
    collector.Finish(preview);
}

} // namespace sanvelo::exchange
