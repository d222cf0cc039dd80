#pragma once

// The times and numbers other programs write, read into the diary's local
// times and whole values.

#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <cstdint>
#include <optional>

#include "common/calendar.h"
#include "exchange/exchange.h"

namespace sanvelo::exchange {

// An ISO 8601 date and time as written: "2024-03-01T08:00:00+09:00",
// "2024-03-01 08:00:00", "...Z", "...+0900", Apple Health's
// "2024-03-01 08:00:00 +0900", fractions of a second; a date alone is 00:00.
struct WrittenTime {
    DateTime wall;                    // the date and time as written
    std::optional<int> offsetSeconds; // the offset written after it
    bool utc = false;                 // written with Z
};
std::optional<WrittenTime> ParseIsoTime(QStringView text);

// The local time of a reading: a time with its own offset is the wall clock
// of that offset (where the reading was taken); a UTC time is turned into
// `zone`; a time without either is taken as it stands.
DateTime LocalTime(const WrittenTime& time, const QTimeZone& zone);

// A moment as the wall clock of `zone` showed it.
std::optional<DateTime> InZone(std::int64_t msSinceEpoch, const QTimeZone& zone);

// A date in the order given, its parts between any non-digits ("2024/3/1",
// "01.03.24", "3-1-2024"); `yearDigits` says how its year is written, 2 or 4
// (0: either). Two digits go through the diary's window. Nothing, with `why`
// set, otherwise.
std::optional<DateTime> ParseDateInOrder(QStringView text, DateOrder order, int yearDigits, QString& why);
// A time of day "h:mm" or "h:mm:ss" added to a date.
std::optional<DateTime> WithTimeOfDay(const DateTime& date, QStringView text);

// A value as a whole number: "130", "130.0", "129.6" (rounded), "130,0" with
// decimalComma. Nothing when the text is no number.
std::optional<int> ParseValue(QStringView text, bool decimalComma);

// The diary writes two-digit years: the years it can hold.
inline constexpr int kFirstYear = 1969;
inline constexpr int kLastYear = 2068;

} // namespace sanvelo::exchange
