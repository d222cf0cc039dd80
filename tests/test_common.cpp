/*
 * Tests the date and number helpers from the calendar and numbers headers with gtest, mostly as
 * tables of cases run in loops under SCOPED_TRACE so a failure names its input. The helper at
 * builds each expected DateTime, and show prints one with its full year beside the two-digit form.
 * The calendar tests cover checked construction, parsing, differences, adding months, days and
 * minutes, formatting, and the 1969-2068 two-digit year window. The number tests cover reading a
 * leading number, rounding to 16 and 32 bits, and turning numbers into text. One test switches the
 * process-wide C locale through CommaLocale, which puts back "C" when it is destroyed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "common/calendar.h"
#include "common/numbers.h"

using namespace sanvelo;

namespace {

// A part that no calendar holds records a non-fatal failure naming the date and gives
// DateTime::zero(), so the case tables can still be built and the test goes on.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    auto t = DateTime::fromParts(y, mo, d, h, mi, s);
    EXPECT_TRUE(t.has_value()) << y << "-" << mo << "-" << d;
    return t.value_or(DateTime::zero());
}

std::string show(const DateTime& t)
{
    // The pattern prints only two year digits, so 1968 and 2068 would look alike; the full year is
    // added to tell them apart in messages.
    return FormatDateTime(t, DatePattern::YyMmDdHhMmSs) + " (" + std::to_string(t.year()) + ")";
}

} // namespace

TEST(Calendar, ZeroDateIsTheValueOfANewDateTime)
{
    DateTime z;
    EXPECT_EQ(z, at(1899, 12, 30));
    EXPECT_EQ(DateTime::zero(), z);
    // All three fields are never negative, so a zero sum means midnight.
    EXPECT_EQ(z.hour() + z.minute() + z.second(), 0);
}

TEST(Calendar, FromPartsRejectsWhatIsNoCalendarValue)
{
    // 2002 is not a leap year and 2004 is; 1900 is divisible by 100 but not by 400, so it has no
    // 29 February.
    EXPECT_FALSE(DateTime::fromParts(2002, 2, 29));
    EXPECT_TRUE(DateTime::fromParts(2004, 2, 29));
    EXPECT_FALSE(DateTime::fromParts(1900, 2, 29));
    EXPECT_FALSE(DateTime::fromParts(2002, 13, 1));
    EXPECT_FALSE(DateTime::fromParts(2002, 0, 1));
    EXPECT_FALSE(DateTime::fromParts(2002, 1, 0));
    // Hours run 0-23 and minutes and seconds 0-59; a negative hour is refused as well.
    EXPECT_FALSE(DateTime::fromParts(2002, 1, 1, 24));
    EXPECT_FALSE(DateTime::fromParts(2002, 1, 1, 0, 60));
    EXPECT_FALSE(DateTime::fromParts(2002, 1, 1, 0, 0, 60));
    EXPECT_FALSE(DateTime::fromParts(2002, 1, 1, -1));
}

TEST(Calendar, ParseDateTime)
{
    struct Case {
        const char* text;
        std::optional<DateTime> expected;
    };
    // The year must have two or four digits, the month and day at most two, and the hour at most
    // two. A time needs both hour and minute, and blank space between date and time. Blanks around
    // the whole text are allowed.
    const Case cases[] = {
        {"02/01/14", at(2002, 1, 14)},
        {"02/01/14 08:30", at(2002, 1, 14, 8, 30)},
        {"2002/1/14 8:30", at(2002, 1, 14, 8, 30)},
        {"02/01/14 08:30:45", at(2002, 1, 14, 8, 30, 45)},
        {"02/1/4 8:5:7", at(2002, 1, 4, 8, 5, 7)},
        {"  02/01/14   08:30  ", at(2002, 1, 14, 8, 30)},
        {"02/01/14 ", at(2002, 1, 14)},
        // The two-digit year window: 69-99 are 19xx, 00-68 are 20xx.
        {"30/01/01", at(2030, 1, 1)},
        {"29/12/31", at(2029, 12, 31)},
        {"99/12/30", at(1999, 12, 30)},
        {"69/1/1", at(1969, 1, 1)},
        {"68/1/1", at(2068, 1, 1)},
        {"00/02/29", at(2000, 2, 29)},
        {"2031/05/01 08:30", at(2031, 5, 1, 8, 30)},
        {"1899/12/30", at(1899, 12, 30)},
        {"2400/02/29", at(2400, 2, 29)},
        {"02/01/14 23:59:59", at(2002, 1, 14, 23, 59, 59)},
        {"02/01/14 0:0", at(2002, 1, 14)},
        // A time alone lies on the zero date.
        {"7:5", at(1899, 12, 30, 7, 5)},
        {" 23:59:59 ", at(1899, 12, 30, 23, 59, 59)},
        // Not a date and time.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"02/02/30", std::nullopt},
        {"1900/02/29", std::nullopt},
        {"02/13/01", std::nullopt},
        {"02/00/10", std::nullopt},
        {"02/01/00", std::nullopt},
        {"02/01/32", std::nullopt},
        {"02/01/14 24:00", std::nullopt},
        {"02/01/14 08:60", std::nullopt},
        {"02/01/14 08:30:60", std::nullopt},
        {"24:00", std::nullopt},
        {"2/1/14", std::nullopt},   // one-digit year
        {"002/1/14", std::nullopt}, // three-digit year
        {"20021/1/14", std::nullopt},
        {"02/001/14", std::nullopt},
        {"02/01/14x", std::nullopt},
        {"02/01/14 8", std::nullopt},
        {"02/01/14 08:30 x", std::nullopt},
        {"02/01/14 123:00", std::nullopt},
        {"02/01/1408:30", std::nullopt},
        {"02-01-14", std::nullopt},
        {"02/01", std::nullopt},
        {"02/01/", std::nullopt},
        {":30", std::nullopt},
        {"8:", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        auto got = ParseDateTime(c.text);
        // ASSERT ends the whole test at the first case whose presence differs, so *c.expected
        // below is only read when both sides hold a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << (got ? show(*got) : "no value");
        if (got) {
            EXPECT_EQ(*got, *c.expected) << show(*got) << " expected " << show(*c.expected);
        }
    }
}

TEST(Calendar, ParseDateTimeStopsAtTheTextsEnd)
{
    // Bytes after the view's end (a neighbouring field) are not part of the date.
    std::string line = "02/01/14 08:30\t 128";
    // Fourteen bytes give "02/01/14 08:30". Thirteen give "02/01/14 08:3", so the minute reads as
    // 3, not 30.
    EXPECT_EQ(ParseDateTime(std::string_view(line).substr(0, 14)), at(2002, 1, 14, 8, 30));
    EXPECT_EQ(ParseDateTime(std::string_view(line).substr(0, 13)), at(2002, 1, 14, 8, 3));
    // An embedded NUL counts as a character, not as the text's end or a blank, so the parse fails.
    EXPECT_FALSE(ParseDateTime(std::string("02/01/14\0", 9)));
}

// Days count calendar dates crossed: 23:59 to 00:00 the next day is one day. Months count month
// boundaries: 31 January to 1 February is one month. Going backwards gives negative counts.
TEST(Calendar, Differences)
{
    struct Case {
        DateTime a, b;
        std::int64_t days, months, minutes;
    };
    const Case cases[] = {
        {at(2002, 1, 14, 23, 59), at(2002, 1, 15, 0, 0), 1, 0, 1},
        {at(2002, 1, 15, 0, 0), at(2002, 1, 14, 23, 59), -1, 0, -1},
        {at(2002, 1, 14, 0, 0), at(2002, 1, 14, 23, 59, 59), 0, 0, 1439},
        // Seconds are cut before minutes are counted.
        {at(2002, 1, 14, 8, 30, 59), at(2002, 1, 14, 8, 31, 0), 0, 0, 1},
        {at(2002, 1, 14, 8, 30, 0), at(2002, 1, 14, 8, 30, 59), 0, 0, 0},
        {at(2002, 1, 14, 8, 31, 0), at(2002, 1, 14, 8, 30, 59), 0, 0, -1},
        {at(2002, 1, 31), at(2002, 2, 1), 1, 1, 1440},
        {at(2002, 12, 1), at(2003, 1, 31), 61, 1, 61 * 1440},
        {at(2003, 1, 1), at(2002, 12, 31), -1, -1, -1440},
        {at(1999, 12, 31), at(2002, 1, 1), 732, 25, 732 * 1440},
        {DateTime::zero(), at(2002, 1, 14), 37270, 1225, 37270LL * 1440},
        {at(2004, 2, 28), at(2004, 3, 1), 2, 1, 2 * 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.a) + " -> " + show(c.b));
        EXPECT_EQ(DayDiff(c.a, c.b), c.days);
        EXPECT_EQ(MonthDiff(c.a, c.b), c.months);
        EXPECT_EQ(MinuteDiff(c.a, c.b), c.minutes);
    }
}

TEST(Calendar, AddMonthsCutsTheDayToTheTargetMonth)
{
    struct Case {
        DateTime from;
        std::int64_t months;
        DateTime expected;
    };
    // The day is cut to the target month's last day while the time of day is kept: 31 January plus
    // one month is 28 February in 2002 and 29 February in 2004.
    const Case cases[] = {
        {at(2002, 1, 31, 8, 30, 15), 1, at(2002, 2, 28, 8, 30, 15)},
        {at(2004, 1, 31), 1, at(2004, 2, 29)},
        {at(2002, 3, 31), -1, at(2002, 2, 28)},
        {at(2002, 5, 31), 1, at(2002, 6, 30)},
        {at(2002, 1, 14), 12, at(2003, 1, 14)},
        {at(2002, 1, 14), -13, at(2000, 12, 14)},
        {at(2002, 1, 14), 0, at(2002, 1, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.from) + " + " + std::to_string(c.months));
        EXPECT_EQ(AddMonths(c.from, c.months), c.expected);
    }
}

TEST(Calendar, AddDaysAndMinutesRoundHalvesToEven)
{
    struct Case {
        double n;
        int whole;
    };
    // Fractional counts are rounded to a whole number, with halves going to the even neighbour:
    // 0.5 gives 0, 1.5 gives 2, 2.5 gives 2.
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {0.4, 0}, {0.6, 1}, {-7, -7}, {3, 3}};
    const DateTime base = at(2002, 1, 14, 8, 30, 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // The expected value is built straight from value() plus a std::chrono duration, so only
        // the rounding of n is being checked.
        EXPECT_EQ(AddDays(base, c.n), DateTime(base.value() + std::chrono::days{c.whole}));
        EXPECT_EQ(AddMinutes(base, c.n), DateTime(base.value() + std::chrono::minutes{c.whole}));
    }
    EXPECT_EQ(AddDays(at(2002, 1, 31, 23, 0), 1), at(2002, 2, 1, 23, 0));
    // Counts no calendar holds are held at a bound instead of overflowing.
    for (double wild : {1e300, -1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
        // Huge, infinite and NaN counts all land exactly 100,000,000 units from base, in one
        // direction or the other.
        EXPECT_EQ(std::abs(MinuteDiff(base, AddMinutes(base, wild))), 100'000'000) << wild;
        EXPECT_EQ(std::abs(DayDiff(base, AddDays(base, wild))), 100'000'000) << wild;
    }
    // Adding one minute rolls the year over and keeps the 30 seconds.
    EXPECT_EQ(AddMinutes(at(2002, 12, 31, 23, 59, 30), 1), at(2003, 1, 1, 0, 0, 30));
}

TEST(Calendar, FormatDateTimeEveryPattern)
{
    const DateTime t = at(2002, 1, 4, 8, 5, 9);
    EXPECT_EQ(FormatDateTime(t, DatePattern::YyMmDd), "02/01/04");
    // The Blank patterns end in a single trailing space.
    EXPECT_EQ(FormatDateTime(t, DatePattern::YyMmDdBlank), "02/01/04 ");
    EXPECT_EQ(FormatDateTime(t, DatePattern::HhMm), "08:05");
    EXPECT_EQ(FormatDateTime(t, DatePattern::YyMmDdHhMm), "02/01/04 08:05");
    EXPECT_EQ(FormatDateTime(t, DatePattern::YyMmDdHhMmSs), "02/01/04 08:05:09");
    EXPECT_EQ(FormatDateTime(t, DatePattern::MmDdHhMmBlank), "01/04 08:05 ");

    EXPECT_EQ(FormatDateTime(at(1999, 12, 31, 23, 59, 59), DatePattern::YyMmDdHhMmSs), "99/12/31 23:59:59");
    EXPECT_EQ(FormatDateTime(at(2000, 10, 20), DatePattern::YyMmDdHhMm), "00/10/20 00:00");
    // The zero date 1899-12-30 prints with year digits 99.
    EXPECT_EQ(FormatDateTime(DateTime::zero(), DatePattern::YyMmDdHhMmSs), "99/12/30 00:00:00");
    EXPECT_EQ(FormatDateTime(at(2068, 6, 30, 12, 0), DatePattern::MmDdHhMmBlank), "06/30 12:00 ");
}

TEST(Calendar, WrittenAndReadBackThroughTwoDigitYears)
{
    // Any year lands in 1969-2068 with everything else kept.
    struct Case {
        DateTime in, out;
    };
    const Case cases[] = {
        {DateTime::zero(), at(1999, 12, 30)},
        {at(2031, 5, 1, 8, 30, 45), at(2031, 5, 1, 8, 30, 45)},
        {at(1968, 5, 1), at(2068, 5, 1)},
        {at(2069, 5, 1), at(1969, 5, 1)},
        {at(2400, 2, 29), at(2000, 2, 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.in));
        auto back = ParseDateTime(FormatDateTime(c.in, DatePattern::YyMmDdHhMmSs));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.out) << show(*back);
    }
}

TEST(Calendar, TheTwoDigitYearWindow)
{
    // The window's edges, and the years around the turn of the century.
    struct Case {
        int yy, year;
    };
    const Case cases[] = {{0, 2000}, {1, 2001}, {30, 2030}, {67, 2067}, {68, 2068},
                          {69, 1969}, {70, 1970}, {98, 1998}, {99, 1999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yy);
        EXPECT_EQ(WindowedYear(c.yy), c.year);
        // Inside the window the two functions undo each other.
        EXPECT_EQ(TwoDigitYear(c.year), c.yy);
        // A two-digit year read back gives the year it was written from.
        EXPECT_EQ(WindowedYear(TwoDigitYear(c.year)), c.year);
    }
    // Any year's last two digits, years before 0 included.
    for (auto [year, yy] : {std::pair{1899, 99}, {2100, 0}, {2468, 68}, {1, 1}, {0, 0}, {-1, 99}, {-101, 99}})
        EXPECT_EQ(TwoDigitYear(year), yy) << year;

    // ThroughTwoDigitYear gives what writing "yy/mm/dd hh:mm:ss" and reading
    // it back gives, worked out without the text.
    const DateTime moved[] = {DateTime::zero(),  at(2031, 5, 1, 8, 30, 45), at(1968, 5, 1), at(2069, 5, 1),
                              at(2400, 2, 29),   at(1969, 1, 1),            at(2068, 12, 31, 23, 59, 59),
                              at(1904, 2, 29, 1, 2, 3), at(2100, 3, 1)};
    for (const DateTime& t : moved) {
        SCOPED_TRACE(show(t));
        const auto back = ParseDateTime(FormatDateTime(t, DatePattern::YyMmDdHhMmSs));
        ASSERT_TRUE(back);
        EXPECT_EQ(ThroughTwoDigitYear(t), *back) << show(ThroughTwoDigitYear(t));
    }
}

TEST(Calendar, FormatDateTextFormatsOnlyWhatReads)
{
    // Text that parses is written again in the pattern. Text that does not parse, such as "abc",
    // "02/02/30" or "25:00", comes back unchanged.
    EXPECT_EQ(FormatDateText("2002/1/14", DatePattern::YyMmDdBlank), "02/01/14 ");
    EXPECT_EQ(FormatDateText("8:5", DatePattern::HhMm), "08:05");
    EXPECT_EQ(FormatDateText(" 8:05 ", DatePattern::HhMm), "08:05");
    EXPECT_EQ(FormatDateText("2002/1/14 8:30:45", DatePattern::YyMmDdHhMm), "02/01/14 08:30");
    EXPECT_EQ(FormatDateText("abc", DatePattern::YyMmDd), "abc");
    EXPECT_EQ(FormatDateText("", DatePattern::HhMm), "");
    EXPECT_EQ(FormatDateText("02/02/30", DatePattern::YyMmDdBlank), "02/02/30");
    EXPECT_EQ(FormatDateText("25:00", DatePattern::HhMm), "25:00");
    EXPECT_EQ(FormatDateText(" 02/1/14 ", DatePattern::YyMmDd), "02/01/14");
}

TEST(Numbers, LeadingNumberAndSixteenBits)
{
    struct Case {
        const char* text;
        double number;
        std::optional<std::int16_t> whole;
    };
    // LeadingNumber skips blanks even inside the number ("1 2 8" gives 128, "- 5" gives -5) and
    // stops at the first character that cannot go on ("12abc" gives 12, "1.2.3" gives 1.2). An
    // unfinished exponent is dropped ("1e" gives 1). Text with no number, or one too large for a
    // double, gives 0.
    const Case cases[] = {
        {" 128", 128, 128},
        {"128", 128, 128},
        {"\t128\t", 128, 128},
        {"128.5", 128.5, 128},
        {"129.5", 129.5, 130},
        {"-2.5", -2.5, -2},
        {"70000", 70000, std::nullopt},
        {"32767", 32767, 32767},
        {"32767.5", 32767.5, std::nullopt},
        {"-32768", -32768, -32768},
        {"-32768.5", -32768.5, -32768},
        {"-32769", -32769, std::nullopt},
        {"abc", 0, 0},
        {"", 0, 0},
        {"   ", 0, 0},
        {"1 2 8", 128, 128},
        {"1e999", 0, 0},
        {"-1e999", 0, 0},
        {"-5", -5, -5},
        {"- 5", -5, -5},
        {"+7", 7, 7},
        {".5", 0.5, 0},
        {"1.5", 1.5, 2},
        {"1e3", 1000, 1000},
        {"1E3", 1000, 1000},
        {"1 e 2", 100, 100},
        {"2.5e-1", 0.25, 0},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"12abc", 12, 12},
        {"1.2.3", 1.2, 1},
        {"5-", 5, 5},
        {"--5", 0, 0},
        {"-", 0, 0},
        {".", 0, 0},
        {"x12", 0, 0},
        {"0000000000128", 128, 128},
        {"12345678901", 12345678901.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        const double n = LeadingNumber(c.text);
        EXPECT_DOUBLE_EQ(n, c.number);
        EXPECT_EQ(ToInt16(n), c.whole);
    }
}

TEST(Numbers, ToIntegerRejectsWhatIsNoNumber)
{
    EXPECT_EQ(ToInt16(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(ToInt16(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(ToInt32(2147483647.0), 2147483647);
    // 2147483647.5 rounds to the even 2147483648, which is past the 32-bit limit.
    EXPECT_EQ(ToInt32(2147483647.5), std::nullopt);
    EXPECT_EQ(ToInt32(-2.5), -2);
    EXPECT_EQ(ToInt32(3.5), 4);
}

TEST(Numbers, NumberText)
{
    // The shortest text that gives the number back, with no trailing zeros or point.
    EXPECT_EQ(NumberText(120.5), "120.5");
    EXPECT_EQ(NumberText(128), "128");
    EXPECT_EQ(NumberText(-3), "-3");
    EXPECT_EQ(NumberText(0), "0");
    // Negative zero prints without its sign.
    EXPECT_EQ(NumberText(-0.0), "0");
    EXPECT_EQ(NumberText(0.25), "0.25");
    EXPECT_EQ(NumberText(0.1), "0.1");
    EXPECT_EQ(NumberText(-32768), "-32768");
    EXPECT_EQ(NumberText(1234567.891), "1234567.891");
}

TEST(Numbers, SingleTextKeepsSevenDigits)
{
    EXPECT_EQ(SingleText(1234.567f), "1234.567");
    EXPECT_EQ(SingleText(0.1f), "0.1");
    EXPECT_EQ(SingleText(3.0f), "3");
    EXPECT_EQ(SingleText(-2.5f), "-2.5");
    EXPECT_EQ(SingleText(123.4567f), "123.4567");
    // A float keeps seven significant digits, so one third prints as 0.3333333.
    EXPECT_EQ(SingleText(1.0f / 3.0f), "0.3333333");
    EXPECT_EQ(SingleText(0.0f), "0");
}

namespace {

// Switches the whole C library to a locale whose decimal sign is a comma, as
// Qt's start-up does for a user in Germany, and back to "C" at the end. The
// locale is built into a temporary folder when the system has none.
class CommaLocale {
public:
    CommaLocale()
    {
        // use succeeds only when setlocale accepts the name and the locale's decimal point really
        // is a comma.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (use(name))
                return;
        }
        // Without a valid temporary folder or the de_DE locale source, active() stays false and
        // the test that needs it skips.
        if (!m_folder.isValid() || !QDir(QStringLiteral("/usr/share/i18n/locales")).exists(QStringLiteral("de_DE")))
            return;
        const QString target = m_folder.filePath(QStringLiteral("de_DE.UTF-8"));
        // The exit code of localedef is not read; the use call below decides whether the built
        // locale works. glibc looks for locales in the folder that LOCPATH names.
        QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"), target});
        ::setenv("LOCPATH", QFile::encodeName(m_folder.path()).constData(), 1);
        use("de_DE.UTF-8");
    }
    ~CommaLocale()
    {
        // The locale is process-wide, so it is put back to "C" here, and LOCPATH is dropped,
        // before later tests run. m_folder and any locale built in it go when the members are
        // destroyed after this body.
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
    }
    // Each object puts back the process-wide locale once, when it is destroyed.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return m_active; }

private:
    bool use(const char* name)
    {
        // Each try overwrites m_active, so a failed later try leaves it false.
        m_active = std::setlocale(LC_ALL, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        return m_active;
    }

    QTemporaryDir m_folder;
    bool m_active = false;
};

} // namespace

TEST(Numbers, ReadAndWrittenWithAPointWhateverTheLocale)
{
    CommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no locale with a decimal comma could be set up (localedef and the locales package)";
    // The point is read as the decimal sign even under a comma locale. "120,5" stops at the comma
    // and gives 120, and the blanks in " 1 2 0 . 2 5 e 1" are skipped to give 120.25e1 = 1202.5.
    EXPECT_DOUBLE_EQ(LeadingNumber("120.5"), 120.5);
    EXPECT_DOUBLE_EQ(LeadingNumber(" 1 2 0 . 2 5 e 1"), 1202.5);
    EXPECT_DOUBLE_EQ(LeadingNumber("120,5"), 120);
    EXPECT_EQ(NumberText(120.5), "120.5");
    EXPECT_EQ(NumberText(1234567.891), "1234567.891");
    EXPECT_EQ(SingleText(1234.567f), "1234.567");
    EXPECT_EQ(FormatWhole(135.5), "136");
}

TEST(Numbers, RightAlign)
{
    // Short text is padded with blanks on the left up to the width; longer text is returned whole,
    // never cut.
    EXPECT_EQ(RightAlign("128", 4), " 128");
    EXPECT_EQ(RightAlign("84", 4), "  84");
    EXPECT_EQ(RightAlign("0", 4), "   0");
    EXPECT_EQ(RightAlign("", 4), "    ");
    EXPECT_EQ(RightAlign("1234", 4), "1234");
    EXPECT_EQ(RightAlign("120.5", 4), "120.5");
    EXPECT_EQ(RightAlign("-32768", 4), "-32768");
    EXPECT_EQ(RightAlign("72", 5), "   72");
}

TEST(Numbers, FormatWholeRoundsHalvesAwayFromZero)
{
    struct Case {
        double v;
        const char* text;
    };
    // Unlike ToInt16, halves go away from zero: 2.5 gives "3" and -0.5 gives "-1". -0.4 rounds to
    // "0" with no minus sign.
    const Case cases[] = {{135.5, "136"}, {-2.5, "-3"}, {2.5, "3"},     {134.49, "134"}, {0.4, "0"},
                          {-0.4, "0"},    {-0.5, "-1"}, {0.0, "0"},     {-7, "-7"},      {99.999, "100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(FormatWhole(c.v), c.text);
    }
}
