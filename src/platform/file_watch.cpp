#include "platform/file_watch.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace sanvelo {

FileWatch::FileWatch(const QString& path, QObject* parent)
    : QObject(parent), m_path(QFileInfo(path).absoluteFilePath())
{
    for (QTimer* timer : {&m_quiet, &m_longest})
        timer->setSingleShot(true);
    m_quiet.setInterval(kQuiet);
    m_longest.setInterval(kLongest);
    connect(&m_quiet, &QTimer::timeout, this, &FileWatch::settled);
    connect(&m_longest, &QTimer::timeout, this, &FileWatch::settled);

    // The folder tells of the file being created, renamed over or deleted;
    // only the file's own watch tells of a change in place.
    rewatch();
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::noticed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::noticed);

    m_seen = look();
    m_look.setInterval(kLook);
    connect(&m_look, &QTimer::timeout, this, &FileWatch::lookAgain);
    m_look.start();
}

FileWatch::State FileWatch::look() const
{
    State now;
    struct stat st;
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        now.there = true;
        now.device = st.st_dev;
        now.inode = st.st_ino;
        now.size = st.st_size;
        now.modifiedSeconds = st.st_mtim.tv_sec;
        now.modifiedNanoseconds = st.st_mtim.tv_nsec;
    }
    if (::stat(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), &st) == 0) {
        now.folderDevice = st.st_dev;
        now.folderInode = st.st_ino;
    }
    return now;
}

void FileWatch::lookAgain()
{
    // Changes the notices told of are already on their way to `changed`.
    if (m_quiet.isActive())
        return;
    const State now = look();
    if (now == m_seen)
        return;
    m_seen = now;
    noticed();
}

void FileWatch::noticed()
{
    rewatch();
    if (!m_longest.isActive())
        m_longest.start();
    m_quiet.start();
}

void FileWatch::settled()
{
    m_quiet.stop();
    m_longest.stop();
    rewatch();
    m_seen = look();
    emit changed();
}

void FileWatch::rewatch()
{
    // A folder moved away takes its watch with it; the folder now at the path
    // gets a watch of its own.
    const QString folder = QFileInfo(m_path).absolutePath();
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0 &&
        (!m_watcher.directories().contains(folder) || st.st_dev != m_folderDevice || st.st_ino != m_folderInode)) {
        m_watcher.removePath(folder);
        if (m_watcher.addPath(folder)) {
            m_folderDevice = st.st_dev;
            m_folderInode = st.st_ino;
        }
    }

    const bool there = ::stat(QFile::encodeName(m_path).constData(), &st) == 0;
    bool watched = m_watcher.files().contains(m_path);
    if (watched && (!there || st.st_dev != m_device || st.st_ino != m_inode)) {
        m_watcher.removePath(m_path);
        watched = false;
    }
    if (!watched && there && m_watcher.addPath(m_path)) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
}

} // namespace sanvelo
