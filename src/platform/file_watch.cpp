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
    m_watcher.addPath(QFileInfo(m_path).absolutePath());
    rewatch();
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::noticed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::noticed);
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
    emit changed();
}

void FileWatch::rewatch()
{
    struct stat st;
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
