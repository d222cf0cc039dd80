#pragma once

// Reading and writing a test's files as bytes, the one way every test does it.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace sanvelo::test {

// The file's bytes; nothing when it cannot be read.
std::optional<std::string> ReadBytes(const QString& path);

// Replaces the file's content with bytes; a test failure (and the calling
// test's end at its next ASSERT_NO_FATAL_FAILURE) when it cannot.
void WriteBytes(const QString& path, std::string_view bytes);

} // namespace sanvelo::test
