#pragma once

// The profile functions: one value of an INI-style text file read or written.
//
// The file holds "[Section]" header lines and "key=value" lines below them.
// Section and key names match regardless of ASCII case; blanks and tabs around
// names and values are dropped on reading; lines whose first non-blank
// character is ";" are comments. CR LF, CR alone and LF alone each end a
// line. Names, the value and the default are taken up to their first NUL, as
// C strings are. Only a regular file (or a symlink to one) is read or written:
// anything else where the file should be, a FIFO or a device, is never opened.

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sanvelo {

// The value stored under key in section of file, or deflt when the file, the
// section or the key does not exist (a file that cannot be read, or is no
// regular file, counts as missing). The result is cut to bufferSize - 1 bytes, as a NUL-terminated
// buffer of bufferSize bytes would hold it; bufferSize 0 gives "".
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view deflt, std::size_t bufferSize,
                                    const QString& file);

// The same from the file's text, already read; readProfileText reads it
// (nothing when it cannot be read or is no regular file).
std::string GetPrivateProfileStringFromText(std::string_view section, std::string_view key,
                                            std::string_view deflt, std::size_t bufferSize,
                                            const std::string* text);
std::optional<std::string> ReadProfileText(const QString& file);

// Stores value under key in section of file, replacing the first existing
// value or appending "key=value" after the last non-blank line of the section;
// the section and the file are created as needed. Every other line stays byte
// for byte, its line end included. New lines take the file's first line end,
// CR LF, LF or CR (CR LF for a new file or one without any line end), except
// that a CR is never written right before an LF: there the new line ends in
// CR LF, so that the line after it stays a line of its own.
//
// The whole read-change-replace holds the FolderLock of the file's folder, so
// two copies of the program writing at once both keep their values. The new
// file is written, flushed and synced beside the old one and only then renamed
// over it (ReplaceFileDurably): it keeps the old file's mode, group and, where
// allowed, owner.
//
// Returns false, leaving the file as it was, when the file cannot be read or
// written (a full disk, a read-only file or folder, something that is not a
// regular file), when another copy of the program held the folder's lock for
// the whole of FolderLock's wait, or when a name or the value could not be read
// back as written: a CR or LF anywhere, an empty section name, a "]" in the
// section name, or a key that is empty, holds "=" or begins with ";" or "[".
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const QString& file);

} // namespace sanvelo
