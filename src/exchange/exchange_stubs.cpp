// Placeholders until the readers and writers land; every function answers
// "nothing" so the callers can be built against the header.
#include "exchange/exchange.h"

namespace sanvelo::exchange {

// Each of these gives the empty or "not found" answer of its return type: empty strings, byte
// arrays, mappings and previews, nullopt for a name lookup, and Unknown for format detection.
QString FormatName(ImportFormat) { return {}; }
std::optional<ImportFormat> FormatFromName(const QString&) { return std::nullopt; }
QString FormatTitle(ImportFormat) { return {}; }
QString EncodingTitle(TextEncoding) { return {}; }
DetectedEncoding DetectEncoding(std::string_view) { return {}; }
ImportFormat DetectFormat(std::string_view) { return ImportFormat::Unknown; }
ColumnMapping GuessMapping(const QStringList&, char) { return {}; }
std::vector<std::string> ImportPreview::lines() const { return {}; }
ImportPreview PreviewImport(const QString&, std::string_view, const ImportOptions&, const Progress&) { return {}; }
ImportPreview PreviewImport(QIODevice&, std::string_view, const ImportOptions&, const Progress&) { return {}; }
// These are the only stubs with a definite answer: every diary counts as UTF-8 notes, and
// SaveImport reports Saved without touching the path it is given.
NoteEncoding DiaryNoteEncoding(std::string_view) { return NoteEncoding::Utf8; }
SaveResult SaveImport(const QString&, const ImportPreview&, const SaveContext&) { return SaveResult::Saved; }
// Neither export builder writes through its ExportResult pointer, so a caller's counts keep
// whatever they held before the call.
QByteArray CsvExportBytes(std::string_view, const ExportRange&, ExportResult*) { return {}; }
QByteArray FhirExportBytes(std::string_view, const ExportRange&, const QTimeZone&, ExportResult*) { return {}; }
ExportResult ExportCsv(std::string_view, const QString&, const ExportRange&) { return {}; }
ExportResult ExportFhir(std::string_view, const QString&, const ExportRange&, const QTimeZone&) { return {}; }

} // namespace sanvelo::exchange
