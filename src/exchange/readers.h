#pragma once

// The readers of each family, called by PreviewImport once the format and
// encoding are known. Each streams the device from where it stands, fills
// the collector and sets the preview's columns, sample rows, and its error
// or cancelled mark.

#include <QIODevice>

#include "exchange/exchange.h"
#include "exchange/reading_collector.h"

namespace sanvelo::exchange {

void ReadCsv(QIODevice& device, ImportFormat format, const ImportOptions& options, const Progress& progress,
             std::string_view diaryBytes, ImportPreview& preview);
void ReadAppleHealth(QIODevice& device, const ImportOptions& options, const Progress& progress,
                     std::string_view diaryBytes, ImportPreview& preview);
void ReadFhir(QIODevice& device, const ImportOptions& options, const Progress& progress, std::string_view diaryBytes,
              ImportPreview& preview);

// How many rows the preview keeps as samples for setting a mapping.
inline constexpr int kSampleRows = 20;

} // namespace sanvelo::exchange
