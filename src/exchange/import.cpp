/*
 * Turns a file or open device into an import preview, and writes a preview's readings into the
 * diary. The first 64 KiB are peeked, not consumed, to pick the encoding and format, either of
 * which the options may override. An empty, blank or binary start ends with an error before any
 * reader runs. Otherwise one family reader streams the whole device into the preview, and a
 * preview that is not ok loses its readings, leaving SaveImport nothing to insert from it.
 */
#include <QFile>
#include <QFileInfo>

#include "exchange/exchange.h"
#include "exchange/readers.h"
#include "exchange/text_source.h"
#include "platform/file_safety.h"

namespace sanvelo::exchange {

namespace {

// Enough of the start to tell the encoding and the format.
constexpr qint64 kHead = 64 * 1024;

// True when every character is whitespace or U+FEFF, so a file holding only a byte order mark and
// blanks counts as empty.
bool blank(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace() && c != QChar(0xFEFF))
            return false;
    return true;
}

} // namespace

ImportPreview PreviewImport(QIODevice& device, std::string_view diaryBytes, const ImportOptions& options,
                            const Progress& progress)
{
    ImportPreview preview;
    if (!device.isOpen() || !device.isReadable()) {
        preview.error = QString::fromUtf8("ファイルを開けません。");
        return preview;
    }
    // Peek leaves the position where it is, so the reader chosen below still streams from the
    // first byte.
    const QByteArray headBytes = device.peek(kHead);
    const std::string_view head(headBytes.constData(), static_cast<std::size_t>(headBytes.size()));
    preview.encoding = DetectEncoding(head);
    if (options.encoding)
        preview.encoding.encoding = *options.encoding;
    if (headBytes.isEmpty() || blank(DecodeHead(head, preview.encoding.encoding))) {
        preview.error = QString::fromUtf8("ファイルが空です。");
        return preview;
    }
    if (LooksBinary(head, preview.encoding.encoding)) {
        preview.error = QString::fromUtf8("テキストのファイルではありません。読み込める形式は CSV、"
                                          "Apple ヘルスケアの export.xml、FHIR の JSON です。");
        return preview;
    }
    // Unknown falls to Generic, which the default branch below hands to ReadCsv.
    ImportFormat format = options.format ? *options.format : DetectFormat(head);
    if (format == ImportFormat::Unknown)
        format = ImportFormat::Generic;
    preview.format = format;
    switch (format) {
    case ImportFormat::AppleHealth:
        ReadAppleHealth(device, options, progress, diaryBytes, preview);
        break;
    case ImportFormat::Fhir:
        ReadFhir(device, options, progress, diaryBytes, preview);
        break;
    default:
        ReadCsv(device, format, options, progress, diaryBytes, preview);
        break;
    }
    if (!preview.ok()) {
        // Nothing of a file that could not be read whole is offered for saving.
        preview.readings.clear();
    }
    return preview;
}

ImportPreview PreviewImport(const QString& path, std::string_view diaryBytes, const ImportOptions& options,
                            const Progress& progress)
{
    QFile file;
    if (!OpenRegularFile(file, path)) {
        ImportPreview preview;
        // Tells a missing file apart from one that exists but would not open; only the file name
        // is shown, never the full path.
        preview.error = QFileInfo(path).exists()
                            ? QString::fromUtf8("%1 を開けません。").arg(QFileInfo(path).fileName())
                            : QString::fromUtf8("%1 が見つかりません。").arg(QFileInfo(path).fileName());
        return preview;
    }
    return PreviewImport(file, diaryBytes, options, progress);
}

SaveResult SaveImport(const QString& dataPath, const ImportPreview& preview, const SaveContext& context)
{
    // A preview with an error or no readings inserts nothing and still reports Saved.
    if (!preview.ok() || preview.readings.empty())
        return SaveResult::Saved;
    std::vector<std::string_view> lines;
    lines.reserve(preview.readings.size());
    for (const ImportedReading& r : preview.readings)
        lines.emplace_back(r.line);
    return InsertReadings(dataPath, std::span<const std::string_view>(lines), context);
}

} // namespace sanvelo::exchange
