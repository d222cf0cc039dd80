#pragma once

// Readings in and out of the diary: the import of other programs' files (a
// preview first, then one save) and the export for spreadsheets and health
// records. No widgets here: the window's dialogs and the command line both
// drive these functions.
//
// Our own CSV export, which our import recognises and which stays as it is
// (scripts and spreadsheets rely on it):
//   - UTF-8 with a byte-order mark (Excel opens Japanese notes only then);
//   - lines end in CR LF; fields are quoted as RFC 4180 says (a field holding
//     a comma, a double quote, CR or LF is put in double quotes, a double
//     quote inside doubled); other fields are written bare;
//   - a header row `date,time,systolic,diastolic,pulse,note`;
//   - date `yyyy-MM-dd`, time `HH:mm` (24 hours), the local time the diary
//     holds; systolic and diastolic as whole numbers; pulse as a whole number,
//     empty when it was not measured (0 in the diary); the note as text.
//   - one row per reading of the diary, in the diary's order; lines that are
//     no readings (blank lines, comments, a first field that is no date) are
//     left out and counted.
//
// The FHIR export is a Bundle (type "collection") of Observations: one per
// reading with LOINC 85354-9 and the components 8480-6 (systolic) and 8462-4
// (diastolic) in mm[Hg], and one 8867-4 (heart rate, /min) at the same
// effectiveDateTime when a pulse was measured; effectiveDateTime carries the
// local offset of the reading's time, the note goes into Observation.note.

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "readings/insert_reading.h"

class QIODevice;

namespace sanvelo::exchange {

// The formats the import recognises by their first lines (or its root
// element / resource type).
enum class ImportFormat {
    Unknown,     // nothing recognised: the generic mapping applies
    BpmFl,       // blood-pressure-monitor-fl CSV: timestampUnixMs,systolic,diastolic,pulse,notes,...
    Obpm,        // OBPM CSV: user;date;time;sys;dia;bpm;comment
    Omblepy,     // omblepy CSV: datetime,dia,sys,bpm,mov,ihb (dia first)
    IsoTimestamp, // timestamp,systolic,diastolic,heart_rate,notes with ISO 8601 times
    Sectioned,   // readings after a "# READINGS" line: id,systolic,diastolic,pulse,takenAt,localOffsetMinutes,...,note
    AppleHealth, // Apple Health export.xml
    Fhir,        // FHIR R4 Bundle (JSON)
    OwnCsv,      // this program's CSV export
    Generic,     // columns set by a ColumnMapping
};

// The name on the command line (--format NAME): "bpm-fl", "obpm", "omblepy",
// "iso", "sectioned", "apple-health", "fhir", "sanvelo-csv", "generic".
QString FormatName(ImportFormat format);
std::optional<ImportFormat> FormatFromName(const QString& name);
// The name the preview shows.
QString FormatTitle(ImportFormat format);

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Cp932 };

struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;
};
QString EncodingTitle(TextEncoding encoding);

// How a file's start reads as text when no encoding is given: a byte-order
// mark decides; otherwise valid UTF-8 is UTF-8 and anything else CP932.
DetectedEncoding DetectEncoding(std::string_view head);

// The format the first bytes of a file show (head: its first few KiB, any
// encoding; the byte-order mark may be there).
ImportFormat DetectFormat(std::string_view head);

enum class DateOrder { YMD, DMY, MDY };

// Where the generic import finds its values. Columns count from 0; -1 is none.
// A reading needs a date-time column, or a date column (with a time column or
// 00:00), and a high and a low column.
struct ColumnMapping {
    int date = -1;
    int time = -1;
    int dateTime = -1;
    int high = -1;
    int low = -1;
    int pulse = -1;
    int note = -1;
    char separator = ',';         // ',', ';' or '\t'
    DateOrder dateOrder = DateOrder::YMD;
    bool twoDigitYear = false;    // years written with two digits (through the diary's window 1969-2068)
    bool decimalComma = false;    // "130,0" rather than "130.0"
    bool headerRow = true;        // the first row names the columns

    bool empty() const { return dateTime < 0 && date < 0 && high < 0 && low < 0; }
};

// A mapping guessed from the column names (date/datum/日付, time/時刻,
// sys/systolic/最高, dia/最低, pulse/bpm/脈拍, note/comment/メモ ...) and the
// separator of the first line; empty() when nothing fits.
ColumnMapping GuessMapping(const QStringList& columns, char separator);

struct ImportOptions {
    std::optional<ImportFormat> format;     // none: detected
    std::optional<TextEncoding> encoding;   // none: detected
    ColumnMapping mapping;                  // the generic import's; guessed when empty()
    // The time zone of times given in UTC without the reading's own offset
    // (Unix times, a trailing Z). Times with an offset keep the wall-clock
    // time of that offset: a reading taken at 08:00 in Tokyo is 08:00.
    QTimeZone zone = QTimeZone::systemTimeZone();
};

// One new reading as the save will write it.
struct ImportedReading {
    DateTime takenAt;           // local time, to the minute
    int high = 0;
    int low = 0;
    int pulse = 0;              // 0: not measured
    std::string note;           // bytes in the diary's encoding (no TAB, CR or LF)
    bool noteHadUnwritable = false; // a character the diary's encoding lacks became 〓
    std::string line;           // the diary line, without its line end
    std::int64_t sourceLine = 0; // the file's line (from 1) where its row, XML element or JSON entry starts
};

struct RejectedRow {
    std::int64_t sourceLine = 0;
    QString reason;             // Japanese, for the preview
};

// What an import would do; nothing is written by making it.
struct ImportPreview {
    ImportFormat format = ImportFormat::Unknown;
    DetectedEncoding encoding;
    QStringList columns;                  // column names seen (or 列1, 列2 ... without a header)
    std::vector<QStringList> sampleRows;  // the first rows' cells, for setting a generic mapping
    std::int64_t rowsRead = 0;            // data rows (or readings in XML/JSON) read
    std::vector<ImportedReading> readings; // new readings, in time order
    std::int64_t duplicates = 0;          // same minute and same values in the diary or earlier in the file
    std::vector<RejectedRow> rejected;
    QString error;                        // empty file, binary file, no column that reads, cannot open ...
    bool cancelled = false;

    bool ok() const { return error.isEmpty() && !cancelled; }
    std::vector<std::string> lines() const;
};

// Called as the file is read; returning false cancels (the preview then says
// cancelled and holds nothing to save).
using Progress = std::function<bool(std::int64_t bytesDone, std::int64_t bytesTotal)>;

// Reads a file into a preview against the diary's current bytes (for the
// duplicates and the encoding of the notes).
ImportPreview PreviewImport(const QString& path, std::string_view diaryBytes, const ImportOptions& options,
                            const Progress& progress = {});
ImportPreview PreviewImport(QIODevice& device, std::string_view diaryBytes, const ImportOptions& options,
                            const Progress& progress = {});

// The encoding of the diary's notes: CP932 when any note in it is not valid
// UTF-8, otherwise UTF-8.
enum class NoteEncoding { Utf8, Cp932 };
NoteEncoding DiaryNoteEncoding(std::string_view diaryBytes);

// Writes the preview's readings into the diary in one save, through the
// diary's own save (lock, outside writers, durability): every line or none.
// A preview with an error, cancelled or without readings writes nothing and
// is Saved. The duplicates were counted against the diary the preview was
// made with: when the diary may have changed since (the window saved, another
// program wrote), make the preview again first.
SaveResult SaveImport(const QString& dataPath, const ImportPreview& preview, const SaveContext& context = {});

// A period of whole days, both ends included; none: open on that side.
struct ExportRange {
    std::optional<std::chrono::year_month_day> from;
    std::optional<std::chrono::year_month_day> to;
};

struct ExportResult {
    bool ok = false;
    QString error;                // why nothing was written
    std::int64_t written = 0;     // readings written
    std::int64_t leftOut = 0;     // lines of the diary that are no readings
    std::int64_t outsideRange = 0; // readings outside the period
};

// The export's bytes (tests and the command line's dry runs).
QByteArray CsvExportBytes(std::string_view diaryBytes, const ExportRange& range, ExportResult* counts = nullptr);
QByteArray FhirExportBytes(std::string_view diaryBytes, const ExportRange& range, const QTimeZone& zone,
                           ExportResult* counts = nullptr);

// Writes the export to `target`, whole beside it and renamed over it, so a
// failure leaves what was there.
ExportResult ExportCsv(std::string_view diaryBytes, const QString& target, const ExportRange& range = {});
ExportResult ExportFhir(std::string_view diaryBytes, const QString& target, const ExportRange& range = {},
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace sanvelo::exchange
