#pragma once

// What the diary's bytes say about the text they hold. The diary is text in a
// code page of single and double bytes, where fields 1-4 are ASCII; a file
// saved as UTF-16 (what Windows Notepad calls "Unicode") reads as no numbers
// at all, and rewriting it would turn every value into 0.

#include <string_view>

namespace sanvelo {

// The byte-order mark some editors put before UTF-8 text.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The bytes are UTF-16 text: they begin with a UTF-16 byte-order mark, or NUL
// bytes stand on most of their lines (every ASCII character of UTF-16 text
// brings one). A stray NUL on a few lines of a diary does not count.
bool IsUtf16Text(std::string_view bytes);

} // namespace sanvelo
