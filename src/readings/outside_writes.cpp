/*
 * Watches replaced diaries' open files and reads what was appended past a known length. Appended()
 * reads each file from its known offset to its current size, keeps only whole lines while the
 * watch runs, and records in offered how far it gave; Merged() then commits offered to known.
 * Watching() closes and drops files whose watch has ended and that hold nothing unmerged.
 */
#include "readings/outside_writes.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace sanvelo {

ReplacedDiaries::~ReplacedDiaries()
{
    for (const Entry& e : m_entries)
        ::close(e.fd);
}

void ReplacedDiaries::Add(int fd, off_t known)
{
    m_entries.push_back({fd, known, known, std::chrono::steady_clock::now() + kWatch});
}

QByteArray ReplacedDiaries::Appended()
{
    QByteArray all;
    const auto now = std::chrono::steady_clock::now();
    for (Entry& e : m_entries) {
        // Reset first, so a file that gives nothing now cannot carry an older offer into Merged().
        e.offered = e.known;
        struct stat st;
        if (::fstat(e.fd, &st) != 0 || st.st_size <= e.known)
            continue;
        QByteArray more(static_cast<qsizetype>(st.st_size - e.known), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < more.size()) {
            const ssize_t n = ::pread(e.fd, more.data() + got, static_cast<size_t>(more.size() - got), e.known + got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        more.resize(got);
        // A line still being written is left for a later look.
        if (now < e.until) {
            // With no line end, lastIndexOf gives -1 and everything is dropped; "120\r\n13" keeps
            // its first five bytes.
            const qsizetype lastEnd = std::max(more.lastIndexOf('\n'), more.lastIndexOf('\r'));
            more.resize(lastEnd + 1);
        }
        if (more.isEmpty())
            continue;
        e.offered = e.known + more.size();
        if (!all.isEmpty() && !all.endsWith('\n') && !all.endsWith('\r'))
            all.append("\r\n");
        all.append(more);
    }
    return all;
}

void ReplacedDiaries::Merged()
{
    for (Entry& e : m_entries)
        e.known = e.offered;
}

bool ReplacedDiaries::Watching()
{
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(m_entries, [&](const Entry& e) {
        struct stat st;
        const bool more = ::fstat(e.fd, &st) == 0 && st.st_size > e.known;
        if (now < e.until || more)
            return false;
        ::close(e.fd);
        return true;
    });
    return !m_entries.empty();
}

} // namespace sanvelo
