// The loader reads the "@@@@" values of the lines the program writes four
// bytes at once and their date and time in one go. Fields that only nearly
// have that form must still be read by the general rules: each test holds the
// loader against the plain reader of the diary format. (How such lines are cut is
// tested in test_line_splitter.cpp.)

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "readings/data_file.h"
#include "readings/diary_format.h"

namespace sanvelo {
namespace {

// A diary holding these bytes, loaded by the long-term rule.
void LoadLong(const std::string& bytes, std::vector<Reading>& list, int& count)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = DataFilePath(dir.path() + "/");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    }
    std::int16_t top = 0, bottom = 0;
    ASSERT_TRUE(LoadLongReadings(path, list, count, top, bottom));
}

// Every four-byte value field over blanks, digits, signs and their neighbours
// in the code table reads as the leading-number rule says.
TEST(WrittenFormLoading, FourByteValuesReadByTheLeadingNumberRule)
{
    const char alphabet[] = {' ', '0', '1', '5', '9', '/', ':', '-', '+', '.', 'e', '\0', '\x80', '\xb0', '\xa0'};
    std::vector<std::string> values;
    for (char a : alphabet)
        for (char b : alphabet)
            for (char c : alphabet)
                for (char d : alphabet)
                    values.push_back({a, b, c, d});
    std::string bytes;
    for (const auto& v : values)
        bytes += "02/01/14 08:30\t" + v + "\t" + v + "\t" + v + "\t\r\n";

    std::vector<Reading> list;
    int count = 0;
    ASSERT_NO_FATAL_FAILURE(LoadLong(bytes, list, count));
    ASSERT_EQ(count, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::int16_t expected = ReadValue(values[i]);
        ASSERT_EQ(list[i].High, expected) << ::testing::PrintToString(values[i]);
        ASSERT_EQ(list[i].Pulse, expected) << ::testing::PrintToString(values[i]);
    }
}

// Field 1 in the written form, read in one go, gives what the date rules give:
// the two-digit year window, impossible days and times (which leave the reading
// at the time before it), and each stamp twice in a row, the second time with
// its day already known.
TEST(WrittenFormLoading, WrittenStampsReadAsTheDateRulesSay)
{
    const std::string stamps[] = {
        "02/01/14 08:30", "00/02/29 00:00", "01/02/29 12:00", "02/02/30 07:15", "02/13/01 07:15", "02/00/10 07:15",
        "02/01/00 07:15", "68/12/31 23:59", "69/01/01 00:00", "99/12/31 23:59", "02/01/14 24:00", "02/01/14 23:60",
        "02/01/14 23:59", "02/01/14 00:00", "02-01-14 08:30", "02/01/14T08:30", "02/01/14 08.30", "2/01/14  08:30",
        "02/01/1a 08:30", "02/01/14 0a:30", "ª/01/14 08:30",
    };
    std::string bytes = "02/01/01 06:00\t 120\t  80\t  70\t\r\n"; // the time an unreadable stamp takes
    for (const auto& stamp : stamps)
        for (int twice = 0; twice < 2; ++twice)
            bytes += stamp + "\t 128\t  84\t  72\t\r\n";

    std::vector<Reading> list;
    int count = 0;
    ASSERT_NO_FATAL_FAILURE(LoadLong(bytes, list, count));
    ASSERT_EQ(count, 1 + 2 * static_cast<int>(std::size(stamps)));
    DateTime expected = list[0].TakenAt;
    for (std::size_t i = 0; i < std::size(stamps); ++i) {
        if (const auto t = ReadTakenAt(stamps[i]))
            expected = *t;
        for (int twice = 0; twice < 2; ++twice) {
            const Reading& r = list[1 + 2 * i + static_cast<std::size_t>(twice)];
            EXPECT_EQ(r.TakenAt, expected) << stamps[i] << (twice ? ", again" : "");
            EXPECT_EQ(r.UnreadField1.has_value(), !ReadTakenAt(stamps[i]).has_value()) << stamps[i];
            EXPECT_EQ(r.High, 128);
        }
    }
}

} // namespace
} // namespace sanvelo
