#include "common/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace sanvelo {

namespace {

// The leading number and where it ends: the value, the index of the first
// character it did not take, and whether it had a digit at all.
struct LeadingScan {
    double value = 0.0;
    std::size_t end = 0;
    bool hasDigit = false;
};

LeadingScan scanLeadingNumber(std::string_view text)
{
    // Collect the number's characters, skipping blanks and tabs wherever they
    // stand ("1 2 8" is 128), then convert the collected text. std::from_chars
    // and not strtod: Qt sets the user's locale at start-up, and strtod would
    // then stop at the "." of "120.5" wherever the decimal sign is a comma.
    std::string digits; // a value of up to 15 characters stays in the string itself, unallocated
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    auto isDigit = [&] { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };

    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') // from_chars takes no "+"
            digits.push_back('-');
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
        return {};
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
    // Out of range either way (beyond a double, or so small it is no longer
    // one) is 0, as is anything not finite.
    LeadingScan scan;
    scan.end = i;
    scan.hasDigit = true;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), scan.value);
    if (error != std::errc() || !std::isfinite(scan.value))
        scan.value = 0.0;
    return scan;
}

} // namespace

double LeadingNumber(std::string_view text) { return scanLeadingNumber(text).value; }

bool IsNumberText(std::string_view text)
{
    const LeadingScan scan = scanLeadingNumber(text);
    if (!scan.hasDigit)
        return false;
    return text.find_first_not_of(" \t", scan.end) == std::string_view::npos;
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

// The conversions below use std::to_chars, which writes as printf does in the
// "C" locale whatever locale the program runs in: the files and labels always
// have "." as the decimal point.
std::string charsOf(double v, std::chars_format format, int precision)
{
    char buf[400]; // the longest fixed form of a double has 309 digits and a sign
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, v, format, precision);
    return error == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string trimmedNumber(double v, int significant)
{
    if (v == 0.0)
        return "0";
    if (std::nearbyint(v) == v && std::fabs(v) < 1e15)
        return charsOf(v, std::chars_format::fixed, 0);
    return charsOf(v, std::chars_format::general, significant);
}
} // namespace

std::optional<std::int16_t> ToInt16(double v) { return toInt<std::int16_t>(v); }
std::optional<std::int32_t> ToInt32(double v) { return toInt<std::int32_t>(v); }

std::string NumberText(double v) { return trimmedNumber(v, 15); }

std::string SingleText(float v)
{
    // Rounded to seven significant digits first, so 1234.567f is "1234.567"
    // and not the double's long tail.
    const std::string seven = charsOf(static_cast<double>(v), std::chars_format::general, 7);
    double rounded = 0.0;
    std::from_chars(seven.data(), seven.data() + seven.size(), rounded);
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
    return charsOf(r, std::chars_format::fixed, 0);
}

} // namespace sanvelo
