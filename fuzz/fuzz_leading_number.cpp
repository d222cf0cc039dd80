// The leading-number rule and the 16-bit conversion over any text.
//
// Properties: the value is finite and the one strtod gives for the text with
// its blanks and tabs taken out, cut at the first character no decimal number
// can hold (0 where that is no number or not finite); blanks and tabs put
// between any characters change nothing; ToInt16 gives the nearest whole
// number, halves to the even one, and only when it lies in 16 bits.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/numbers.h"
#include "fuzz_support.h"

using namespace sanvelo;
using sanvelo::fuzz::Shown;

namespace {

double Reference(const std::string& text)
{
    std::string kept;
    for (char c : text) {
        if (c == ' ' || c == '\t')
            continue;
        const bool numberChar = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
        if (!numberChar)
            break;
        kept.push_back(c);
    }
    char* end = nullptr;
    const double v = std::strtod(kept.c_str(), &end);
    if (end == kept.c_str() || !std::isfinite(v))
        return 0.0;
    return v;
}

std::string Number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string text = in.ConsumeRandomLengthString(64);
    const double v = LeadingNumber(text);
    FUZZ_CHECK(std::isfinite(v), Shown(text));
    const double reference = Reference(text);
    FUZZ_CHECK(v == reference, Shown(text) + " gives " + Number(v) + ", strtod " + Number(reference));

    // The same text with blanks and tabs between its characters.
    std::string spread;
    for (char c : text) {
        const int blanks = in.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < blanks; ++i)
            spread.push_back(in.ConsumeBool() ? ' ' : '\t');
        spread.push_back(c);
    }
    if (in.ConsumeBool())
        spread.push_back('\t');
    const double spreadValue = LeadingNumber(spread);
    FUZZ_CHECK(spreadValue == v && std::signbit(spreadValue) == std::signbit(v),
               Shown(spread) + " gives " + Number(spreadValue) + ", " + Shown(text) + " " + Number(v));

    for (double x : {v, in.ConsumeFloatingPoint<double>()}) {
        const auto r = ToInt16(x);
        const double nearest = std::nearbyint(x);
        if (!std::isfinite(x) || nearest < -32768.0 || nearest > 32767.0) {
            FUZZ_CHECK(!r, Number(x));
            continue;
        }
        FUZZ_CHECK(r.has_value(), Number(x));
        const double diff = std::fabs(static_cast<double>(*r) - x);
        FUZZ_CHECK(diff < 0.5 || (diff == 0.5 && *r % 2 == 0), Number(x) + " gives " + std::to_string(*r));
    }
    return 0;
}
