#pragma once

// Dates and times of the diary: a calendar date and a time of day to the
// second, the differences the graphs count in, and the text forms the data
// file and the window use ("yy/mm/dd", "hh:mm", ...).

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sanvelo {

class DateTime {
public:
    // A value that was never set: 30 December 1899, 00:00:00.
    DateTime();
    explicit DateTime(std::chrono::sys_seconds value) : m_value(value) {}

    // Only valid calendar values are representable through this factory.
    static std::optional<DateTime> fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                             int second = 0);
    static DateTime zero();

    std::chrono::sys_seconds value() const { return m_value; }
    std::chrono::year_month_day date() const;
    int year() const;
    int month() const;
    int day() const;
    int hour() const
    {
        using namespace std::chrono;
        return static_cast<int>(duration_cast<hours>(m_value - floor<days>(m_value)).count());
    }
    int minute() const;
    int second() const;

    // 00:00:00 of the same day.
    DateTime dayStart() const { return DateTime(std::chrono::floor<std::chrono::days>(m_value)); }
    // The same moment without its seconds.
    DateTime truncatedToMinute() const { return DateTime(std::chrono::floor<std::chrono::minutes>(m_value)); }

    auto operator<=>(const DateTime&) const = default;

private:
    std::chrono::sys_seconds m_value;
};

// The two differences below are worked out for every reading of every redraw,
// so they are inline.

// Calendar days from the date of a to the date of b; times of day are ignored.
inline std::int64_t DayDiff(const DateTime& a, const DateTime& b)
{
    using std::chrono::days;
    using std::chrono::floor;
    return (floor<days>(b.value()) - floor<days>(a.value())).count();
}
// Calendar months from the month of a to the month of b.
std::int64_t MonthDiff(const DateTime& a, const DateTime& b);
// Whole minutes from a to b, both first truncated to the minute.
inline std::int64_t MinuteDiff(const DateTime& a, const DateTime& b)
{
    using std::chrono::floor;
    using std::chrono::minutes;
    return (floor<minutes>(b.value()) - floor<minutes>(a.value())).count();
}

// A count that is not whole is first rounded to the nearest whole number
// (halves to the even neighbour).
DateTime AddDays(const DateTime& t, double days);
DateTime AddMinutes(const DateTime& t, double minutes);
// The day is cut to the length of the target month (31 January + 1 month is
// 28 or 29 February).
DateTime AddMonths(const DateTime& t, std::int64_t months);

// The two-digit year window, the POSIX %y one: a two-digit year yy (0-99)
// is 1969-1999 for 69-99 and 2000-2068 for 00-68. Every place that reads or
// writes a two-digit year goes through these, so the window is set here once.
int WindowedYear(int yy);
// The last two digits of any year, 0-99 (also for years before 0).
inline int TwoDigitYear(int year) { return ((year % 100) + 100) % 100; }
// What writing t with a two-digit year and reading it back gives: the year
// moves into the window 1969-2068, all else stays. A 29 February lands on a
// leap year again (a two-digit year divisible by 4 is a leap year in the
// window, 00 being 2000).
DateTime ThroughTwoDigitYear(const DateTime& t);

// Reads "y/m/d", "y/m/d h:m", "y/m/d h:m:s", "h:m" or "h:m:s" (leading and
// trailing blanks allowed; blanks between date and time). Years have two or four
// digits; month, day, hour, minute and second one or two. A two-digit year
// goes through WindowedYear.
// A date without a time is 00:00; a time without a date lies on the zero date.
std::optional<DateTime> ParseDateTime(std::string_view text);

// What a pattern writes. Patterns: "yy/mm/dd", "hh:mm", "yy/mm/dd hh:mm",
// "yy/mm/dd hh:mm:ss", "mm/dd hh:mm ", "yy/mm/dd " (the date and one blank).
enum class DatePattern { YyMmDd, YyMmDdBlank, HhMm, YyMmDdHhMm, YyMmDdHhMmSs, MmDdHhMmBlank };

std::string FormatDateTime(const DateTime& t, DatePattern pattern);
// A text given to a date or time pattern is formatted when it reads as a date
// or time, and comes back unchanged otherwise.
std::string FormatDateText(std::string_view text, DatePattern pattern);

} // namespace sanvelo
