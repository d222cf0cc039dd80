/*
 * Turns a report into PDF bytes in memory and writes bytes over a file without ever leaving it
 * half-written. WriteFileBeside creates a hidden temporary file in the target's folder, gives it
 * the old file's mode, writes and syncs it, then renames it over the target and syncs the folder.
 * Each step returns an errno value, and TemporaryFile removes the temporary file on any early
 * return. FileWriteFailureText turns such a value into the message's words.
 */
#include "platform/report_file.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/report_document.h"
#include "report/report_request.h"

namespace sanvelo {

namespace {

// Closes the descriptor and removes the temporary file unless released.
class TemporaryFile {
public:
    explicit TemporaryFile(QByteArray name) : m_name(std::move(name))
    {
        // mkstemp fills in the trailing XXXXXX inside m_name's own buffer, so name() gives the
        // real file name; on failure fd is -1 and nothing is unlinked.
        m_fd = ::mkstemp(m_name.data());
        m_created = m_fd >= 0;
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // After a successful rename the name is taken by the target, so keep() stops it from being
        // removed.
        if (m_created && !m_kept)
            ::unlink(m_name.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return m_fd; }
    const char* name() const { return m_name.constData(); }
    // 0, or the error of the close.
    int close()
    {
        const int result = ::close(m_fd);
        // Cleared so the destructor does not close the descriptor a second time.
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }
    void keep() { m_kept = true; }

private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_created = false;
    bool m_kept = false;
};

// Retries on EINTR and continues after partial writes; a write of 0 bytes is reported as ENOSPC; 0
// once every byte is written.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        at += written;
        left -= written;
    }
    return 0;
}

} // namespace

QByteArray DiaryReportPdfBytes(const DiarySnapshot& diary, const ReportRequest& request, const QPageLayout& layout,
                               int resolution)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(resolution);
        writer.setPageLayout(layout);
        writer.setCreator(QStringLiteral("Sanvelo"));
        writer.setTitle(DiaryReportTitle(request));
        if (!PaintDiaryReport(writer, diary, request))
            return {};
    }
    return bytes;
}

int WriteFileBeside(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const QByteArray final = QFile::encodeName(target.absoluteFilePath());
    // In the same folder, so the rename stays within one file system: "/a/r.pdf" gets
    // "/a/.r.pdf.XXXXXX".
    TemporaryFile temp(folder + "/." + QFile::encodeName(target.fileName()) + ".XXXXXX");
    if (temp.fd() < 0)
        return errno;

    // The mode of the file it replaces, or what a new file gets.
    struct stat old {};
    mode_t mode = 0;
    if (::stat(final.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // The umask can be read only by setting it, so it is restored at once; a umask of 022
        // gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(temp.fd(), mode) != 0)
        return errno;
    if (const int error = writeAll(temp.fd(), bytes))
        return error;
    if (::fsync(temp.fd()) != 0)
        return errno;
    if (const int error = temp.close())
        return error;
    if (::rename(temp.name(), final.constData()) != 0)
        return errno;
    temp.keep();
    // The rename itself to the disk.
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

QString FileWriteFailureText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空きが足りません。");
    case EFBIG:
        return QStringLiteral("保存先に空きが足りません（ファイルの大きさの上限を超えました）。");
    case EROFS:
        return QStringLiteral("保存先のフォルダーは読み取り専用です。");
    case EACCES:
    case EPERM:
        return QStringLiteral("保存先のフォルダーに書き込む権限がありません。");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("保存先のフォルダーがありません。");
    default:
        return QStringLiteral("書き込みに失敗しました（エラー番号 %1）。").arg(error);
    }
}

} // namespace sanvelo
