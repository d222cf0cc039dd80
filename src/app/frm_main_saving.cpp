// How the window writes the diary beside other programs: the editor opened by
// 編集, another copy of the program holding the lock, a program that drops
// readings this window saved, and the bytes a script appends to a diary a
// save has just replaced.

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <optional>
#include <thread>

#include "app/frm_main.h"
#include "platform/dialogs.h"
#include "platform/file_safety.h"
#include "readings/data_file.h"
#include "readings/diary_snapshot.h"
#include "readings/insert_reading.h"
#include "readings/outside_writes.h"

namespace sanvelo {

namespace {

const QString kEditorOpen = QStringLiteral("編集中：エディターを閉じると保存します");
const QString kWaiting = QStringLiteral("保存を待っています（Esc でやめます）");
const QString kCloseWhileWaiting = QStringLiteral("保存を待っています。保存をやめて終了しますか？");

// How long a save waits, off the event loop, for another copy of the program.
constexpr std::chrono::seconds kLongestWait{60};

std::string_view viewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The line as a whole line of the diary's bytes.
bool holdsLine(std::string_view diary, const std::string& line)
{
    for (std::size_t at = diary.find(line); at != std::string_view::npos; at = diary.find(line, at + 1)) {
        const bool starts = at == 0 || diary[at - 1] == '\n' || diary[at - 1] == '\r';
        const std::size_t end = at + line.size();
        const bool ends = end == diary.size() || diary[end] == '\n' || diary[end] == '\r';
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace

void frmMain::startSaving()
{
    m_replaced = std::make_unique<ReplacedDiaries>();
    // What killed saves of this diary or of the settings left beside them.
    RemoveLeftoversOfKilledWriters(DataFilePath(m_appDir));
    RemoveLeftoversOfKilledWriters(m_settingsPath);
    m_mergeTimer = new QTimer(this);
    m_mergeTimer->setInterval(250);
    connect(m_mergeTimer, &QTimer::timeout, this, [this] { mergeAppended(); });
}

void frmMain::mergeAppended()
{
    if (m_saving || !m_replaced->Watching()) {
        if (!m_saving)
            m_mergeTimer->stop();
        return;
    }
    SaveContext context;
    context.replaced = m_replaced.get();
    context.lockWait = std::chrono::milliseconds(0);
    // What the merge brought is drawn as any other change on disk is.
    if (MergeAppended(DataFilePath(m_appDir), context))
        diaryChangedOnDisk();
}

bool frmMain::deferSaveWhileEditing()
{
    if (m_editorsOpen == 0)
        return false;
    // The editor holds the diary as it was when it opened it; a reading
    // written now would be lost to its next save. The values stay typed and
    // are saved when it has exited.
    m_saveAfterEditor = true;
    showReadout(lblstatus, kEditorOpen);
    return true;
}

void frmMain::editWithEditor(const std::function<void()>& openAndWait)
{
    ++m_editorsOpen;
    openAndWait();
    --m_editorsOpen;
    // What the editor left is the user's own: readings it dropped are not
    // offered back.
    m_savedLines.clear();
    if (m_editorsOpen == 0 && m_saveAfterEditor) {
        m_saveAfterEditor = false;
        SaveReading();
    }
}

SaveResult frmMain::saveLine(const std::string& line)
{
    const QString path = DataFilePath(m_appDir);
    backUpBeforeFirstSaveOfDay();
    SaveContext context;
    context.replaced = m_replaced.get();
    context.lockWait = std::chrono::milliseconds(0);
    const SaveResult first = InsertReading(path, line, context);
    if (first.outcome() != SaveResult::Busy)
        return first;

    // Another copy holds the lock. The wait goes on in a thread of its own
    // while the window stays responsive; nothing typed can change meanwhile,
    // and Esc gives up.
    m_cancelSave = false;
    context.lockWait = kLongestWait;
    context.cancel = &m_cancelSave;
    setWaitingForSave(true);
    std::optional<SaveResult> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result.emplace(InsertReading(path, line, context));
        done = true;
    });
    // The save's own wait ends it (cancelled or given up): no limit here.
    waitOffEventLoop([&] { return done.load(); }, std::chrono::hours(24));
    worker.join();
    setWaitingForSave(false);
    return *result;
}

bool frmMain::waitOffEventLoop(const std::function<bool()>& done, std::chrono::milliseconds longest)
{
    if (done())
        return true;
    const auto start = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    bool came = false;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        came = done();
        if (came || std::chrono::steady_clock::now() - start >= longest)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return came;
}

void frmMain::setWaitingForSave(bool waiting)
{
    m_saving = waiting;
    for (QLineEdit* field : txtAfter)
        field->setReadOnly(waiting);
    mnuEdit->setEnabled(!waiting);
    if (waiting)
        showReadout(lblstatus, kWaiting);
}

bool frmMain::keyWhileSaving(QKeyEvent* event)
{
    if (!m_saving)
        return false;
    if (event->key() == Qt::Key_Escape)
        m_cancelSave = true;
    // Enter starts no second save while one waits.
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape;
}

bool frmMain::afterSave(const SaveResult& result, const std::string& line)
{
    if (!result) {
        if (result.outcome() == SaveResult::Cancelled)
            showReadout(lblstatus, QString());
        else
            m_dialogs->Tell(result.message());
        return false;
    }
    m_savedLines.push_back(line);
    tellBackupFailure();
    if (m_replaced->Watching())
        m_mergeTimer->start();
    if (result.FolderNotSynced())
        m_dialogs->Tell(result.warning());
    return true;
}

QString frmMain::savedStatus(const SaveResult& result) const
{
    return result.FolderNotSynced() ? QStringLiteral("OK（未同期）") : QStringLiteral("OK");
}

void frmMain::offerBackDroppedReadings()
{
    if (m_savedLines.empty() || m_editorsOpen > 0)
        return;
    const std::optional<QByteArray> now = ReadWholeFile(DataFilePath(m_appDir));
    if (!now)
        return;
    std::vector<std::string> dropped;
    std::erase_if(m_savedLines, [&](const std::string& line) {
        if (holdsLine(viewOf(*now), line))
            return false;
        dropped.push_back(line);
        return true;
    });
    if (dropped.empty())
        return;
    // Asked once for this change: what the user declines is not asked again.
    QString list;
    for (const std::string& line : dropped)
        list += QLatin1Char('\n') + QString::fromStdString(line).replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (!m_dialogs->AskYesNo(QStringLiteral("ほかのプログラムの変更で、この画面から保存した次の読み取りが日記から"
                                            "消えました。元に戻しますか？") +
                             list))
        return;
    for (const std::string& line : dropped)
        if (!afterSave(saveLine(line), line))
            return;
    RedrawLong();
    RedrawShort();
}

void frmMain::waitForSettingsWrites()
{
    // Another copy in the middle of a write holds the folder's lock: the
    // settings written at close wait for it, the window turning meanwhile,
    // instead of being dropped after a short wait.
    if (m_init->WritesDone())
        return;
    showReadout(lblstatus, QStringLiteral("設定の保存を待っています"));
    waitOffEventLoop([this] { return m_init->WritesDone(); }, kLongestWait);
}

bool frmMain::closeWhileSaving(QCloseEvent* event)
{
    if (!m_saving)
        return false;
    if (!m_dialogs->AskYesNoDefaultNo(kCloseWhileWaiting)) {
        event->ignore();
        return true;
    }
    // The waiting save ends at once; the close goes on when it has.
    m_cancelSave = true;
    event->ignore();
    closeWhenSaveEnds();
    return true;
}

void frmMain::closeWhenSaveEnds()
{
    QTimer::singleShot(20, this, [this] {
        if (m_saving)
            closeWhenSaveEnds();
        else
            close();
    });
}

} // namespace sanvelo
