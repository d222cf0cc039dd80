/*
 * Holds moments as seconds on the system clock, with midnight of 30 December 1899 as the unset
 * value. Parsing walks the text with one shared position that each reader advances, and the
 * character after the first run of digits decides between a date and a time. Day and minute counts
 * are rounded half to even and clamped, while month steps clip the day to the target month.
 * Two-digit years pass through one window, both when read and when written.
 */
#include "common/calendar.h"

#include <cmath>
#include <cstdio>

namespace sanvelo {

using namespace std::chrono;

namespace {

// The unset value; a bare time read by ParseDateTime also lies on this day.
constexpr sys_days kZeroDay = sys_days{year{1899} / December / 30};

std::int64_t roundHalfEven(double v)
{
    // std::nearbyint follows the current rounding mode, which is to-nearest-even.
    // Counts far beyond any diary (or not numbers at all) are held at a bound
    // that converts without overflow: 190 years of minutes, 270,000 of days.
    constexpr double kBound = 1e8;
    // The comparisons are negated so a NaN fails both of them and is held at the lower bound
    // instead of reaching the cast.
    if (!(v > -kBound))
        return static_cast<std::int64_t>(-kBound);
    if (!(v < kBound))
        return static_cast<std::int64_t>(kBound);
    return static_cast<std::int64_t>(std::nearbyint(v));
}

// Only the space counts as blank, so a tab anywhere makes a date or time text unreadable.
bool isBlank(char c) { return c == ' '; }

// A run of 1..maxDigits ASCII digits at text[pos]; advances pos.
std::optional<int> readDigits(std::string_view text, std::size_t& pos, std::size_t minDigits, std::size_t maxDigits)
{
    std::size_t start = pos;
    int value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // A run longer than maxDigits fails outright rather than being split: with a maximum of 2,
        // "123" gives nullopt, not 12 followed by 3.
        if (pos - start == maxDigits)
            return std::nullopt;
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    std::size_t n = pos - start;
    if (n < minDigits)
        return std::nullopt;
    return value;
}

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;
};

// Reads h:m with an optional :s and leaves pos after the last digit, so any trailing text is for
// the caller to reject; ranges are checked only at the end, so "24:00" fails.
std::optional<TimeOfDay> parseTime(std::string_view text, std::size_t& pos)
{
    TimeOfDay t;
    auto h = readDigits(text, pos, 1, 2);
    if (!h || pos >= text.size() || text[pos] != ':')
        return std::nullopt;
    ++pos;
    auto m = readDigits(text, pos, 1, 2);
    if (!m)
        return std::nullopt;
    t.hour = *h;
    t.minute = *m;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        auto s = readDigits(text, pos, 1, 2);
        if (!s)
            return std::nullopt;
        t.second = *s;
    }
    if (t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

// Writes the last two decimal digits of a non-negative value: 2026 gives "26" and 7 gives "07".
void two(std::string& out, int v)
{
    out.push_back(static_cast<char>('0' + (v / 10) % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

} // namespace

DateTime::DateTime() : m_value(kZeroDay) {}

DateTime DateTime::zero() { return DateTime(); }

std::optional<DateTime> DateTime::fromParts(int y, int m, int d, int hh, int mm, int ss)
{
    std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                    std::chrono::day{static_cast<unsigned>(d)}};
    // ok() rejects 31 April or 29 February of a common year; the time parts are checked by hand
    // because adding durations would carry them over silently.
    if (!ymd.ok() || hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59)
        return std::nullopt;
    return DateTime(sys_days{ymd} + hours{hh} + minutes{mm} + seconds{ss});
}

year_month_day DateTime::date() const { return year_month_day{floor<days>(m_value)}; }
int DateTime::year() const { return static_cast<int>(date().year()); }
int DateTime::month() const { return static_cast<int>(static_cast<unsigned>(date().month())); }
int DateTime::day() const { return static_cast<int>(static_cast<unsigned>(date().day())); }

int DateTime::minute() const
{
    return static_cast<int>(duration_cast<minutes>(m_value - floor<hours>(m_value)).count());
}
int DateTime::second() const
{
    return static_cast<int>((m_value - floor<minutes>(m_value)).count());
}


// Counts month boundaries and ignores days: 31 January to 1 February is 1, and 1 January to 31
// January is 0.
std::int64_t MonthDiff(const DateTime& a, const DateTime& b)
{
    auto da = a.date(), db = b.date();
    return (static_cast<std::int64_t>(static_cast<int>(db.year())) - static_cast<int>(da.year())) * 12 +
           (static_cast<std::int64_t>(static_cast<unsigned>(db.month())) - static_cast<unsigned>(da.month()));
}

DateTime AddDays(const DateTime& t, double n)
{
    return DateTime(t.value() + days{roundHalfEven(n)});
}

DateTime AddMinutes(const DateTime& t, double n)
{
    return DateTime(t.value() + minutes{roundHalfEven(n)});
}

DateTime AddMonths(const DateTime& t, std::int64_t n)
{
    auto ymd = t.date();
    // Adding months carries into the year: November plus 3 months is February of the next year,
    // where a day 31 is cut to 28 or 29.
    year_month ym = year_month{ymd.year(), ymd.month()} + months{n};
    auto last = year_month_day_last{ym.year(), month_day_last{ym.month()}}.day();
    auto d = ymd.day() > last ? last : ymd.day();
    auto timeOfDay = t.value() - floor<days>(t.value());
    return DateTime(sys_days{ym / d} + timeOfDay);
}

int WindowedYear(int yy) { return yy >= 69 ? 1900 + yy : 2000 + yy; }

DateTime ThroughTwoDigitYear(const DateTime& t)
{
    const int year = t.year();
    const int windowed = WindowedYear(TwoDigitYear(year));
    if (windowed == year)
        return t;
    // When the moved date does not exist, the zero value comes back instead.
    return DateTime::fromParts(windowed, t.month(), t.day(), t.hour(), t.minute(), t.second()).value_or(DateTime::zero());
}

std::optional<DateTime> ParseDateTime(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    std::size_t end = text.size();
    while (end > pos && isBlank(text[end - 1]))
        --end;
    text = text.substr(0, end);
    if (pos >= text.size())
        return std::nullopt;

    // A date when the first number is followed by "/", a time when by ":".
    std::size_t probe = pos;
    while (probe < text.size() && text[probe] >= '0' && text[probe] <= '9')
        ++probe;
    // For "12:30" the probe stops on ':' and the text is read as a time; any other character goes
    // on to the date reader.
    if (probe < text.size() && text[probe] == ':') {
        auto t = parseTime(text, pos);
        if (!t || pos != text.size())
            return std::nullopt;
        return DateTime(kZeroDay + hours{t->hour} + minutes{t->minute} + seconds{t->second});
    }

    std::size_t yearStart = pos;
    auto y = readDigits(text, pos, 1, 4);
    std::size_t yearDigits = pos - yearStart;
    // One- and three-digit years fail: "6/1/1" and "126/1/1" are refused, while "26/1/1" becomes
    // 2026.
    if (!y || (yearDigits != 2 && yearDigits != 4) || pos >= text.size() || text[pos] != '/')
        return std::nullopt;
    ++pos;
    auto m = readDigits(text, pos, 1, 2);
    if (!m || pos >= text.size() || text[pos] != '/')
        return std::nullopt;
    ++pos;
    auto d = readDigits(text, pos, 1, 2);
    if (!d)
        return std::nullopt;

    int fullYear = *y;
    // A four-digit year below 100 fails, so "0099/1/1" is refused instead of meaning year 99.
    if (yearDigits == 2)
        fullYear = WindowedYear(fullYear);
    else if (fullYear < 100)
        return std::nullopt;

    TimeOfDay t;
    // The time must be set off by at least one blank: "26/1/18:00" fails on ':' after the day 18.
    if (pos < text.size()) {
        if (!isBlank(text[pos]))
            return std::nullopt;
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
        auto parsed = parseTime(text, pos);
        if (!parsed || pos != text.size())
            return std::nullopt;
        t = *parsed;
    }
    // The calendar date is checked only here, so "26/2/30" reads its fields and then gives
    // nullopt.
    return DateTime::fromParts(fullYear, *m, *d, t.hour, t.minute, t.second);
}

std::string FormatDateTime(const DateTime& t, DatePattern pattern)
{
    std::string out;
    out.reserve(20);
    auto date = [&] {
        // Only the year's last two digits are written, so 1999 and 2099 both come out as "99".
        two(out, TwoDigitYear(t.year()));
        out.push_back('/');
        two(out, t.month());
        out.push_back('/');
        two(out, t.day());
    };
    auto hhmm = [&] {
        two(out, t.hour());
        out.push_back(':');
        two(out, t.minute());
    };
    switch (pattern) {
    case DatePattern::YyMmDd:
        date();
        break;
    case DatePattern::YyMmDdBlank:
        date();
        out.push_back(' ');
        break;
    case DatePattern::HhMm:
        hhmm();
        break;
    case DatePattern::YyMmDdHhMm:
        date();
        out.push_back(' ');
        hhmm();
        break;
    case DatePattern::YyMmDdHhMmSs:
        date();
        out.push_back(' ');
        hhmm();
        out.push_back(':');
        two(out, t.second());
        break;
    case DatePattern::MmDdHhMmBlank:
        two(out, t.month());
        out.push_back('/');
        two(out, t.day());
        out.push_back(' ');
        hhmm();
        out.push_back(' ');
        break;
    }
    return out;
}

std::string FormatDateText(std::string_view text, DatePattern pattern)
{
    // The text is reformatted only when the whole of it parses: "2026/1/5" with YyMmDd becomes
    // "26/01/05".
    if (auto t = ParseDateTime(text))
        return FormatDateTime(*t, pattern);
    return std::string(text);
}

} // namespace sanvelo
