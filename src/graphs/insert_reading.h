#pragma once

// Writing a new reading into the diary file.

#include <QString>
#include <string_view>

namespace sanvelo {

class Dialogs;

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
// byte-order mark at its start stays there. The user is told, and the result
// is false, when the file cannot be read or written (a read-only file or
// folder, a full disk, any write error, something that is not a regular file),
// when it is UTF-16 text, or when another copy of the program keeps it busy;
// true only when the new file was written whole.
bool InsertReading(const QString& dataPath, std::string_view LineText, Dialogs& dialogs);

} // namespace sanvelo
