#pragma once

// Writing a new reading into the diary file.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/calendar.h"

namespace sanvelo {

// What became of a save. False when nothing was written; message() is then
// what the window tells the user.
class SaveResult {
public:
    enum Outcome {
        Saved,
        CannotWrite, // cannot be read or written, or is no regular file
        Busy,        // another copy of the program kept the diary past the wait
        Utf16,       // UTF-16 text, which a rewrite would turn into zeros
        KeptChanging, // other programs changed it again before every attempt's rename
        Cancelled,   // the user gave up waiting for another copy
    };

    SaveResult(Outcome outcome) : m_outcome(outcome) {}
    Outcome outcome() const { return m_outcome; }
    explicit operator bool() const { return m_outcome == Saved; }
    // The message box text, naming the diary; empty for Saved.
    QString message() const;

    // Saved, but the folder could not be synced after the rename: the diary
    // holds the reading now, but a power cut could still take it back.
    bool FolderNotSynced() const { return m_folderNotSynced; }
    void SetFolderNotSynced() { m_folderNotSynced = true; }
    // What the window says about that.
    QString warning() const;

private:
    Outcome m_outcome;
    bool m_folderNotSynced = false;
};

class ReplacedDiaries;

// The steps of a save, for tests that pause it or write into the diary there.
enum class SaveStep {
    Locked,  // the folder's lock is held, nothing read yet
    Read,    // the diary is read and its new content made
    Written, // the new content is written and synced beside the diary
    Checked, // the diary was found to be the file read, right before the rename
    InPlace, // renamed, and the file it replaced found to be the one read
    Replaced, // the folder synced: the save is done
};

// What a save works with besides the diary.
struct SaveContext {
    // Replaced diaries to take appended bytes from, and to watch the one this
    // save replaces; none when nullptr.
    ReplacedDiaries* replaced = nullptr;
    // How long to wait for another copy of the program holding the lock.
    std::chrono::milliseconds lockWait{3000};
    // Set from another thread to give up waiting for the lock.
    const std::atomic<bool>* cancel = nullptr;
    // Tests only.
    std::function<void(SaveStep)> onStep;
    int (*syncFolder)(int fd) = nullptr;
};

// Rewrites the data file with LineText (a line without its line end) placed by
// its time: before the first reading, in file order, that lies in a later
// minute; after all of them when there is none. Every other line goes back as
// readings/kept_lines.h says: in the written form ending in CR LF when that
// loses nothing, else byte for byte.
//
// Other programs do not take the lock. Right before the rename, the diary
// must still be the file read (the same device, inode, size, modification
// and change times, and bytes); when it is not, it is read again and the
// insert done again. Where the file system exchanges names, a file another
// program put in place between that check and the rename is found after it
// and the exchange undone and done again. Bytes a program appends to the
// replaced file through a handle it still holds are merged by a later save
// (MergeAppended) when `context.replaced` watches them.
//
// The file is read afresh here, under the lock that serialises the saves of
// every copy of the program in the folder, so lines another program added
// since the last load are kept; a missing file holds no readings. The new
// content is written beside the file and renamed over it only when it is
// complete, so a failure at any point leaves the old file whole; a UTF-8
// byte-order mark at its start stays there. Saved only when the new file was
// written whole; otherwise the file is as it was and the result says why:
// the file cannot be read or written (a read-only file or folder, a full
// disk, any write error, something that is not a regular file), it is UTF-16
// text, or another copy of the program keeps it busy.
SaveResult InsertReading(const QString& dataPath, std::string_view LineText, const SaveContext& context = {});

// Many new lines in one save, as InsertReading saves one: each placed by its
// time (lines of one minute in the order given), the whole new diary written
// and renamed at once, so either every line is in the diary or none is.
SaveResult InsertReadings(const QString& dataPath, std::span<const std::string> LineTexts,
                          const SaveContext& context = {});
SaveResult InsertReadings(const QString& dataPath, std::span<const std::string_view> LineTexts,
                          const SaveContext& context = {});

// A save without a new line that takes the bytes appended to replaced diaries
// into the diary; Saved at once when there are none.
SaveResult MergeAppended(const QString& dataPath, const SaveContext& context);

// The diary's new bytes: `old` (a file's bytes) with `appended` added at its
// end as lines of their own, and LineText placed by its time when given.
QByteArray RewriteDiary(std::string_view old, std::string_view appended, const std::string_view* LineText);
// The minute a new line is placed by: its first field read as a date and
// time, the zero date when it does not read.
DateTime PlacedMinute(std::string_view LineText);

// The same with any number of new lines, each placed as InsertReading places
// one; lines with the same minute keep their order.
QByteArray RewriteDiaryWith(std::string_view old, std::string_view appended, std::span<const std::string_view> LineTexts);

} // namespace sanvelo
