#include "platform/file_safety.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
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
// gets replaced, so its folder is the one to lock and sync.
QString folderOfTarget(const QString& path);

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

FolderLock::FolderLock(const QString& filePath, std::chrono::milliseconds wait, const std::atomic<bool>* cancel)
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
            m_exclusive = true;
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
        if (std::chrono::steady_clock::now() >= deadline || (cancel && cancel->load()))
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

bool FileIdentity::Unchanged(const FileIdentity& o) const
{
    auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return SameFile(o) && (!there || (size == o.size && same(modified, o.modified) && same(changed, o.changed)));
}

namespace {

FileIdentity identityOf(const struct stat& st)
{
    FileIdentity id;
    id.there = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
}

constexpr char kOwnMark[] = ".sanvelo-";
constexpr int kOwnSuffixLength = 6;

QString newTemporaryName(const QString& target)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < kOwnSuffixLength; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    const QFileInfo info(target);
    return info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1String(kOwnMark) + suffix;
}

bool writeAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int syncFolderOf(const QString& path, int (*sync)(int))
{
    const int folder = openFolder(QFileInfo(path).absolutePath());
    if (folder < 0)
        return -1;
    const int r = (sync ? sync : ::fsync)(folder);
    ::close(folder);
    return r;
}

} // namespace

namespace {
QString folderOfTarget(const QString& path) { return QFileInfo(ReplacedPath(path)).absolutePath(); }
} // namespace

FileIdentity IdentityOfPath(const QString& path)
{
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) != 0)
        return {};
    return identityOf(st);
}

FileIdentity IdentityOfDescriptor(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    return identityOf(st);
}

QString ReplacedPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // A dangling link is followed too: the file is created where it points.
        QString target = info.symLinkTarget();
        for (int hops = 0; hops < 40 && QFileInfo(target).isSymLink(); ++hops)
            target = QFileInfo(target).symLinkTarget();
        if (!target.isEmpty())
            return target;
    }
    return info.absoluteFilePath();
}

bool IsOwnTemporaryOf(const QString& entryName, const QString& fileName)
{
    const QString prefix = QLatin1Char('.') + fileName + QLatin1String(kOwnMark);
    if (!entryName.startsWith(prefix) || entryName.size() != prefix.size() + kOwnSuffixLength)
        return false;
    for (qsizetype i = prefix.size(); i < entryName.size(); ++i) {
        const QChar c = entryName[i];
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return true;
}

int RemoveOwnTemporaries(const QString& path)
{
    const QString target = ReplacedPath(path);
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    int removed = 0;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!IsOwnTemporaryOf(name, info.fileName()))
            continue;
        // Only a regular file of that name: a link or anything else someone
        // put there is not ours.
        struct stat st;
        const QByteArray native = nativePath(folder.filePath(name));
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(native.constData()) == 0)
            ++removed;
    }
    return removed;
}

int RemoveLeftoversOfKilledWriters(const QString& path)
{
    const FolderLock lock(path, std::chrono::milliseconds(0));
    return lock.Exclusive() ? RemoveOwnTemporaries(path) : 0;
}

FileReplacement::FileReplacement(const QString& path) : m_target(ReplacedPath(path)) {}

FileReplacement::~FileReplacement()
{
    if (!m_inPlace || m_exchanged)
        dropTemporary();
}

void FileReplacement::dropTemporary()
{
    if (!m_temp.isEmpty())
        (void)::unlink(nativePath(m_temp).constData());
    m_temp.clear();
}

bool FileReplacement::Write(std::string_view bytes)
{
    dropTemporary();
    m_inPlace = false;
    m_exchanged = false;
    struct stat old;
    const bool hadOld = ::stat(nativePath(m_target).constData(), &old) == 0;
    // A FIFO or a device named like the file is not replaced by a file.
    if (hadOld && !S_ISREG(old.st_mode))
        return false;
    // The rename would go through on a read-only file in a writable folder;
    // the file's own protection is what its owner set, so it is honoured.
    if (hadOld && ::access(nativePath(m_target).constData(), W_OK) != 0)
        return false;

    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_temp = newTemporaryName(m_target);
        // The mode a new file gets from the umask; an old file's is set below.
        fd = ::open(nativePath(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) {
            m_temp.clear();
            return false;
        }
    }
    if (fd < 0) {
        m_temp.clear();
        return false;
    }
    // Every byte written and synced before the file may take the old one's
    // place: a disk that fills up half-way leaves the old file as it was.
    bool ok = writeAll(fd, bytes);
    if (ok && hadOld)
        keepOwnership(fd, old);
    ok = ok && ::fsync(fd) == 0;
    if (ok)
        m_written = IdentityOfDescriptor(fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        dropTemporary();
    return ok;
}

bool FileReplacement::PutInPlace(bool mustBeNew)
{
    if (m_temp.isEmpty() || m_inPlace)
        return false;
    const QByteArray from = nativePath(m_temp);
    const QByteArray to = nativePath(m_target);
    // Exchanged, the file that stands at the path at this very moment is kept
    // under the temporary name: if it is not the one the new content was made
    // from, nothing is lost and the caller can undo.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                    mustBeNew ? RENAME_NOREPLACE : RENAME_EXCHANGE) == 0) {
        m_inPlace = true;
        m_exchanged = !mustBeNew;
        return true;
    }
    if (errno == EEXIST)
        return false; // a file appeared where there was none
    if (errno == ENOENT && !mustBeNew) {
        // The file went away meanwhile: nothing to exchange with.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            m_inPlace = true;
            return true;
        }
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system that knows neither (some network and FUSE mounts).
    if (::rename(from.constData(), to.constData()) != 0)
        return false;
    m_inPlace = true;
    return true;
}

bool FileReplacement::SwapBack()
{
    if (!m_inPlace || !m_exchanged)
        return false;
    if (::renameat2(AT_FDCWD, nativePath(m_temp).constData(), AT_FDCWD, nativePath(m_target).constData(),
                    RENAME_EXCHANGE) != 0)
        return false;
    m_inPlace = false;
    m_exchanged = false;
    return true;
}

Durability FileReplacement::Finish()
{
    if (!m_inPlace)
        return Durability::Failed;
    if (m_exchanged)
        dropTemporary();
    m_temp.clear();
    m_exchanged = false;
    // The rename is durable only once the folder is synced. The file is in
    // place and whole by now, so a folder that cannot be synced does not make
    // the save a failure (that would only have the reading typed in twice);
    // the caller says what it means.
    return syncFolderOf(m_target, syncFolder) == 0 ? Durability::Durable : Durability::FolderNotSynced;
}

Durability ReplaceFileDurably(const QString& path, std::string_view bytes)
{
    FileReplacement replacement(path);
    if (!replacement.Write(bytes))
        return Durability::Failed;
    // A plain replacement: whatever stands at the path goes.
    if (!replacement.PutInPlace())
        return Durability::Failed;
    return replacement.Finish();
}

} // namespace sanvelo
