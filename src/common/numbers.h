#pragma once

// Numbers typed by the user or read from the files: the leading-number rule,
// rounding to 16 and 32 bits, and the text patterns of the labels and the data
// file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sanvelo {

// Blanks and tabs anywhere in the text are ignored; then an optional sign,
// digits with at most one ".", and an optional exponent are read up to the first
// other character. Text without a number, or a number too large for a double,
// gives 0.
double LeadingNumber(std::string_view text);
// True when the leading number is the whole text: a digit was read and only
// blanks and tabs stand after it ("120", " 1 20 ", "120.5", "1e2"; not "",
// "abc", "120a" or "130/80").
bool IsNumberText(std::string_view text);

// Nearest integer, halves to the even neighbour; nullopt when the rounded value
// does not fit (or the value is not a number).
std::optional<std::int16_t> ToInt16(double v);
std::optional<std::int32_t> ToInt32(double v);

// A number's plain decimal text: "." as decimal point, a fraction only where
// there is one, "-" when negative (up to 15 significant digits).
std::string NumberText(double v);
// As NumberText, held in single precision: at most seven significant digits.
std::string SingleText(float v);

// "@@@@" / "@@@@@": the text right-aligned in width characters, filled with
// blanks on the left; longer text is written whole.
std::string RightAlign(std::string_view text, std::size_t width);

// "0": the number rounded to a whole number, halves away from zero.
std::string FormatWhole(double v);

} // namespace sanvelo
