#include "platform/file_safety.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sanvelo {

namespace {

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

// Opens a folder for locking or syncing; -1 when it cannot be opened.
int openFolder(const QString& folder)
{
    return ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The folder where a replacement of path lands: a symlink's target is what
// gets replaced, so its folder is the one to sync.
QString folderOfTarget(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return QFileInfo(target).absolutePath();
    }
    return info.absolutePath();
}

// The new file takes over who may read and write the old one: a diary in a
// folder shared with a group stays writable for that group. Only root may give
// a file away, so for everyone else the owner stays the writer; the group is
// kept where the writer belongs to it.
void keepOwnership(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    // After the owner: a change of owner may clear bits of the mode.
    (void)::fchmod(fd, old.st_mode & 07777);
}

} // namespace

bool OpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
    // Non-blocking, so that a FIFO opens at once instead of waiting for a
    // writer; what was opened is then looked at through the descriptor itself.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    if (!file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

FolderLock::FolderLock(const QString& filePath, std::chrono::milliseconds wait)
{
    // The folder of what gets replaced: copies that reach one diary through
    // links in different folders still meet at one lock.
    m_fd = openFolder(folderOfTarget(filePath));
    if (m_fd < 0) {
        // A folder the user may write but not list (mode 0333), or one that
        // is gone: no lock to be had, and the write itself tells whether it
        // can be done. Only another holder makes a writer give up.
        m_held = true;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            // No locks on this file system (some network and FUSE mounts):
            // saving goes on unserialised, as it would have without the lock,
            // rather than never.
            m_held = true;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

FolderLock::~FolderLock()
{
    // Closing the folder releases the lock.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ReplaceFileDurably(const QString& path, std::string_view bytes)
{
    struct stat old;
    const bool hadOld = ::stat(nativePath(path).constData(), &old) == 0;
    // A FIFO or a device named like the file is not replaced by a file.
    if (hadOld && !S_ISREG(old.st_mode))
        return false;

    // QSaveFile writes beside the file and renames over it; it removes its
    // temporary file when the save is given up. Its commit does not look at
    // what the final flush reports, though: a disk that fills up while the
    // buffer goes out would still have the cut-off file renamed over the old
    // one. So the flush and the sync are done and checked here first.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    if (hadOld)
        keepOwnership(file.handle(), old);
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;

    // The rename itself is durable only once the folder is synced. The file is
    // in place and whole by now, so a folder that cannot be synced (some file
    // systems refuse) does not make the save a failure: telling the user it
    // failed would only have the reading typed in twice.
    const int folder = openFolder(folderOfTarget(path));
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace sanvelo
