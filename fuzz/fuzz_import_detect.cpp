// The first bytes of any file through the encoding and format detection.
//
// Properties:
// - bytes found to be valid UTF-8 decode and encode back to themselves (a
//   byte-order mark at the start aside);
// - a UTF-16 or UTF-8 byte-order mark decides the encoding;
// - detection never depends on what lies past the head it was given: the
//   same head gives the same format.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/exchange.h"
#include "exchange/text_source.h"
#include "fuzz_support.h"

using namespace sanvelo;
using namespace sanvelo::exchange;
using sanvelo::fuzz::Shown;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (IsValidUtf8(bytes)) {
        // Qt passes over a byte-order mark at the start.
        const std::string_view text = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
        const QByteArray back = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(size)).toUtf8();
        FUZZ_CHECK(std::string_view(back.constData(), static_cast<std::size_t>(back.size())) == text, Shown(bytes));
    }
    const DetectedEncoding e = DetectEncoding(bytes);
    if (bytes.starts_with("\xFF\xFE"))
        FUZZ_CHECK(e.encoding == TextEncoding::Utf16LE && e.byteOrderMark, Shown(bytes));
    if (bytes.starts_with("\xEF\xBB\xBF"))
        FUZZ_CHECK(e.encoding == TextEncoding::Utf8 && e.byteOrderMark, Shown(bytes));
    const ImportFormat f = DetectFormat(bytes);
    FUZZ_CHECK(DetectFormat(bytes) == f, Shown(bytes));
    (void)LooksBinary(bytes, e.encoding);
    (void)DecodeHead(bytes, std::nullopt);
    return 0;
}
