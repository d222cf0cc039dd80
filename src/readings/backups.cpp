/*
 * Makes, lists, reads and prunes copies of the diary in the backup folder, and keeps the record of
 * the last import beside them. MakeBackup reads the diary whole, takes the first free sequence for
 * the current second, writes the copy under the folder lock with a durable replace, then prunes
 * that kind through ListBackups, whose newest-first order makes the removed copies the oldest.
 * ParseBackupFileName accepts only names that BackupFileName would write again, so listing,
 * pruning and ReadBackup touch only the program's own files. The import record is header lines, a
 * blank line, then the added diary lines, each ended by CR LF.
 */
#include "readings/backups.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "platform/file_safety.h"
#include "readings/data_file.h"
#include "readings/diary_format.h"
#include "readings/kept_lines.h"

namespace sanvelo {

namespace {

const char* kindWord(BackupKind kind)
{
    switch (kind) {
    case BackupKind::Daily:
        return "daily";
    case BackupKind::Import:
        return "import";
    case BackupKind::Restore:
        return "restore";
    }
    // Reached only for a value outside the three kinds; such a value is named as a daily copy.
    return "daily";
}

QString stamp(const DateTime& t)
{
    // Each part is zero-padded: 13 December 2026 at 09:45:00 gives "20261213_094500", the form
    // readStamp reads back.
    return QStringLiteral("%1%2%3_%4%5%6")
        .arg(t.year(), 4, 10, QLatin1Char('0'))
        .arg(t.month(), 2, 10, QLatin1Char('0'))
        .arg(t.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

std::optional<DateTime> readStamp(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})_(\\d{2})(\\d{2})(\\d{2})$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return DateTime::fromParts(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                               m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
}

// Writes bytes to a file of the folder, whole or not at all.
bool writeInFolder(const QString& path, std::string_view bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The copy is written only while this lock is held; a lock that cannot be had counts as a
    // failed write.
    const FolderLock lock(path);
    if (!lock.Held())
        return false;
    return ReplaceFileDurably(path, bytes) != Durability::Failed;
}

// The copies of one kind beyond what is kept, removed oldest first.
void prune(const QString& appDir, BackupKind kind)
{
    const QDir folder(BackupFolder(appDir));
    int seen = 0;
    for (const BackupCopy& copy : ListBackups(appDir)) {
        if (copy.kind != kind)
            continue;
        // The list is newest first, so the first BackupsKept copies of the kind stay: with 30
        // daily copies kept, the 31st and every older one are removed.
        if (++seen > BackupsKept(kind))
            QFile::remove(folder.filePath(copy.fileName));
    }
}

} // namespace

int BackupsKept(BackupKind kind)
{
    return kind == BackupKind::Daily ? 30 : 10;
}

QString BackupFolder(const QString& appDir)
{
    return appDir + QStringLiteral("backup/");
}

QString BackupFileName(BackupKind kind, const DateTime& madeAt, int sequence)
{
    QString name = QStringLiteral("Datafile_%1_%2").arg(stamp(madeAt), QLatin1String(kindWord(kind)));
    if (sequence > 1)
        name += QStringLiteral("_%1").arg(sequence);
    return name + QStringLiteral(".txt");
}

std::optional<BackupCopy> ParseBackupFileName(const QString& fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("^Datafile_(\\d{8}_\\d{6})_(daily|import|restore)(?:_([2-9]|[1-9]\\d{1,5}))?\\.txt$"));
    const auto m = pattern.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    const auto at = readStamp(m.captured(1));
    if (!at)
        return std::nullopt;
    BackupCopy copy;
    copy.fileName = fileName;
    copy.madeAt = *at;
    const QString kind = m.captured(2);
    copy.kind = kind == QLatin1String("import")    ? BackupKind::Import
                : kind == QLatin1String("restore") ? BackupKind::Restore
                                                   : BackupKind::Daily;
    // No suffix means the first copy of that second.
    copy.sequence = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
    // A name the program would not write for this copy (a sequence with a
    // leading zero, say) is someone else's file.
    if (BackupFileName(copy.kind, copy.madeAt, copy.sequence) != fileName)
        return std::nullopt;
    return copy;
}

std::vector<BackupCopy> ListBackups(const QString& appDir)
{
    std::vector<BackupCopy> copies;
    const QDir folder(BackupFolder(appDir));
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        // Links and anything but plain files are passed over, so a link named like a copy is
        // neither listed nor removed by pruning.
        if (!entry.isFile() || entry.isSymLink())
            continue;
        if (auto copy = ParseBackupFileName(entry.fileName()))
            copies.push_back(*copy);
    }
    // Within one second the higher sequence was written later, so it sorts first too.
    std::sort(copies.begin(), copies.end(), [](const BackupCopy& a, const BackupCopy& b) {
        if (a.madeAt != b.madeAt)
            return a.madeAt > b.madeAt;
        return a.sequence > b.sequence;
    });
    return copies;
}

int CountReadings(std::string_view diaryBytes)
{
    int count = 0;
    ForEachDiaryLine(WithoutByteOrderMark(diaryBytes), [&](const DiaryLine& line) {
        // A line counts only when its first field is present and reads as a date.
        if (!line.fields[0].empty() && ReadTakenAt(line.fields[0]))
            ++count;
    });
    return count;
}

BackupResult MakeBackup(const QString& appDir, BackupKind kind, const DateTime& now)
{
    const QString diary = DataFilePath(appDir);
    BackupResult result;
    if (!QFileInfo::exists(diary)) {
        result.outcome = BackupResult::NothingToCopy;
        return result;
    }
    const std::optional<QByteArray> bytes = ReadWholeFile(diary);
    // The outcome is still Failed here.
    if (!bytes)
        return result;
    const QDir folder(BackupFolder(appDir));
    int sequence = 1;
    // With "..._daily.txt" and "..._daily_2.txt" already in the folder, the new copy gets sequence
    // 3.
    while (QFileInfo::exists(folder.filePath(BackupFileName(kind, now, sequence))))
        ++sequence;
    result.fileName = BackupFileName(kind, now, sequence);
    if (!writeInFolder(folder.filePath(result.fileName),
                       std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()))))
        return result;
    result.outcome = BackupResult::Made;
    // Pruning comes after the write, so the new copy is among those kept and a failed write
    // removes nothing.
    prune(appDir, kind);
    return result;
}

BackupResult MakeDailyBackupIfDue(const QString& appDir, const DateTime& now)
{
    for (const BackupCopy& copy : ListBackups(appDir)) {
        // Any daily copy from the same calendar day counts, whatever its time of day.
        if (copy.kind == BackupKind::Daily && copy.madeAt.dayStart() == now.dayStart()) {
            BackupResult none;
            none.outcome = BackupResult::NothingToCopy;
            return none;
        }
    }
    return MakeBackup(appDir, BackupKind::Daily, now);
}

std::optional<QByteArray> ReadBackup(const QString& appDir, const QString& fileName)
{
    // Only names of the program's own pattern are read, and these hold no folder separators, so
    // the path stays inside the folder.
    if (!ParseBackupFileName(fileName))
        return std::nullopt;
    return ReadWholeFile(QDir(BackupFolder(appDir)).filePath(fileName));
}

bool WriteImportRecord(const QString& appDir, const ImportRecord& record)
{
    QByteArray out("Sanvelo import\r\nmade=");
    out += stamp(record.madeAt).toLatin1();
    out += "\r\nsource=";
    QString source = record.source;
    // Line breaks in the source become spaces so that it stays on its one header line.
    source.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    out += source.toUtf8();
    out += "\r\n\r\n";
    for (const QByteArray& line : record.lines) {
        out += line;
        out += "\r\n";
    }
    return writeInFolder(QDir(BackupFolder(appDir)).filePath(QLatin1String(kImportRecordName)),
                         std::string_view(out.constData(), static_cast<std::size_t>(out.size())));
}

std::optional<ImportRecord> ReadImportRecord(const QString& appDir)
{
    const auto bytes = ReadWholeFile(QDir(BackupFolder(appDir)).filePath(QLatin1String(kImportRecordName)));
    if (!bytes)
        return std::nullopt;
    const QList<QByteArray> lines = bytes->split('\n');
    // Line i without its trailing CR, or empty past the last line, so the checks below never index
    // out of range.
    auto text = [&](qsizetype i) { return i < lines.size() ? QByteArray(lines[i]).chopped(lines[i].endsWith('\r') ? 1 : 0) : QByteArray(); };
    if (text(0) != "Sanvelo import" || !text(1).startsWith("made=") || !text(2).startsWith("source=") ||
        !text(3).isEmpty())
        return std::nullopt;
    // The 5 skips "made="; the 7 below skips "source=".
    const auto made = readStamp(QString::fromLatin1(text(1).mid(5)));
    if (!made)
        return std::nullopt;
    ImportRecord record;
    record.madeAt = *made;
    record.source = QString::fromUtf8(text(2).mid(7));
    for (qsizetype i = 4; i < lines.size(); ++i) {
        const QByteArray line = text(i);
        // The CR LF after the last line leaves one empty piece at the end of the split, which is
        // no added line; empty lines before it are kept.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        record.lines.push_back(line);
    }
    return record;
}

bool RemoveImportRecord(const QString& appDir)
{
    const QString path = QDir(BackupFolder(appDir)).filePath(QLatin1String(kImportRecordName));
    // A record that is not there counts as removed.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

} // namespace sanvelo
