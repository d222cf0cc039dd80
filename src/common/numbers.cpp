#include "common/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace sanvelo {

double LeadingNumber(std::string_view text)
{
    // Collect the number's characters, skipping blanks and tabs wherever they
    // stand ("1 2 8" is 128), then hand the collected text to strtod.
    std::string digits;
    digits.reserve(24);
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    auto isDigit = [&] { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };

    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        digits.push_back(text[i]);
        ++i;
    }
    bool seenPoint = false;
    bool seenDigit = false;
    for (;;) {
        skip();
        if (isDigit()) {
            digits.push_back(text[i++]);
            seenDigit = true;
        } else if (i < text.size() && text[i] == '.' && !seenPoint) {
            digits.push_back('.');
            seenPoint = true;
            ++i;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t save = i;
        std::string exponent = "e";
        ++i;
        skip();
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            exponent.push_back(text[i++]);
        bool expDigit = false;
        for (;;) {
            skip();
            if (!isDigit())
                break;
            exponent.push_back(text[i++]);
            expDigit = true;
        }
        if (expDigit)
            digits += exponent;
        else
            i = save;
    }
    double value = std::strtod(digits.c_str(), nullptr);
    if (!std::isfinite(value))
        return 0.0;
    return value;
}

namespace {
template <typename Int>
std::optional<Int> toInt(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    double r = std::nearbyint(v);
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(r);
}

std::string trimmedNumber(double v, int significant)
{
    if (v == 0.0)
        return "0";
    if (std::nearbyint(v) == v && std::fabs(v) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", significant, v);
    return buf;
}
} // namespace

std::optional<std::int16_t> ToInt16(double v) { return toInt<std::int16_t>(v); }
std::optional<std::int32_t> ToInt32(double v) { return toInt<std::int32_t>(v); }

std::string NumberText(double v) { return trimmedNumber(v, 15); }

std::string SingleText(float v)
{
    // Rounded to seven significant digits first, so 1234.567f is "1234.567"
    // and not the double's long tail.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    double rounded = std::strtod(buf, nullptr);
    return trimmedNumber(rounded, 7);
}

std::string RightAlign(std::string_view text, std::size_t width)
{
    std::string out;
    if (text.size() < width)
        out.assign(width - text.size(), ' ');
    out.append(text);
    return out;
}

std::string FormatWhole(double v)
{
    double r = std::round(v); // halves away from zero
    if (r == 0.0)
        r = 0.0; // no "-0"
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    return buf;
}

} // namespace sanvelo
