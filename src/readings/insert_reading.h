#pragma once

// Writing a new reading into the diary file.

#include <QString>
#include <string_view>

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
    };

    SaveResult(Outcome outcome) : m_outcome(outcome) {}
    Outcome outcome() const { return m_outcome; }
    explicit operator bool() const { return m_outcome == Saved; }
    // The message box text, naming the diary; empty for Saved.
    QString message() const;

private:
    Outcome m_outcome;
};

// Rewrites the data file with LineText (a line without its line end) placed by
// its time: before the first reading, in file order, that lies in a later
// minute; after all of them when there is none. Every other reading is written
// back in the written form, every line ending in CR LF.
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
SaveResult InsertReading(const QString& dataPath, std::string_view LineText);

} // namespace sanvelo
