#pragma once

// The careful ways the program reads and replaces its own files (the diary and
// the settings), which a desktop shares with editors, sync clients and other
// copies of the program.

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace sanvelo {

// Opens path for reading when it is a regular file (or a symlink to one).
// Anything else, a FIFO or a device named like the file, counts as a file that
// cannot be opened: opening a FIFO would block until some other program writes
// into it. `mode` may add QIODevice::Unbuffered.
bool OpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode = QIODevice::ReadOnly);

// Holds the advisory lock of the folder that holds a file (a symlink's target
// for a link), so that the read-change-replace of that file by one copy of the
// program never interleaves with another copy's. Every writer of the program's
// files in a folder takes the same lock. It is not re-entrant: a process that
// asks for it twice waits for itself.
class FolderLock {
public:
    // How long a writer waits for another copy before it gives up.
    static constexpr std::chrono::milliseconds kDefaultWait{3000};

    // Waits at most `wait` for the lock of the folder of filePath. A folder
    // that cannot be opened (listing it is not allowed) or whose file system
    // keeps no locks counts as locked: the writer then goes on as it would
    // without the lock.
    // `cancel`, set from another thread, ends the wait early.
    explicit FolderLock(const QString& filePath, std::chrono::milliseconds wait = kDefaultWait,
                        const std::atomic<bool>* cancel = nullptr);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False only when another holder kept the lock for the whole wait.
    bool Held() const { return m_held; }
    // The lock itself was taken, not assumed for a folder that has none: no
    // other copy of the program is writing in the folder meanwhile.
    bool Exclusive() const { return m_held && m_exclusive; }

private:
    int m_fd = -1;
    bool m_held = false;
    bool m_exclusive = false;
};

// What tells one file from another, and a file changed since it was looked
// at from one that was not: another program may replace the diary by
// renaming a new file over it (a new inode), or rewrite it in place (a new
// size, modification or change time).
struct FileIdentity {
    bool there = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    // The same file, whatever became of its content.
    bool SameFile(const FileIdentity& o) const
    {
        return there == o.there && (!there || (device == o.device && inode == o.inode));
    }
    // The same file, and nothing written to it (to the clock's resolution).
    bool Unchanged(const FileIdentity& o) const;
};
FileIdentity IdentityOfPath(const QString& path);
FileIdentity IdentityOfDescriptor(int fd);

// The file a replacement of path replaces: the end of a chain of symlinks, or
// path itself. The link stays a link.
QString ReplacedPath(const QString& path);

// The program's own name for a new file beside `file` before it is renamed
// into place: "." + its name + ".sanvelo-" + six letters and digits. A save
// that is killed before its rename leaves one; nothing else is ever named so.
bool IsOwnTemporaryOf(const QString& entryName, const QString& fileName);
// Removes what killed writers left beside path's target under the program's
// own temporary names, and nothing else; returns how many. Only for a holder
// of the folder's lock that is Exclusive(): then no writer of the program is
// between its write and its rename.
int RemoveOwnTemporaries(const QString& path);
// The same at start-up: takes the folder's lock without waiting and removes
// them only when no other copy holds it.
int RemoveLeftoversOfKilledWriters(const QString& path);

// How a replacement ended.
enum class Durability {
    Failed,          // nothing changed: the old file is whole
    Durable,         // in place, and the folder synced: it survives a power cut
    FolderNotSynced, // in place, but the folder could not be synced
};

// A new content for a file, written beside it under the program's own
// temporary name and put in its place in one step. Where the file system can,
// the step exchanges the two names (renameat2 RENAME_EXCHANGE), so the file
// that stood at the path until that moment is still there, under the
// temporary name, to be looked at: a file another program renamed over the
// path after the last look is not lost, and the exchange can be undone.
// Elsewhere it is a plain rename.
class FileReplacement {
public:
    explicit FileReplacement(const QString& path);
    // Removes a new file that was never put in place.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Writes bytes into a new temporary file (dropping one written before),
    // flushed and synced, with the mode, group and (where allowed) owner of
    // the file now at the path. False, and nothing left behind, on any error.
    bool Write(std::string_view bytes);
    // Puts the written file at the path. False, nothing changed, when it
    // cannot be (or, `mustBeNew`, when a file appeared at the path).
    bool PutInPlace(bool mustBeNew = false);
    // After PutInPlace: the file that stood at the path now stands at
    // TemporaryPath(); false after a plain rename.
    bool Exchanged() const { return m_exchanged; }
    // After an exchange: the two files change places again, the new file is
    // the temporary one again and may be written anew. False when that
    // failed.
    bool SwapBack();
    // After PutInPlace: removes what stands under the temporary name (the
    // file replaced) and syncs the folder.
    Durability Finish();

    const QString& TargetPath() const { return m_target; }
    const QString& TemporaryPath() const { return m_temp; }
    // The new file as written: how big, and which.
    const FileIdentity& Written() const { return m_written; }

    // Tests only: the folder's fsync, to make it fail.
    int (*syncFolder)(int fd) = nullptr;

private:
    void dropTemporary();

    QString m_target;
    QString m_temp;
    bool m_inPlace = false;
    bool m_exchanged = false;
    FileIdentity m_written;
};

// Replaces the file at path with `bytes`, atomically, through a
// FileReplacement with a plain rename: the new content is written beside the
// file, flushed, synced and checked, takes over the old file's mode, group
// and (where this process may set it) owner, and only then is renamed over
// the file; the folder is synced after the rename. A symlink keeps its link
// and its target is replaced whole. Failed, and the old file left whole, when
// anything before the rename fails, or when path names something that is not
// a regular file. The caller holds the FolderLock.
Durability ReplaceFileDurably(const QString& path, std::string_view bytes);

} // namespace sanvelo
