// Any bytes as a file of each CSV layout and of the generic mapping (the
// first byte picks the layout and mapping), through the whole preview. See
// fuzz_exchange_support.h for the properties; our own CSV is also read
// the general way, which must give the same preview as its fast way.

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
    if (layout != ImportFormat::Generic && (pick & 0x40))
        o.encoding = TextEncoding::Cp932;
    const ImportPreview p = fuzz::PreviewBytes(bytes, o);
    fuzz::CheckPreview(p, bytes);
    const std::string_view body = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    if (layout == ImportFormat::OwnCsv && !o.encoding && (body.starts_with("date,time,systolic,diastolic,pulse,note\r") ||
                                                          body.starts_with("date,time,systolic,diastolic,pulse,note\n"))) {
        // Our CSV is read as bytes when it can be; the general reader with
        // the same columns must give the same preview.
        ImportOptions g = o;
        g.format = ImportFormat::Generic;
        g.mapping = ColumnMapping{.date = 0, .time = 1, .high = 2, .low = 3, .pulse = 4, .note = 5};
        const ImportPreview q = fuzz::PreviewBytes(bytes, g);
        FUZZ_CHECK(fuzz::SamePreview(p, q), fuzz::Shown(bytes));
    }
    return 0;
}
