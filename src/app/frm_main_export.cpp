// 書き出し...: the diary, or a period of it, as a CSV for a spreadsheet or a
// FHIR Bundle for a health record.

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/data_commands.h"
#include "app/frm_main.h"
#include "app/user_files.h"
#include "exchange/exchange.h"
#include "graphs/mod_long_graph.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "readings/data_file.h"
#include "readings/diary_snapshot.h"
#include "report/report_period.h"

namespace sanvelo {

void frmMain::mnuExportClick()
{
    // The period first, as the report's menu offers them, the whole diary
    // chosen unless the user picks another.
    const QStringList periods{QStringLiteral("直近4週間"), QStringLiteral("直近12週間"),
                              QStringLiteral("長期グラフの期間"), QStringLiteral("全期間")};
    const std::optional<int> chosen = m_dialogs->AskChoice(
        QStringLiteral("書き出し"), QStringLiteral("書き出す期間："), periods, static_cast<int>(ExportPeriod::Whole));
    if (!chosen || *chosen < 0 || *chosen >= periods.size())
        return;

    const DateTime today = m_clock->Today();
    const QString proposed = QDir(DocumentsFolder())
                                 .filePath(QStringLiteral("血圧記録_%1%2%3.csv")
                                               .arg(today.year())
                                               .arg(today.month(), 2, 10, QLatin1Char('0'))
                                               .arg(today.day(), 2, 10, QLatin1Char('0')));
    const QString path = m_dialogs->AskSaveFileName(
        QStringLiteral("書き出し"), proposed,
        QStringLiteral("表計算用 CSV (*.csv);;FHIR R4 JSON (*.json)"));
    if (path.isEmpty())
        return;
    // A name picked by mistake must not turn the diary or the settings into
    // an export.
    for (const QString& own : {DataFilePath(m_appDir), m_settingsPath}) {
        if (SameFile(path, own)) {
            m_dialogs->Tell(QStringLiteral("%1 は Sanvelo の記録と設定のファイルなので、書き出しで置き換えることはできません。"
                                           "別の名前を選んでください。")
                                .arg(QFileInfo(own).fileName()));
            return;
        }
    }
    if (QFileInfo::exists(path) &&
        !m_dialogs->AskYesNo(QStringLiteral("%1 は既に存在します。\n置き換えますか？").arg(QFileInfo(path).fileName())))
        return;

    // The long-term graph's period as the window shows it now.
    RedrawLong();
    RedrawShort();
    const exchange::ExportRange range =
        ExportRangeFor(static_cast<ExportPeriod>(*chosen), today, m_long->LongStart(),
                       LongReportDays(m_long->LongStart(), m_long->LongDays(), Snapshot().LongReadings));
    const QString diaryPath = DataFilePath(m_appDir);
    const std::optional<QByteArray> diary = QFileInfo::exists(diaryPath) ? ReadWholeFile(diaryPath) : QByteArray();
    if (!diary) {
        m_dialogs->Tell(QStringLiteral("%1 を読めないため、書き出せませんでした。").arg(QLatin1String(kDataFileName)));
        return;
    }
    const std::string_view bytes(diary->constData(), static_cast<std::size_t>(diary->size()));
    const bool fhir = QFileInfo(path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
    const exchange::ExportResult result = fhir ? exchange::ExportFhir(bytes, path, range) : exchange::ExportCsv(bytes, path, range);
    if (!result.ok) {
        m_dialogs->Tell(QStringLiteral("%1 に書き出せませんでした。\n%2").arg(QFileInfo(path).fileName(), result.error));
        return;
    }
    // Lines left out are the user's to know of: a box, not only a word to a
    // screen reader.
    if (result.leftOut > 0)
        m_dialogs->Tell(ExportCountText(result));
    else
        announce(ExportCountText(result) + QFileInfo(path).fileName());
}

} // namespace sanvelo
