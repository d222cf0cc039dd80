// The menu "データ": readings in from other diaries and out to a spreadsheet
// or a health record, and the copies of the diary in backup/ with the way
// back to one of them and out of the last import.

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

#include "app/frm_main.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "readings/backups.h"
#include "readings/data_file.h"
#include "readings/diary_rewrite.h"

namespace sanvelo {

namespace {

QString kindText(BackupKind kind)
{
    switch (kind) {
    case BackupKind::Daily:
        return QStringLiteral("その日の最初の保存の前");
    case BackupKind::Import:
        return QStringLiteral("読み込みの前");
    case BackupKind::Restore:
        return QStringLiteral("バックアップから戻す前");
    }
    return {};
}

QString whenText(const DateTime& t)
{
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(t.year())
        .arg(t.month(), 2, 10, QLatin1Char('0'))
        .arg(t.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

} // namespace

void frmMain::createDataMenu()
{
    // After "印刷", before "ヘルプ": the menus before it keep their places
    // and their keys.
    mnuData = new QMenu(QStringLiteral("データ(&D)"), menuBar());
    mnuData->setObjectName(QStringLiteral("mnuData"));
    menuBar()->insertMenu(mnuHelp, mnuData);

    auto add = [&](const QString& caption, const char* name, void (frmMain::*handler)()) {
        QAction* item = mnuData->addAction(caption);
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return item;
    };
    mnuImport = add(QStringLiteral("読み込み..."), "mnuImport", &frmMain::mnuImportClick);
    mnuExport = add(QStringLiteral("書き出し..."), "mnuExport", &frmMain::mnuExportClick);
    mnuData->addSeparator();
    mnuRestore = add(QStringLiteral("バックアップから戻す..."), "mnuRestore", &frmMain::mnuRestoreClick);
    mnuUndoImport = add(QStringLiteral("読み込みを取り消す"), "mnuUndoImport", &frmMain::mnuUndoImportClick);
    // Only an import that is still on record can be taken out; another copy
    // of the program may have made or undone one meanwhile.
    connect(mnuData, &QMenu::aboutToShow, this,
            [this] { mnuUndoImport->setEnabled(ReadImportRecord(m_appDir).has_value()); });
}

bool frmMain::refuseDiaryWriteNow()
{
    if (m_editorsOpen > 0) {
        m_dialogs->Tell(QStringLiteral("%1 をエディターで編集中です。エディターを閉じてから、もう一度選んでください。")
                            .arg(QLatin1String(kDataFileName)));
        return true;
    }
    if (m_saving) {
        m_dialogs->Tell(QStringLiteral("保存を待っています。保存が終わってから、もう一度選んでください。"));
        return true;
    }
    return false;
}

void frmMain::backUpBeforeFirstSaveOfDay()
{
    // The reading is saved all the same: a copy that could not be made must
    // not cost what was typed.
    if (!MakeDailyBackupIfDue(m_appDir, m_clock->Now()))
        m_backupFailed = true;
}

void frmMain::tellBackupFailure()
{
    if (!m_backupFailed)
        return;
    m_backupFailed = false;
    if (m_backupFailureTold)
        return;
    m_backupFailureTold = true;
    m_dialogs->Tell(QStringLiteral("保存しましたが、その前に日記のバックアップを %1 に作れませんでした。")
                        .arg(BackupFolder(m_appDir)));
}

void frmMain::forgetSavedLinesGone()
{
    const std::optional<QByteArray> now = ReadWholeFile(DataFilePath(m_appDir));
    const QByteArray diary = now.value_or(QByteArray());
    std::erase_if(m_savedLines, [&](const std::string& line) {
        // Still a whole line of the diary: offered back if a later change
        // drops it.
        const QByteArray text = QByteArray::fromStdString(line);
        for (qsizetype at = diary.indexOf(text); at >= 0; at = diary.indexOf(text, at + 1)) {
            const bool starts = at == 0 || diary[at - 1] == '\n' || diary[at - 1] == '\r';
            const qsizetype end = at + text.size();
            const bool ends = end == diary.size() || diary[end] == '\n' || diary[end] == '\r';
            if (starts && ends)
                return false;
        }
        return true;
    });
}

void frmMain::redrawAfterRewrite()
{
    forgetSavedLinesGone();
    RedrawLong();
    RedrawShort();
    BuildMenus();
}

void frmMain::mnuRestoreClick()
{
    if (refuseDiaryWriteNow())
        return;
    const std::vector<BackupCopy> copies = ListBackups(m_appDir);
    if (copies.empty()) {
        m_dialogs->Tell(QStringLiteral("バックアップはまだありません。%1 には、その日の最初の保存と読み込みの前に"
                                       "日記のコピーが作られます。")
                            .arg(BackupFolder(m_appDir)));
        return;
    }
    QStringList items;
    std::vector<int> counts;
    for (const BackupCopy& copy : copies) {
        const std::optional<QByteArray> bytes = ReadBackup(m_appDir, copy.fileName);
        const int count = bytes ? CountReadings(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())))
                                : -1;
        counts.push_back(count);
        // Copies of one second are told apart by their number, so that each
        // line of the list names one copy.
        const QString when = copy.sequence > 1 ? QStringLiteral("%1-%2").arg(whenText(copy.madeAt)).arg(copy.sequence)
                                               : whenText(copy.madeAt);
        items << QStringLiteral("%1　%2 件　（%3）")
                     .arg(when, count < 0 ? QStringLiteral("?") : QString::number(count), kindText(copy.kind));
    }
    const std::optional<int> chosen =
        m_dialogs->AskChoice(QStringLiteral("バックアップから戻す"), QStringLiteral("戻すコピーを選んでください（新しい順）："),
                             items, 0);
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(copies.size()))
        return;
    const BackupCopy& copy = copies[static_cast<std::size_t>(*chosen)];
    const std::optional<QByteArray> bytes = ReadBackup(m_appDir, copy.fileName);
    if (!bytes) {
        m_dialogs->Tell(QStringLiteral("%1 を読めませんでした。").arg(copy.fileName));
        return;
    }
    if (!m_dialogs->AskYesNoDefaultNo(
            QStringLiteral("日記を %1 のコピー（%2 件）に戻しますか？\n今の日記は先にバックアップにコピーします。")
                .arg(whenText(copy.madeAt))
                .arg(counts[static_cast<std::size_t>(*chosen)])))
        return;

    // The diary as it is now is itself a copy to go back to.
    if (!MakeBackup(m_appDir, BackupKind::Restore, m_clock->Now())) {
        m_dialogs->Tell(QStringLiteral("今の日記を %1 にコピーできなかったため、戻しませんでした。").arg(BackupFolder(m_appDir)));
        return;
    }
    const SaveResult result = ReplaceDiary(DataFilePath(m_appDir), *bytes);
    if (!result) {
        m_dialogs->Tell(result.message());
        return;
    }
    redrawAfterRewrite();
    if (result.FolderNotSynced())
        m_dialogs->Tell(result.warning());
    announce(QStringLiteral("日記を %1 のコピーに戻しました。").arg(whenText(copy.madeAt)));
}

void frmMain::mnuUndoImportClick()
{
    if (refuseDiaryWriteNow())
        return;
    const std::optional<ImportRecord> record = ReadImportRecord(m_appDir);
    if (!record) {
        m_dialogs->Tell(QStringLiteral("取り消せる読み込みはありません。"));
        return;
    }
    if (!m_dialogs->AskYesNoDefaultNo(QStringLiteral("%1 に %2 から読み込んだ %3 件の読み取りを日記から取り除きますか？\n"
                                                     "そのあとに保存した読み取りはそのまま残ります。")
                                          .arg(whenText(record->madeAt), record->source)
                                          .arg(record->lines.size())))
        return;
    backUpBeforeFirstSaveOfDay();
    const LinesRemoved removed = RemoveDiaryLines(DataFilePath(m_appDir), record->lines);
    if (!removed.result) {
        m_dialogs->Tell(removed.result.message());
        return;
    }
    RemoveImportRecord(m_appDir);
    redrawAfterRewrite();
    tellBackupFailure();
    if (removed.result.FolderNotSynced())
        m_dialogs->Tell(removed.result.warning());
    const QString said = QStringLiteral("読み込みを取り消し、%1 件を取り除きました。").arg(removed.removed);
    // Readings edited or removed since are the user's own work: they say so
    // in a box, which a sighted user sees too.
    if (removed.missing > 0)
        m_dialogs->Tell(said + QStringLiteral("%1 件は日記にもうありませんでした（そのあとで変更されたか、取り除かれています）。")
                                   .arg(removed.missing));
    else
        announce(said);
}

} // namespace sanvelo
