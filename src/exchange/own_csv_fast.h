#pragma once

// Our own CSV into a diary whose notes are UTF-8, read as bytes: no decoding,
// no text objects per cell. It gives what the general CSV reader gives for
// the same file; every row it does not take whole (another date form, blanks
// around a value, a quote inside a bare field, a note that is not clean
// UTF-8) goes to the general reader's handling of one row. (One difference
// is left: a byte sequence that is no UTF-8 and that the general reader's
// 64 KiB pieces happen to cut may come out as another number of replacement
// characters.)

#include <QIODevice>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "exchange/exchange.h"
#include "exchange/reading_collector.h"

namespace sanvelo::exchange {

// One row for the general handling: its cells and the line it starts on.
using GeneralRow = std::function<void(const QStringList& cells, std::int64_t line)>;

// False, with the device where it stood, when the file does not begin with
// our header. Otherwise reads the whole file into the collector and the
// preview's columns and sample rows; `cancelled` / `failed` tell how it ended.
bool ReadOwnCsvFast(QIODevice& device, const Progress& progress, ReadingCollector& collector,
                    ImportPreview& preview, const GeneralRow& general, bool& cancelled, bool& failed);

// The cells of one record's bytes, as the general reader cuts them.
QStringList GeneralCells(std::string_view record);

} // namespace sanvelo::exchange
