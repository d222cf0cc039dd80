// Any bytes as a file of each CSV layout and of the generic mapping (the
// first byte picks the layout and mapping), through the whole preview. See
// fuzz_exchange_support.h for the properties.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_exchange_support.h"

using namespace sanvelo;
using namespace sanvelo::exchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t pick = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    static const ImportFormat layouts[] = {ImportFormat::Unknown, ImportFormat::BpmFl, ImportFormat::Obpm,
                                           ImportFormat::Omblepy, ImportFormat::IsoTimestamp,
                                           ImportFormat::Sectioned, ImportFormat::OwnCsv, ImportFormat::Generic};
    ImportOptions o;
    o.zone = QTimeZone((pick % 5) * 3600 - 7200);
    const ImportFormat layout = layouts[pick % 8];
    if (layout != ImportFormat::Unknown)
        o.format = layout;
    if (layout == ImportFormat::Generic && (pick & 0x80)) {
        // A mapping of the first columns, its details from the pick.
        o.mapping = ColumnMapping{.date = (pick & 0x08) ? 0 : -1, .time = (pick & 0x08) ? 1 : -1,
                                  .dateTime = (pick & 0x08) ? -1 : 0, .high = 2, .low = 3, .pulse = 4, .note = 5,
                                  .separator = (pick & 0x10) ? ';' : ',',
                                  .dateOrder = static_cast<DateOrder>((pick >> 5) % 3),
                                  .twoDigitYear = (pick & 0x40) != 0, .decimalComma = (pick & 0x10) != 0,
                                  .headerRow = (pick & 0x20) != 0};
    }
    if (pick & 0x04)
        o.encoding = TextEncoding::Cp932;
    fuzz::CheckPreview(fuzz::PreviewBytes(bytes, o), bytes);
    return 0;
}
