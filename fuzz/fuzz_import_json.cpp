// Any bytes as a FHIR Bundle, through the whole preview and its streaming
// scan. See fuzz_exchange_support.h for the properties.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_exchange_support.h"

using namespace sanvelo;
using namespace sanvelo::exchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ImportOptions o;
    o.zone = QTimeZone(-5 * 3600);
    o.format = ImportFormat::Fhir;
    fuzz::CheckPreview(fuzz::PreviewBytes(bytes, o), bytes);
    return 0;
}
