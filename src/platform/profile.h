#pragma once

// The profile functions: one value of an INI-style text file read or written.
//
// The file holds "[Section]" header lines and "key=value" lines below them.
// Section and key names match regardless of ASCII case; blanks and tabs around
// names and values are dropped on reading; lines whose first non-blank
// character is ";" are comments. LF and CR LF line ends are both read. Names,
// the value and the default are taken up to their first NUL, as C strings are.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace sanvelo {

// The value stored under key in section of file, or deflt when the file, the
// section or the key does not exist (a file that cannot be read counts as
// missing). The result is cut to bufferSize - 1 bytes, as a NUL-terminated
// buffer of bufferSize bytes would hold it; bufferSize 0 gives "".
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view deflt, std::size_t bufferSize,
                                    const QString& file);

// Stores value under key in section of file, replacing the first existing
// value or appending "key=value" after the last non-blank line of the section;
// the section and the file are created as needed. Every other line stays byte
// for byte. New lines take the line end the file already uses (CR LF for a new
// file or one without any line end). The file is replaced atomically and keeps
// its permissions.
//
// Returns false, leaving the file as it was, when the file cannot be read or
// written, or when a name or the value could not be read back as written: a CR
// or LF anywhere, an empty section name, a "]" in the section name, or a key
// that is empty, holds "=" or begins with ";" or "[".
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const QString& file);

} // namespace sanvelo
