/*
 * Checks that BuildReadingLine joins a date, a time and three number fields into one tab-separated
 * diary line. A table of cases runs through one parameterised test, which compares the whole line
 * byte for byte and reports the case's name when it fails. A second test feeds fields of ten
 * thousand characters. Together they pin down when the date and time are normalised or kept as
 * typed, how each number field is read from its leading value and padded to four characters, and
 * that no field is ever cut short.
 */
#include <gtest/gtest.h>

#include <string>

#include "readings/new_line.h"

using namespace sanvelo;
using namespace std::string_literals;

namespace {

// One row of the table: the five fields as typed, the line they must produce, and a name that is
// printed when the row fails.
struct LineCase {
    const char* name;
    std::string date, time, high, low, pulse;
    std::string expected;
};

// A blank follows the date only when it is read as a date. The "abc", "02/02/30" and " " rows show
// that anything else is copied unchanged, with the time straight after it.
const LineCase kLineCases[] = {
    {"the usual reading, byte for byte", "02/01/14", "08:30", "128", "84", "72",
     "02/01/14 08:30\t 128\t  84\t  72\t"},
    {"a fraction is written as typed, not rounded", "02/01/14", "08:30", "120.5", "84", "72",
     "02/01/14 08:30\t120.5\t  84\t  72\t"},
    {"an empty high field is a zero", "02/01/14", "08:30", "", "84", "72", "02/01/14 08:30\t   0\t  84\t  72\t"},
    {"letters in a number field are a zero", "02/01/14", "08:30", "abc", "8x4", "  72 ",
     "02/01/14 08:30\t   0\t   8\t  72\t"},
    {"a leading number with blanks inside and a sign", "02/01/14", "08:30", "1 2 8", "-5", "+72",
     "02/01/14 08:30\t 128\t  -5\t  72\t"},
    {"a number longer than four characters is written whole", "02/01/14", "08:30", "1e5", "99999", "0.25",
     "02/01/14 08:30\t100000\t99999\t0.25\t"},
    {"both date and time empty leave field 1 empty", "", "", "128", "84", "72", "\t 128\t  84\t  72\t"},
    {"letters in the date are followed directly by the time", "abc", "08:30", "128", "84", "72",
     "abc08:30\t 128\t  84\t  72\t"},
    {"a four-digit year and single digits are normalised", "2002/1/14", "8:05", "128", "84", "72",
     "02/01/14 08:05\t 128\t  84\t  72\t"},
    {"a one-digit minute is padded", "02/01/14", "7:5", "128", "84", "72", "02/01/14 07:05\t 128\t  84\t  72\t"},
    {"seconds in the time are dropped", "02/01/14", "08:30:45", "128", "84", "72",
     "02/01/14 08:30\t 128\t  84\t  72\t"},
    {"an empty time leaves the date and its blank", "02/01/14", "", "128", "84", "72",
     "02/01/14 \t 128\t  84\t  72\t"},
    {"an empty date adds no blank before the time", "", "08:30", "128", "84", "72", "08:30\t 128\t  84\t  72\t"},
    {"an impossible date is taken as typed", "02/02/30", "08:30", "128", "84", "72",
     "02/02/3008:30\t 128\t  84\t  72\t"},
    {"an impossible time is taken as typed", "02/01/14", "24:00", "128", "84", "72",
     "02/01/14 24:00\t 128\t  84\t  72\t"},
    {"a blank-only field is not a date", " ", "08:30", "128", "84", "72", " 08:30\t 128\t  84\t  72\t"},
    // Neither field borrows the other's kind: a time typed into the date field
    // is not turned into the zero date, a date typed into the time field is not
    // turned into midnight.
    {"a time in the date field is taken as typed", "08:30", "08:30", "128", "84", "72",
     "08:3008:30\t 128\t  84\t  72\t"},
    {"a date in the time field is taken as typed", "02/01/14", "2002/1/14", "128", "84", "72",
     "02/01/14 2002/1/14\t 128\t  84\t  72\t"},
    {"a date with a time in the date field keeps only the date", "2002/1/14 23:10", "08:30", "128", "84", "72",
     "02/01/14 08:30\t 128\t  84\t  72\t"},
};

class BuildReadingLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(BuildReadingLineTable, BuildsTheLine)
{
    const LineCase& c = GetParam();
    // Streaming the case name labels a failure with its row, because the parameter index alone
    // says nothing.
    EXPECT_EQ(BuildReadingLine(c.date, c.time, c.high, c.low, c.pulse), c.expected) << c.name;
}

// ValuesIn makes one test for each element of kLineCases, so a new row needs no other change.
INSTANTIATE_TEST_SUITE_P(Cases, BuildReadingLineTable, ::testing::ValuesIn(kLineCases));

TEST(BuildReadingLine, HugeFieldsAreWrittenWhole)
{
    const std::string letters(10000, 'x');
    const std::string digits(10000, '9');
    EXPECT_EQ(BuildReadingLine(letters, "08:30", "128", "84", "72"), letters + "08:30\t 128\t  84\t  72\t");
    EXPECT_EQ(BuildReadingLine("02/01/14", letters, "128", "84", "72"), "02/01/14 " + letters + "\t 128\t  84\t  72\t");
    // Ten thousand digits are neither a date nor a time, so both fields are copied unchanged and
    // joined with no blank.
    EXPECT_EQ(BuildReadingLine(digits, digits, "128", "84", "72"), digits + digits + "\t 128\t  84\t  72\t");

    // A number too large for a double has no value; a long but finite one is
    // written with all its digits.
    EXPECT_EQ(BuildReadingLine("02/01/14", "08:30", digits, "84", "72"), "02/01/14 08:30\t   0\t  84\t  72\t");
    // As with "8x4" giving 8, letters after the leading number are dropped, so the pulse still
    // reads 72.
    EXPECT_EQ(BuildReadingLine("02/01/14", "08:30", "128", "84", "72" + letters), "02/01/14 08:30\t 128\t  84\t  72\t");
}

} // namespace
