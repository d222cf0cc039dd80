/*
 * Replaces the diary with a changed copy under the folder lock, starting again when another
 * program writes the file in between. ChangeDiary reads the current bytes through one descriptor
 * and hands them to a DiaryChange. It writes the result through a FileReplacement and puts it in
 * place only while the file's identity still matches what was read. ReplaceDiary and
 * RemoveDiaryLines are two such changes, and WithoutLines does the byte work of the removal.
 */
#include "readings/diary_rewrite.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <string_view>
#include <unordered_map>

#include "platform/file_safety.h"
#include "readings/kept_lines.h"
#include "readings/text_encoding.h"

namespace sanvelo {

namespace {

std::string_view viewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Each pass that finds the diary changed between reading and replacing starts over. After this
// many passes the save ends with KeptChanging.
constexpr int kAttempts = 20;

} // namespace

SaveResult ChangeDiary(const QString& dataPath, const DiaryChange& change, std::chrono::milliseconds lockWait)
{
    const FolderLock lock(dataPath, lockWait);
    if (!lock.Held())
        return SaveResult::Busy;
    // Leftover temporaries are removed only when the lock is held exclusively.
    if (lock.Exclusive())
        RemoveOwnTemporaries(dataPath);

    FileReplacement replacement(dataPath);
    const QString target = replacement.TargetPath();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The diary as it is now, read with nothing written to it meanwhile.
        QFile file;
        const bool there = OpenRegularFile(file, target, QIODevice::ReadOnly | QIODevice::Unbuffered);
        // A diary that exists but cannot be opened as a regular file is not treated as absent. It
        // is therefore not overwritten by a change made on empty bytes.
        if (!there && QFileInfo::exists(target))
            return SaveResult::CannotWrite;
        FileIdentity identity;
        QByteArray old;
        if (there) {
            identity = IdentityOfDescriptor(file.handle());
            old = file.readAll();
            if (file.error() != QFileDevice::NoError)
                return SaveResult::CannotWrite;
            // The identity is taken again after reading. If the file changed during readAll, or
            // the byte count differs from its size, the read is dropped and the pass repeats.
            if (!IdentityOfDescriptor(file.handle()).Unchanged(identity) || old.size() != identity.size)
                continue;
            if (IsUtf16Text(viewOf(old)))
                return SaveResult::Utf16;
            if (::access(QFile::encodeName(target).constData(), W_OK) != 0)
                return SaveResult::CannotWrite;
        }
        // old stays empty when no diary exists, so the change then sees empty bytes.
        const std::optional<QByteArray> out = change(old);
        // A change that gives nothing leaves the file untouched and still counts as saved.
        if (!out)
            return SaveResult::Saved;
        if (!replacement.Write(viewOf(*out)))
            return SaveResult::CannotWrite;

        // Another program may have written the diary since it was read: then
        // the change is made again on what it wrote.
        const FileIdentity before = IdentityOfPath(target);
        // A file that was read must still be the same one, and where none was read, none may have
        // appeared since. Otherwise the change is made again on the new bytes.
        if (there ? !before.Unchanged(identity) : before.there)
            continue;
        // If no diary was read and one exists now, another program created it meanwhile; this is
        // reported as KeptChanging, not as a write failure.
        if (!replacement.PutInPlace(!there))
            return QFileInfo::exists(target) && !there ? SaveResult(SaveResult::KeptChanging)
                                                       : SaveResult(SaveResult::CannotWrite);
        // After an exchange the old diary sits at the temporary path. It must be the file read,
        // with the size and modification time seen through the still-open descriptor, or the swap
        // is undone and the pass repeats.
        if (replacement.Exchanged() && there) {
            const FileIdentity swappedOut = IdentityOfPath(replacement.TemporaryPath());
            const FileIdentity read = IdentityOfDescriptor(file.handle());
            const bool same = swappedOut.SameFile(identity) && read.size == identity.size &&
                              read.modified.tv_sec == identity.modified.tv_sec &&
                              read.modified.tv_nsec == identity.modified.tv_nsec;
            if (!same) {
                if (!replacement.SwapBack())
                    return SaveResult::CannotWrite;
                continue;
            }
        }
        SaveResult saved(SaveResult::Saved);
        if (replacement.Finish() == Durability::FolderNotSynced)
            saved.SetFolderNotSynced();
        return saved;
    }
    return SaveResult::KeptChanging;
}

SaveResult ReplaceDiary(const QString& dataPath, const QByteArray& bytes, std::chrono::milliseconds lockWait)
{
    // The current bytes are ignored, but the lock, the UTF-16 refusal and the identity checks
    // still apply.
    return ChangeDiary(dataPath, [&](const QByteArray&) { return std::optional<QByteArray>(bytes); }, lockWait);
}

QByteArray WithoutLines(const QByteArray& diary, const std::vector<QByteArray>& lines, int* removed)
{
    // Counts how often each line is asked for, so a line is removed as many times as it is listed.
    // Asking for "x" twice in a diary with three "x" lines removes the first two and keeps the
    // third.
    std::unordered_map<std::string_view, int> wanted;
    for (const QByteArray& line : lines)
        ++wanted[viewOf(line)];
    QByteArray out;
    out.reserve(diary.size());
    int taken = 0;
    const std::string_view bytes = viewOf(diary);
    // A byte-order mark stays where it is; the first line is cut after it.
    const std::size_t mark = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    out.append(diary.constData(), static_cast<qsizetype>(mark));
    ForEachDiaryLine(bytes.substr(mark), [&](const DiaryLine& line) {
        const auto it = wanted.find(line.text);
        if (it != wanted.end() && it->second > 0) {
            --it->second;
            ++taken;
            // A removed line goes together with its own line end, while kept lines keep theirs
            // byte for byte.
            return;
        }
        out.append(line.text.data(), static_cast<qsizetype>(line.text.size()));
        out.append(line.end.data(), static_cast<qsizetype>(line.end.size()));
    });
    if (removed)
        *removed = taken;
    return out;
}

LinesRemoved RemoveDiaryLines(const QString& dataPath, const std::vector<QByteArray>& lines,
                              std::chrono::milliseconds lockWait)
{
    LinesRemoved outcome;
    outcome.result = ChangeDiary(
        dataPath,
        [&](const QByteArray& now) -> std::optional<QByteArray> {
            int removed = 0;
            QByteArray out = WithoutLines(now, lines, &removed);
            // The change can run once per pass, so these counts are rewritten each time and hold
            // those of the last pass.
            outcome.removed = removed;
            outcome.missing = static_cast<int>(lines.size()) - removed;
            // When nothing is found there is nothing to write: the diary stays as it is and the
            // result is Saved, with removed at 0.
            if (removed == 0)
                return std::nullopt;
            return out;
        },
        lockWait);
    return outcome;
}

} // namespace sanvelo
