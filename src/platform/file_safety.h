#pragma once

// The careful ways the program reads and replaces its own files (the diary and
// the settings), which a desktop shares with editors, sync clients and other
// copies of the program.

#include <QFile>
#include <QString>

#include <chrono>
#include <string_view>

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
    explicit FolderLock(const QString& filePath, std::chrono::milliseconds wait = kDefaultWait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False only when another holder kept the lock for the whole wait.
    bool Held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// Replaces the file at path with `bytes`, atomically: the new content is
// written beside the file, flushed, synced and checked, takes over the old
// file's mode, group and (where this process may set it) owner, and only then
// is renamed over the file; the folder is synced after the rename, so a
// replacement that returned true survives a power cut. A symlink is followed
// and its target replaced. False, and the old file left whole, when anything
// before the rename fails, or when path names something that is not a regular
// file. The caller holds the FolderLock.
bool ReplaceFileDurably(const QString& path, std::string_view bytes);

} // namespace sanvelo
