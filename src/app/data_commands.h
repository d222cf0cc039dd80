#pragma once

// What the window's menu "データ" and the command line do alike: the import's
// save with its copies and its record, the export's period, and the counts
// both show.

#include <QString>

#include <optional>

#include "common/calendar.h"
#include "exchange/exchange.h"
#include "readings/backups.h"
#include "readings/insert_reading.h"

namespace sanvelo {

struct ImportSaved {
    enum Outcome {
        Saved,
        NothingNew,     // no new reading: nothing written, no copy made
        BackupFailed,   // the copy before the import could not be made: nothing written
        SaveFailed,     // the save failed (see `result`): nothing written
    };
    Outcome outcome = SaveFailed;
    SaveResult result = SaveResult::CannotWrite;
    QString backupName;     // the copy made before the import, when there was a diary
    bool recorded = false;  // what it added is on record for 読み込みを取り消す
};

// Copies the diary into backup/ (the import's copy, and the day's first one
// when it is due), writes the preview's readings in one save and keeps the
// lines it added on record, so the import can be taken out again.
ImportSaved SaveImportWithBackup(const QString& appDir, const exchange::ImportPreview& preview,
                                 const QString& source, const DateTime& now, const SaveContext& context = {});

// The export's period: the report's choices and the whole diary.
enum class ExportPeriod { FourWeeks = 0, TwelveWeeks = 1, LongGraph = 2, Whole = 3 };
exchange::ExportRange ExportRangeFor(ExportPeriod period, const DateTime& today, const DateTime& longStart,
                                     int longDays);

// The export's counts: written, left out.
QString ExportCountText(const exchange::ExportResult& result);

} // namespace sanvelo
