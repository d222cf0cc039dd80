#include "app/data_commands.h"

#include <QFileInfo>

#include "readings/data_file.h"
#include "report/report_period.h"

namespace sanvelo {

ImportSaved SaveImportWithBackup(const QString& appDir, const exchange::ImportPreview& preview, const QString& source,
                                 const DateTime& now, const SaveContext& context)
{
    ImportSaved saved;
    if (preview.readings.empty()) {
        saved.outcome = ImportSaved::NothingNew;
        saved.result = SaveResult::Saved;
        return saved;
    }
    // The diary as it was before the import, so that it can be had back whole
    // whatever the import did; without that copy nothing is imported.
    const BackupResult before = MakeBackup(appDir, BackupKind::Import, now);
    if (!before) {
        saved.outcome = ImportSaved::BackupFailed;
        return saved;
    }
    saved.backupName = before.fileName;
    // The import is the day's first save as well as any: the daily series
    // has no gap for it. A daily copy that fails is not worth stopping for,
    // the import's copy holds the same bytes.
    MakeDailyBackupIfDue(appDir, now);

    saved.result = exchange::SaveImport(DataFilePath(appDir), preview, context);
    if (!saved.result) {
        saved.outcome = ImportSaved::SaveFailed;
        return saved;
    }
    saved.outcome = ImportSaved::Saved;
    ImportRecord record;
    record.madeAt = now;
    record.source = QFileInfo(source).fileName();
    for (const exchange::ImportedReading& r : preview.readings)
        record.lines.push_back(QByteArray::fromStdString(r.line));
    saved.recorded = WriteImportRecord(appDir, record);
    return saved;
}

exchange::ExportRange ExportRangeFor(ExportPeriod period, const DateTime& today, const DateTime& longStart,
                                     int longDays)
{
    if (period == ExportPeriod::Whole)
        return {};
    const ReportPeriod days = PeriodFor(static_cast<ReportPeriodChoice>(period), today, longStart, longDays);
    return exchange::ExportRange{days.First.date(), days.Last.date()};
}

QString ExportCountText(const exchange::ExportResult& result)
{
    QString text = QStringLiteral("%1 件の読み取りを書き出しました。").arg(result.written);
    if (result.leftOut > 0)
        text += QStringLiteral("読み取りでない %1 行は書き出していません。").arg(result.leftOut);
    return text;
}

} // namespace sanvelo
