// 読み込み...: readings from another diary's file, shown in a preview before
// anything is written, then saved in one save with a copy of the diary made
// before it.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>

#include "app/data_commands.h"
#include "app/frm_main.h"
#include "exchange/exchange.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/file_safety.h"
#include "platform/import_preview_dialog.h"
#include "readings/data_file.h"
#include "readings/outside_writes.h"

namespace sanvelo {

namespace {

QString importFolder()
{
    for (auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

// From this size on the reading shows its progress bar from the start.
constexpr qint64 kProgressAtOnceBytes = 1 << 20;

// The first bytes of a file, for the separator of its first line.
QByteArray headOf(const QString& path)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return {};
    return file.read(4096);
}

} // namespace

void frmMain::mnuImportClick()
{
    if (refuseDiaryWriteNow())
        return;
    const QString path = m_dialogs->AskOpenFileName(
        QStringLiteral("読み込み"), importFolder(),
        QStringLiteral("血圧の記録 (*.csv *.txt *.tsv *.xml *.json);;すべてのファイル (*)"));
    if (path.isEmpty())
        return;
    const QString diaryPath = DataFilePath(m_appDir);
    const std::optional<QByteArray> diary = QFileInfo::exists(diaryPath) ? ReadWholeFile(diaryPath) : QByteArray();
    if (!diary) {
        m_dialogs->Tell(QStringLiteral("%1 を読めないため、読み込めません。").arg(QLatin1String(kDataFileName)));
        return;
    }
    const std::string_view diaryBytes(diary->constData(), static_cast<std::size_t>(diary->size()));

    // A long file is read with a progress bar that can be stopped; nothing is
    // written by reading it, so stopping leaves everything as it was.
    QWidget* window = this;
    auto previewer = [&](const exchange::ImportOptions& options) -> std::optional<exchange::ImportPreview> {
        QProgressDialog progress(QStringLiteral("%1 を読んでいます...").arg(QFileInfo(path).fileName()),
                                 QStringLiteral("キャンセル"), 0, 1000, QApplication::activeModalWidget() ? QApplication::activeModalWidget() : window);
        progress.setObjectName(QStringLiteral("dlgImportProgress"));
        progress.setWindowTitle(QStringLiteral("読み込み"));
        progress.setWindowModality(Qt::WindowModal);
        // A file of a megabyte or more shows its progress at once; a shorter
        // one only when it takes long (a slow disk, a network folder).
        progress.setMinimumDuration(QFileInfo(path).size() >= kProgressAtOnceBytes ? 0 : 400);
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        // Escape rejects the dialog without its cancel; it must stop the
        // reading as the button does.
        connect(&progress, &QDialog::rejected, &progress, &QProgressDialog::cancel);
        exchange::ImportPreview preview =
            exchange::PreviewImport(path, diaryBytes, options, [&](std::int64_t done, std::int64_t total) {
                if (total > 0)
                    progress.setValue(static_cast<int>(std::min<std::int64_t>(1000, done * 1000 / total)));
                return !progress.wasCanceled();
            });
        if (preview.cancelled || progress.wasCanceled())
            return std::nullopt;
        return preview;
    };
    exchange::ImportOptions options;
    std::optional<exchange::ImportPreview> first = previewer(options);
    if (!first)
        return;
    // A file with nothing in it to set columns for (empty, binary, unreadable)
    // has only its message to show.
    if (!first->error.isEmpty() && first->columns.isEmpty()) {
        m_dialogs->Tell(QStringLiteral("%1 は読み込めません。\n%2").arg(QFileInfo(path).fileName(), first->error));
        return;
    }

    ImportPreviewDialog preview(QFileInfo(path).fileName(), std::move(*first), options,
                                exchange::DiaryNoteEncoding(diaryBytes), ImportPreviewDialog::SeparatorOf(headOf(path)),
                                previewer, this);
    if (m_dialogs->RunDialog(preview) != QDialog::Accepted || !preview.Preview().ok() ||
        preview.Preview().readings.empty())
        return;

    SaveContext context;
    context.replaced = m_replaced.get();
    const ImportSaved saved = SaveImportWithBackup(m_appDir, preview.Preview(), path, m_clock->Now(), context);
    switch (saved.outcome) {
    case ImportSaved::NothingNew:
        return;
    case ImportSaved::BackupFailed:
        m_dialogs->Tell(QStringLiteral("日記のバックアップを %1 に作れなかったため、読み込みませんでした。")
                            .arg(BackupFolder(m_appDir)));
        return;
    case ImportSaved::SaveFailed:
        m_dialogs->Tell(saved.result.message());
        return;
    case ImportSaved::Saved:
        break;
    }
    redrawAfterRewrite();
    // Bytes a program appends to the diary this save replaced are merged,
    // as after a typed reading.
    if (m_replaced->Watching())
        m_mergeTimer->start();
    if (saved.result.FolderNotSynced())
        m_dialogs->Tell(saved.result.warning());
    const QString said =
        QStringLiteral("%1 件の読み取りを読み込みました。").arg(preview.Preview().readings.size());
    if (!saved.recorded)
        m_dialogs->Tell(said + QStringLiteral("この読み込みの記録を %1 に残せなかったため、「読み込みを取り消す」では"
                                              "取り消せません（バックアップから戻すことはできます）。")
                                   .arg(BackupFolder(m_appDir)));
    else
        announce(said);
}

} // namespace sanvelo
