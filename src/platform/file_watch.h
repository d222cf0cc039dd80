#pragma once

// Watching one file that other programs change: an editor saving it, a sync
// client bringing a copy from another machine, another copy of this program.
// They change it in place, replace it by renaming a new file over it, delete
// it or create it; every way ends in one `changed` a moment after the last
// change of a burst, so a sync client that writes a file in pieces causes one
// look at it, not dozens.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <sys/types.h>

namespace sanvelo {

class FileWatch final : public QObject {
    Q_OBJECT
public:
    // After a change, `changed` waits until the file has been quiet this
    // long, but never longer than kLongest after the first change of a burst.
    static constexpr std::chrono::milliseconds kQuiet{250};
    static constexpr std::chrono::milliseconds kLongest{800};
    // What the system's notices miss (the folder itself replaced, the target
    // of a link deleted and made again, a network folder changed from another
    // machine, no notices to be had at all) is found by a look at the file
    // this often.
    static constexpr std::chrono::milliseconds kLook{1000};

    // Watches path and the folder that holds it; the file need not exist yet.
    explicit FileWatch(const QString& path, QObject* parent = nullptr);

    const QString& Path() const { return m_path; }

signals:
    // The file may have changed: its bytes, or whether it is there at all. It
    // is the receiver's to look whether it holds anything new (a change of
    // another file of the folder comes here too, as does the program's own
    // save).
    void changed();

private:
    // The file and its folder as they stand, to tell a change by.
    struct State {
        bool there = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedSeconds = 0;
        long modifiedNanoseconds = 0;
        dev_t folderDevice = 0;
        ino_t folderInode = 0;
        bool operator==(const State&) const = default;
    };
    State look() const;
    void lookAgain();

    void noticed();
    void settled();
    // Watches the file that stands at the path now: the watch of a file
    // replaced by a rename stays with the old file, which may live on for a
    // while in a program that still holds it open.
    void rewatch();

    QString m_path;
    QFileSystemWatcher m_watcher;
    QTimer m_quiet;
    QTimer m_longest;
    QTimer m_look;
    State m_seen;
    // The file the watch is on.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    // The folder the folder watch is on.
    dev_t m_folderDevice = 0;
    ino_t m_folderInode = 0;
};

} // namespace sanvelo
