/*
 * Checks the diary loaders and writer against exact file bytes. Each fixture test writes bytes
 * into a temporary program folder, then loads them through LoadLongReadings and LoadShortReadings.
 * It compares the lists, counts and display range with expected values, and holds the plain reader
 * ReadDiary to the same expectations. Other tests cover day marking, the load memo, DiaryText
 * storage, line-end counting and the written line form. The fixture's lists and range outlive each
 * load within a test, so tests can check what a reload or a failed load leaves behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <optional>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "readings/data_file.h"
#include "readings/diary_format.h"
#include "readings/fast_paths.h"

using namespace sanvelo;
using namespace std::string_literals;

namespace {

// An impossible date fails the current test through EXPECT_TRUE but still returns
// DateTime::zero(), so the caller runs on and later comparisons show the mismatch.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    auto t = DateTime::fromParts(y, mo, d, h, mi, s);
    EXPECT_TRUE(t.has_value());
    return t.value_or(DateTime::zero());
}

std::string show(const DateTime& t)
{
    // The formatted text starts with a two-digit year; substr(2) drops it and the full year goes
    // in front. Failure messages can then tell 1969 from 2069.
    return std::to_string(t.year()) + FormatDateTime(t, DatePattern::YyMmDdHhMmSs).substr(2);
}

// A program folder with a data file holding exactly the given bytes.
class DataFileTest : public ::testing::Test {
protected:
    // Without a folder every path below would be meaningless, so the test stops here.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The folder is passed with its trailing slash, the form DataFilePath is checked with in
    // PathIsTheFileInTheProgramFolder.
    QString path() const { return DataFilePath(dir.path() + "/"); }

    // Truncate makes a shorter file replace all earlier bytes. The byte count is checked so that
    // embedded NUL bytes and multi-megabyte contents reach the file whole.
    void writeFile(const std::string& bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    }

    // count starts at -1, so a loader that never sets it fails the size check. The returned count
    // is the one the caller then compares with its expectation.
    int loadLong(const std::string& bytes)
    {
        writeFile(bytes);
        int count = -1;
        EXPECT_TRUE(LoadLongReadings(path(), longList, count, rangeTop, rangeBottom));
        EXPECT_EQ(static_cast<std::size_t>(count), longList.size());
        return count;
    }

    // The short-list twin of loadLong: the same write and count check, with no range to fill.
    int loadShort(const std::string& bytes)
    {
        writeFile(bytes);
        int count = -1;
        EXPECT_TRUE(LoadShortReadings(path(), shortList, count));
        EXPECT_EQ(static_cast<std::size_t>(count), shortList.size());
        return count;
    }

    // longList and shortList keep their contents from one load to the next within a test. The
    // range starts at 0 so that a loader setting the default 180/40 is visible.
    QTemporaryDir dir;
    std::vector<Reading> longList, shortList;
    std::int16_t rangeTop = 0, rangeBottom = 0;
};

// Members left out of a case's initializer stay zero, empty or unset, so {t2} expects a reading
// with a time and nothing else.
struct Expected {
    DateTime longTakenAt; // the short list gives the zero date instead when unread is set
    std::int16_t high = 0, low = 0, pulse = 0;
    std::string note;
    std::optional<std::string> unread;
};

// Only TakenAt is set, since the day-marking tests look at nothing else.
Reading readingAt(const DateTime& t)
{
    Reading r;
    r.TakenAt = t;
    return r;
}

// The member pointer picks FirstOfDay or LastOfDay, so expected marks can be written as plain
// index vectors such as {0, 2, 5}.
std::vector<int> marked(const std::vector<Reading>& list, bool Reading::*mark)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].*mark)
            out.push_back(static_cast<int>(i));
    return out;
}

} // namespace

// The file name is appended to the folder as given, with no separator added.
TEST(DataFile, PathIsTheFileInTheProgramFolder)
{
    EXPECT_EQ(DataFilePath("/opt/sanvelo/"), "/opt/sanvelo/Datafile.txt");
}

// All four readers must give the same readings with one exception, an unreadable first field.
// There the short lists hold the zero date, and the long ones hold the last readable time before
// it, or 1999-12-30 when none came before.
TEST_F(DataFileTest, LinesAsBothLoadersReadThem)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Expected> readings;
    };
    const DateTime t1 = at(2002, 1, 14, 8, 30);
    const DateTime t2 = at(2002, 1, 15, 9, 0);
    const DateTime t3 = at(2002, 1, 16, 7, 45);
    const std::string l1 = "02/01/14 08:30\t 128\t  84\t  72\t";
    const std::string l2 = "02/01/15 09:00\t 130\t  86\t  70\tafter";
    const std::string l3 = "02/01/16 07:45\t 125\t  80\t  68\tbefore breakfast";
    const Expected r1{t1, 128, 84, 72, ""}, r2{t2, 130, 86, 70, "after"}, r3{t3, 125, 80, 68, "before breakfast"};
    const std::string bom = "\xEF\xBB\xBF"; // UTF-8's byte-order mark
    // Read off the cases: "\n\r" ends a line twice, and the empty line between holds no reading. A
    // byte-order mark away from the start becomes part of the first field, which then cannot be
    // read. Of a four-digit year only the last two digits count, 00 to 68 giving the 2000s and 69
    // to 99 the 1900s, so 1968 becomes 2068 and 2400/02/29 becomes 2000-02-29. Fields after the
    // note are dropped, and a NUL ends a number as any other non-digit does.
    const Case cases[] = {
        {"the written form", l1 + "\r\n", {r1}},
        {"no line end on the last line", l1 + "\r\n" + l2, {r1, r2}},
        {"CR alone ends a line", l1 + "\r" + l2 + "\r" + l3 + "\r", {r1, r2, r3}},
        {"LF alone ends a line", l1 + "\n" + l2 + "\n" + l3 + "\n", {r1, r2, r3}},
        {"one LF line among CR LF lines", l1 + "\r\n" + l2 + "\n" + l3 + "\r\n", {r1, r2, r3}},
        {"LF CR is two line ends with an empty line between", l1 + "\n\r" + l2 + "\n\r" + l3, {r1, r2, r3}},
        {"typed lines with LF line ends",
         "02/01/14 08:30\t128\t84\n02/01/15 9:00\n\n02/01/16 07:45\t1\t2\t3\tx\ty\n",
         {{t1, 128, 84, 0, ""}, {t2}, {t3, 1, 2, 3, "x"}}},
        {"a byte-order mark before the first reading", bom + l1 + "\r\n" + l2 + "\r\n", {r1, r2}},
        {"a byte-order mark and LF line ends", bom + l1 + "\n" + l2 + "\n" + l3, {r1, r2, r3}},
        {"a byte-order mark alone", bom, {}},
        {"a byte-order mark is passed over only at the start",
         l1 + "\r\n" + bom + l2,
         {r1, {t1, 130, 86, 70, "after", bom + "02/01/15 09:00"}}},
        {"date and time only", "02/01/14 08:30\r\n", {{t1, 0, 0, 0, ""}}},
        {"fewer fields", "02/01/14 08:30\t128\t84\r\n", {{t1, 128, 84, 0, ""}}},
        {"seven fields", "02/01/14 08:30\t1\t2\t3\tnote\tsix\tseven\r\n", {{t1, 1, 2, 3, "note"}}},
        {"empty lines and a line starting with TAB hold no reading",
         "\r\n\r\n\t120\t80\t60\t\r\n\r\r\n" + l1 + "\r\n\r\n",
         {{t1, 128, 84, 72, ""}}},
        {"empty file", "", {}},
        {"seconds are kept", "02/01/14 08:30:45\t1\t2\t3\t", {{at(2002, 1, 14, 8, 30, 45), 1, 2, 3, ""}}},
        {"unreadable first line",
         "abc\t120\t80\t60\tx\r\n" + l1,
         {{at(1999, 12, 30), 120, 80, 60, "x", "abc"}, {t1, 128, 84, 72, ""}}},
        {"a blank-only line takes the time before it",
         l1 + "\r\n   \r\n",
         {{t1, 128, 84, 72, ""}, {t1, 0, 0, 0, "", "   "}}},
        {"an invalid date takes the last readable time, seconds and all",
         "02/01/14 08:30:45\t1\t2\t3\t\r\n02/02/30 10:00\t4\t5\t6\t\r\n",
         {{at(2002, 1, 14, 8, 30, 45), 1, 2, 3, ""}, {at(2002, 1, 14, 8, 30, 45), 4, 5, 6, "", "02/02/30 10:00"}}},
        {"the last readable time moves on",
         l1 + "\r\nx\r\n" + l2 + "\r\ny\r\n",
         {{t1, 128, 84, 72, ""}, {t1, 0, 0, 0, "", "x"}, {t2, 130, 86, 70, "after"}, {t2, 0, 0, 0, "", "y"}}},
        {"four-digit years land in the two-digit window",
         "2031/05/01 08:30\r\n1968/05/01 08:30\r\n2069/05/01 08:30\r\n2400/02/29 10:00\r\n1899/12/30\r\n",
         {{at(2031, 5, 1, 8, 30)},
          {at(2068, 5, 1, 8, 30)},
          {at(1969, 5, 1, 8, 30)},
          {at(2000, 2, 29, 10, 0)},
          {at(1999, 12, 30)}}},
        {"two-digit years: 30 is 2030, 69 is 1969",
         "30/01/01 00:00\r\n69/01/01 00:00\r\n",
         {{at(2030, 1, 1)}, {at(1969, 1, 1)}}},
        {"lines of one day: every time is checked, every form read",
         "02/01/14 08:30\r\n02/01/14 25:00\t1\r\n02/01/14  8:30\t2\r\n02/01/14 08:30:4\t3\r\n02/01/14 8:30\t4\r\n",
         {{t1},
          {t1, 1, 0, 0, "", "02/01/14 25:00"},
          {t1, 2},
          {at(2002, 1, 14, 8, 30, 4), 3},
          {t1, 4}}},
        {"NUL bytes in place of a date",
         "\0\0\0\0\0\0\0\0 08:30\t7\r\n"s,
         {{at(1999, 12, 30), 7, 0, 0, "", "\0\0\0\0\0\0\0\0 08:30"s}}},
        {"NUL bytes are ordinary bytes",
         "02/01/14 08:30\t1\0"s "9\t2\t3\tA\0B\r\n\0\t5\r\n"s,
         {{t1, 1, 2, 3, "A\0B"s}, {t1, 5, 0, 0, "", "\0"s}}},
    };
    // The same fixture lists are reused for every case, so each case also checks that nothing of
    // the case before it survives.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int expectedCount = static_cast<int>(c.readings.size());
        EXPECT_EQ(loadLong(c.bytes), expectedCount);
        EXPECT_EQ(loadShort(c.bytes), expectedCount);
        // The format's plain reader, which the loaders' fast paths are held
        // to elsewhere, reads the same.
        const std::vector<Reading> plainLong = ReadDiary(c.bytes, UnreadDate::LastReadable);
        // ZeroDate and LastReadable are the two rules for the date of a line whose first field
        // cannot be read, matching the short and long loaders.
        const std::vector<Reading> plainShort = ReadDiary(c.bytes, UnreadDate::ZeroDate);
        EXPECT_EQ(static_cast<int>(plainLong.size()), expectedCount);
        EXPECT_EQ(static_cast<int>(plainShort.size()), expectedCount);
        // Indexing a list of another length would read out of range, so the per-reading checks run
        // only when all four sizes match.
        if (static_cast<int>(longList.size()) != expectedCount || static_cast<int>(shortList.size()) != expectedCount ||
            static_cast<int>(plainLong.size()) != expectedCount || static_cast<int>(plainShort.size()) != expectedCount)
            continue; // reported above; the cases after it still run
        for (std::size_t i = 0; i < c.readings.size(); ++i) {
            SCOPED_TRACE("reading " + std::to_string(i));
            const Expected& e = c.readings[i];
            const std::vector<Reading>* const lists[] = {&longList, &shortList, &plainLong, &plainShort};
            for (const auto* list : lists) {
                const Reading& r = (*list)[i];
                // The short rule applies to the short loader and to the plain reader run with
                // ZeroDate.
                const bool shortRule = list == &shortList || list == &plainShort;
                const DateTime expectedAt = (shortRule && e.unread) ? DateTime::zero() : e.longTakenAt;
                EXPECT_EQ(r.TakenAt, expectedAt) << show(r.TakenAt) << " expected " << show(expectedAt);
                EXPECT_EQ(r.High, e.high);
                EXPECT_EQ(r.Low, e.low);
                EXPECT_EQ(r.Pulse, e.pulse);
                EXPECT_EQ(r.Note, e.note);
                EXPECT_EQ(r.UnreadField1, e.unread);
            }
            EXPECT_FALSE(longList[i].FirstOfDay || longList[i].LastOfDay) << "a long load leaves the marks clear";
        }
    }
}

// The field goes in as both High and Pulse, with Low left empty, so both positions must parse
// alike. From the table: blanks anywhere are dropped ("1 2 8" gives 128, "- 5" gives -5), and
// parsing stops at the first other character ("12abc" gives 12). Exponents are read ("1e3" gives
// 1000), and halves round to even (128.5 to 128, 129.5 to 130). A result outside 16 bits gives 0,
// so 32767.5 rounds to 32768 and becomes 0, while -32768.5 rounds to -32768 and stays.
TEST_F(DataFileTest, NumberFields)
{
    struct Case {
        std::string field;
        std::int16_t value;
    };
    const Case cases[] = {
        {" 128", 128},    {"128", 128},        {"   0", 0},           {"", 0},
        {"128.5", 128},   {"129.5", 130},      {"120.5", 120},       {"70000", 0},
        {"abc", 0},       {"1e999", 0},        {"-5", -5},           {"  -5", -5},
        {"- 5", -5},      {"+7", 7},           {"1 2 8", 128},       {"12abc", 12},
        {"1e3", 1000},    {".5", 0},           {"32767", 32767},     {"32768", 0},
        {"-32768", -32768}, {"-32769", 0},     {"-", 0},             {"--5", 0},
        {"5-", 5},        {"999999999", 0},    {"12345678901", 0},   {"0000000000128", 128},
        {"00128", 128},   {"1e-1", 0},         {"32767.5", 0},       {"-32768.5", -32768},
        {"128 ", 128},    {" - 5 ", -5},       {"-0", 0},            {"-12345", -12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("field \"" + c.field + "\"");
        ASSERT_EQ(loadLong("02/01/14 08:30\t" + c.field + "\t\t" + c.field + "\t"), 1);
        EXPECT_EQ(longList[0].High, c.value);
        EXPECT_EQ(longList[0].Pulse, c.value);
    }
}

// Lines are not cut at any buffer size. A 2 MiB note and a 2 MiB first field come back whole, and
// two million digits give 0 like any other out-of-range value.
TEST_F(DataFileTest, ATwoMegabyteLineIsReadWhole)
{
    const std::string note(2 * 1024 * 1024, 'x');
    const std::string digits(2 * 1024 * 1024, '7');
    ASSERT_EQ(loadLong("02/01/14 08:30\t1\t2\t3\t" + note + "\r\n" + note + "\t4\r\n02/01/14 09:00\t" + digits +
                       "\t5\t6\t\r\n"),
              3);
    EXPECT_EQ(longList[0].Note, note);
    EXPECT_EQ(longList[1].UnreadField1, note);
    EXPECT_EQ(longList[1].High, 4);
    EXPECT_EQ(longList[2].High, 0); // far beyond 16 bits
    EXPECT_EQ(longList[2].Low, 5);
}

// Ten minutes apart, 40,000 readings take the count past 32,767 and span about 278 calendar days.
// Highs run 100 to 199, so the range top is 200.
TEST_F(DataFileTest, MoreThan32767LinesLoadWhole)
{
    const int lines = 40000;
    std::string bytes;
    for (int i = 0; i < lines; ++i) {
        DateTime t = AddMinutes(at(2002, 1, 1), i * 10);
        // Lines are built with the same date pattern the loader reads, keeping the expected times
        // exact.
        bytes += FormatDateTime(t, DatePattern::YyMmDdHhMm) + "\t" + std::to_string(100 + i % 100);
        bytes += "\t  80\t  70\t\r\n";
    }
    ASSERT_EQ(loadLong(bytes), lines);
    ASSERT_EQ(loadShort(bytes), lines);
    EXPECT_EQ(longList.back().TakenAt, AddMinutes(at(2002, 1, 1), (lines - 1) * 10));
    EXPECT_EQ(shortList.back().High, 100 + (lines - 1) % 100);
    EXPECT_EQ(rangeTop, 200);
    // The marks reach past the 32,767th reading: one day start per calendar day.
    const auto days = DayDiff(shortList.front().TakenAt, shortList.back().TakenAt) + 1;
    EXPECT_EQ(static_cast<std::int64_t>(marked(shortList, &Reading::FirstOfDay).size()), days);
    // The last reading of the list is never marked LastOfDay, so the final day adds a start but no
    // end.
    EXPECT_EQ(static_cast<std::int64_t>(marked(shortList, &Reading::LastOfDay).size()), days - 1);
}

// From the cases: the top is the next multiple of ten strictly above the highest High, and at
// least 180, so 185 gives 190 and 190 gives 200. The bottom is the lowest nonzero Low floored to
// ten, and at most 40; a floor of 0 gives 40, as 7 does. Where the next ten would leave 16 bits
// the value is kept, as 32767 and -32761 show.
TEST_F(DataFileTest, Range)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> highLow;
        int top, bottom;
    };
    const Case cases[] = {
        {"no readings", {}, 180, 40},
        {"152 rounds up to 160, then 180", {{152, 62}}, 180, 40},
        {"185", {{185, 80}}, 190, 40},
        {"190 is already a ten and still gets one more", {{190, 80}}, 200, 40},
        {"the highest of several", {{120, 80}, {213, 90}, {150, 70}}, 220, 40},
        {"35", {{120, 35}}, 180, 30},
        {"40 stays", {{120, 40}}, 180, 40},
        {"41 floors to 40", {{120, 41}}, 180, 40},
        {"7 gives 0, then 40", {{120, 7}}, 180, 40},
        {"10 stays", {{120, 10}}, 180, 10},
        {"-5 floors to -10", {{120, -5}}, 180, -10},
        {"-1 floors to -10", {{120, -1}}, 180, -10},
        {"-10 stays", {{120, -10}}, 180, -10},
        {"zero lows are left out", {{120, 0}, {120, 35}, {120, 0}}, 180, 30},
        {"only zero lows", {{120, 0}, {130, 0}}, 180, 40},
        {"negative highs only", {{-50, 80}}, 180, 40},
        {"the last ten that fits", {{32759, 80}}, 32760, 40},
        {"32760 keeps its value", {{32760, 80}}, 32760, 40},
        {"32767 keeps its value", {{32767, 80}}, 32767, 40},
        {"-32760 is a ten", {{120, -32760}}, 180, -32760},
        {"-32761 keeps its value", {{120, -32761}}, 180, -32761},
        {"-32768 keeps its value", {{120, -32768}}, 180, -32768},
        {"both limits at once", {{32767, -32768}}, 32767, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        // Every line has the same time and pulse, so only High and Low vary between cases.
        for (auto [high, low] : c.highLow)
            bytes += "02/01/14 08:30\t" + std::to_string(high) + "\t" + std::to_string(low) + "\t70\t\r\n";
        ASSERT_EQ(loadLong(bytes), static_cast<int>(c.highLow.size()));
        EXPECT_EQ(rangeTop, c.top);
        EXPECT_EQ(rangeBottom, c.bottom);
    }
}

// Neither loader can open the file. Both return false and leave their list and count as they were,
// but the long loader still sets the range back to 180/40.
TEST_F(DataFileTest, AFileThatCannotBeOpenedChangesOnlyTheRange)
{
    ASSERT_EQ(loadLong("02/01/14 08:30\t 200\t  30\t  72\tkept\r\n02/01/15 08:30\t 120\t  80\t  70\t\r\n"), 2);
    ASSERT_EQ(loadShort("02/01/14 08:30\t 200\t  30\t  72\tkept\r\n02/01/15 08:30\t 120\t  80\t  70\t\r\n"), 2);
    ASSERT_EQ(rangeTop, 210);
    ASSERT_EQ(rangeBottom, 30);
    // Copies taken before the failed loads, to compare the lists with afterwards.
    const std::vector<Reading> longBefore = longList, shortBefore = shortList;
    // The short load marked reading 0 as the last of its day, so a cleared mark would show below.
    ASSERT_TRUE(shortBefore[0].LastOfDay);

    ASSERT_TRUE(QFile::remove(path()));
    int longCount = 2, shortCount = 2;
    EXPECT_FALSE(LoadLongReadings(path(), longList, longCount, rangeTop, rangeBottom));
    EXPECT_FALSE(LoadShortReadings(path(), shortList, shortCount));
    EXPECT_EQ(rangeTop, 180);
    EXPECT_EQ(rangeBottom, 40);
    EXPECT_EQ(longCount, 2);
    EXPECT_EQ(shortCount, 2);
    ASSERT_EQ(longList.size(), 2u);
    ASSERT_EQ(shortList.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // The written line covers time, numbers, note and unread field at once, so any change to a
        // long-list reading shows here.
        EXPECT_EQ(WriteReadingLine(longList[i]), WriteReadingLine(longBefore[i]));
        EXPECT_EQ(shortList[i].LastOfDay, shortBefore[i].LastOfDay);
        EXPECT_EQ(shortList[i].FirstOfDay, shortBefore[i].FirstOfDay);
    }

    // A folder in the file's place cannot be read either: the same.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Datafile.txt"));
    // Zeroing the range shows that the second failure sets 180/40 again, rather than leaving what
    // the first one set.
    rangeTop = rangeBottom = 0;
    EXPECT_FALSE(LoadLongReadings(path(), longList, longCount, rangeTop, rangeBottom));
    EXPECT_FALSE(LoadShortReadings(path(), shortList, shortCount));
    EXPECT_EQ(rangeTop, 180);
    EXPECT_EQ(rangeBottom, 40);
    EXPECT_EQ(longList.size(), 2u);
    EXPECT_EQ(shortCount, 2);
}

TEST_F(DataFileTest, AReadThatFailsIsNoLoad)
{
    // Loading part of the diary would let the next save cut off the rest.
    // /proc/self/mem opens, then refuses its first byte.
    const QString broken = "/proc/self/mem";
    QFile probe(broken);
    // Without procfs the file cannot be opened at all, which is the case the previous test already
    // covers.
    if (!probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no /proc/self/mem here";
    probe.readAll();
    // The probe proves that reading fails on this system, so a passing test shows the loaders'
    // handling, not a file that happened to read.
    ASSERT_EQ(probe.error(), QFileDevice::ReadError) << "the read was meant to fail";

    // A first successful load gives the lists something a failed read must not touch.
    ASSERT_EQ(loadLong("02/01/14 08:30\t 200\t  30\t  72\t\r\n"), 1);
    ASSERT_EQ(loadShort("02/01/14 08:30\t 200\t  30\t  72\t\r\n"), 1);
    int longCount = 1, shortCount = 1;
    EXPECT_FALSE(LoadLongReadings(broken, longList, longCount, rangeTop, rangeBottom));
    EXPECT_FALSE(LoadShortReadings(broken, shortList, shortCount));
    EXPECT_EQ(longList.size(), 1u);
    EXPECT_EQ(longList[0].High, 200);
    EXPECT_EQ(shortList.size(), 1u);
    EXPECT_EQ(rangeTop, 180);
    EXPECT_EQ(rangeBottom, 40);
}

// On a fresh fixture the failed load leaves the lists empty and the counts at their starting 0,
// while the range still gets its defaults.
TEST_F(DataFileTest, NoFileAtAllGivesEmptyListsAndTheDefaultRange)
{
    int longCount = 0, shortCount = 0;
    EXPECT_FALSE(LoadLongReadings(path(), longList, longCount, rangeTop, rangeBottom));
    EXPECT_FALSE(LoadShortReadings(path(), shortList, shortCount));
    EXPECT_EQ(longCount, 0);
    EXPECT_EQ(shortCount, 0);
    EXPECT_TRUE(longList.empty());
    EXPECT_EQ(rangeTop, 180);
    EXPECT_EQ(rangeBottom, 40);
}

// Day A has readings at 08:00 and 20:00, day B at 07:00, 10:00 and 23:00, and day C, two days
// after B, at 01:00. MarkShortDays marks reading 0 and each reading that changes day as
// FirstOfDay, and the reading before each change as LastOfDay. The list's last reading is not
// marked.
TEST(DayMarks, DaysAABBBC)
{
    const DateTime A = at(2002, 1, 14), B = at(2002, 1, 15), C = at(2002, 1, 17);
    std::vector<Reading> days = {readingAt(AddMinutes(A, 480)), readingAt(AddMinutes(A, 1200)),
                                 readingAt(AddMinutes(B, 420)), readingAt(AddMinutes(B, 600)),
                                 readingAt(AddMinutes(B, 1380)), readingAt(AddMinutes(C, 60))};

    std::vector<Reading> list = days;
    MarkShortDays(list, 6);
    EXPECT_EQ(marked(list, &Reading::FirstOfDay), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(marked(list, &Reading::LastOfDay), (std::vector<int>{1, 4}));

    struct Case {
        const char* name;
        DateTime longStart;
        std::vector<int> first, last;
    };
    // From the cases, MarkLongDays never marks reading 0 and marks a change only when the new
    // reading's day is not before longStart's day. The comparison is by day, not time: a start at
    // B 15:00 still marks B's 07:00 reading.
    const Case cases[] = {
        {"start on day B", AddMinutes(B, 900), {2, 5}, {1, 4}},
        {"start on day A", A, {2, 5}, {1, 4}},
        {"start before every reading", at(2001, 1, 1), {2, 5}, {1, 4}},
        // Reading 0 stays the reference day even when it is not counted.
        {"start on day C", C, {5}, {4}},
        {"start after every reading", at(2003, 1, 1), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list = days;
        MarkLongDays(list, 6, c.longStart);
        EXPECT_EQ(marked(list, &Reading::FirstOfDay), c.first);
        EXPECT_EQ(marked(list, &Reading::LastOfDay), c.last);
    }
}

// Day changes are found by comparing neighbours, not by sorting, so returning to day A after B
// marks a new start.
TEST(DayMarks, OutOfOrderAndZeroDates)
{
    const DateTime A = at(2002, 1, 14, 8, 0), B = at(2002, 1, 15, 8, 0);
    // Every change of day is marked, whatever the order.
    std::vector<Reading> list = {readingAt(A), readingAt(B), readingAt(A), readingAt(A)};
    MarkShortDays(list, 4);
    EXPECT_EQ(marked(list, &Reading::FirstOfDay), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(marked(list, &Reading::LastOfDay), (std::vector<int>{0, 1}));

    // A reading on the zero date does not start a day in the short list.
    list = {readingAt(DateTime::zero()), readingAt(A)};
    MarkShortDays(list, 2);
    EXPECT_EQ(marked(list, &Reading::FirstOfDay), (std::vector<int>{1}));
    EXPECT_EQ(marked(list, &Reading::LastOfDay), (std::vector<int>{0}));

    // Only the first `count` entries are walked; an empty list is no fault.
    list = {readingAt(A), readingAt(B)};
    MarkShortDays(list, 1);
    MarkLongDays(list, 1, A);
    EXPECT_EQ(marked(list, &Reading::FirstOfDay), (std::vector<int>{0}));
    EXPECT_TRUE(marked(list, &Reading::LastOfDay).empty());
    list.clear();
    MarkShortDays(list, 0);
    MarkLongDays(list, 0, A);
}

// Each load must clear the marks of the list before, since a reading at an index marked earlier
// may no longer start or end a day.
TEST_F(DataFileTest, MarksStartClearAtEveryLoad)
{
    ASSERT_EQ(loadShort("02/01/14 08:00\t1\t1\t1\t\r\n02/01/15 09:00\t1\t1\t1\t\r\n"), 2);
    EXPECT_EQ(marked(shortList, &Reading::LastOfDay), (std::vector<int>{0}));

    ASSERT_EQ(loadShort("02/01/14 08:00\t1\t1\t1\t\r\n02/01/14 20:00\t1\t1\t1\t\r\n02/01/15 09:00\t1\t1\t1\t\r\n"), 3);
    EXPECT_EQ(marked(shortList, &Reading::LastOfDay), (std::vector<int>{1}));
    EXPECT_EQ(marked(shortList, &Reading::FirstOfDay), (std::vector<int>{0, 2}));

    ASSERT_EQ(loadLong("02/01/14 08:00\t1\t1\t1\t\r\n02/01/15 09:00\t1\t1\t1\t\r\n"), 2);
    // Marks set by hand on a loaded long list must be gone after the next long load of the same
    // bytes.
    MarkLongDays(longList, 2, at(2002, 1, 14));
    ASSERT_EQ(marked(longList, &Reading::FirstOfDay), (std::vector<int>{1}));
    ASSERT_EQ(loadLong("02/01/14 08:00\t1\t1\t1\t\r\n02/01/15 09:00\t1\t1\t1\t\r\n"), 2);
    EXPECT_TRUE(marked(longList, &Reading::FirstOfDay).empty());
    EXPECT_TRUE(marked(longList, &Reading::LastOfDay).empty());
}

// The first load leaves an unread field and a note at index 0; a reload of one plain line must
// clear both, not just overwrite the parsed fields.
TEST_F(DataFileTest, AReloadLeavesNothingOfTheListBefore)
{
    ASSERT_EQ(loadLong("bad\t1\t2\t3\told note\r\n02/01/15 09:00\t1\t1\t1\tsecond\r\n02/01/16 09:00\r\n"), 3);
    ASSERT_EQ(loadLong("02/01/14 08:00\t4\t5\t6\r\n"), 1);
    EXPECT_EQ(longList[0].UnreadField1, std::nullopt);
    EXPECT_EQ(longList[0].Note, "");
    EXPECT_EQ(longList[0].TakenAt, at(2002, 1, 14, 8, 0));
    EXPECT_EQ(WriteReadingLine(longList[0]), "02/01/14 08:00\t   4\t   5\t   6\t");
}

// The loader keeps a memo of the bytes it last loaded and skips the parse when
// a reload finds them again. Whatever the file does in between, a reload through
// the memo must leave exactly what a plain load of the same file leaves.
TEST_F(DataFileTest, AReloadThroughTheMemoGivesWhatAPlainLoadGives)
{
    // Values are printed %4d wide, as the writer does. changedLine gets a High of 199 that no
    // other line has, so one line can differ deep inside otherwise equal text.
    auto diary = [](int lines, int changedLine = -1) {
        std::string text;
        for (int i = 0; i < lines; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "%02d/%02d/%02d %02d:%02d\t%4d\t%4d\t%4d\t%s\r\n", 2 + i / 1000,
                          1 + i / 28 % 12, 1 + i % 28, 6 + i % 3 * 6, i % 60, i == changedLine ? 199 : 120 + i % 20,
                          70 + i % 15, 60 + i % 30, i % 50 == 0 ? "note" : "");
            text += line;
        }
        return text;
    };
    const std::string small = "bad\t1\t2\t3\tx\r\n02/01/15 09:00\t 130\t  80\t  70\t\r\n02/01/15 21:00\t 125\t  75\t\r\n";
    std::string sameSize = small;
    // Replacing one digit keeps the length, so only a comparison of the bytes themselves can tell
    // the files apart.
    sameSize[sameSize.find("130")] = '4'; // one digit other, the length kept
    // Over 128 KiB, so the file is compared in several pieces.
    const std::string big = diary(5000);
    // Erasing the CR leaves the LF at the same index, where the next search resumes, so no line is
    // skipped.
    auto withLf = [](std::string text) {
        for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
            text.erase(at, 1);
        return text;
    };
    // Steps go in order: a reload of equal bytes, a same-size change, a change far down a long
    // file, a shorter and a longer file, empty files, a change of line ends and a byte-order mark.
    // The last step returns to the first bytes.
    const struct {
        const char* what;
        std::string bytes;
    } steps[] = {
        {"first load", small},
        {"the same bytes", small},
        {"one digit other", sameSize},
        {"the same again", sameSize},
        {"a long diary", big},
        {"the same long diary", big},
        {"a line changed far down", diary(5000, 4321)},
        {"cut short", diary(4000, 4321).substr(0, 100000)},
        {"grown again", diary(5000, 4321) + "02/01/01 08:00\t 150\r\n"},
        {"empty", ""},
        {"empty again", ""},
        {"LF line ends", withLf(small)},
        {"the same with LF line ends", withLf(small)},
        {"a long diary with LF line ends", withLf(big)},
        {"the same again", withLf(big)},
        {"a byte-order mark before it", "\xEF\xBB\xBF" + withLf(big)},
        {"the first", small},
    };

    // The long and short loaders each get their own memo, lists, count and range, kept across all
    // steps.
    LoadMemo longMemo, shortMemo;
    std::vector<Reading> memoLong, memoShort;
    int memoLongCount = -1, memoShortCount = -1;
    std::int16_t memoTop = 0, memoBottom = 0;
    // Compares every field including both marks, which WriteReadingLine would not show.
    auto sameReadings = [](const std::vector<Reading>& a, const std::vector<Reading>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const Reading &x = a[i], &y = b[i];
            if (x.FirstOfDay != y.FirstOfDay || x.LastOfDay != y.LastOfDay || x.TakenAt != y.TakenAt ||
                x.High != y.High || x.Low != y.Low || x.Pulse != y.Pulse || x.Note != y.Note ||
                x.UnreadField1 != y.UnreadField1)
                return false;
        }
        return true;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        writeFile(step.bytes);
        ASSERT_TRUE(LoadLongReadings(path(), memoLong, memoLongCount, memoTop, memoBottom, &longMemo));
        ASSERT_TRUE(LoadShortReadings(path(), memoShort, memoShortCount, &shortMemo));
        int plainCount = -1;
        // The plain loads into the fixture lists serve as the reference for each step.
        ASSERT_TRUE(LoadLongReadings(path(), longList, plainCount, rangeTop, rangeBottom));
        EXPECT_EQ(memoLongCount, plainCount);
        EXPECT_EQ(memoTop, rangeTop);
        EXPECT_EQ(memoBottom, rangeBottom);
        EXPECT_TRUE(sameReadings(memoLong, longList));
        ASSERT_TRUE(LoadShortReadings(path(), shortList, plainCount));
        EXPECT_EQ(memoShortCount, plainCount);
        EXPECT_TRUE(sameReadings(memoShort, shortList));
        // Day marks set on the list between loads are cleared by the next reload.
        longMemo.MarksChanged();
        MarkLongDays(memoLong, memoLongCount, at(2002, 1, 1));
    }

    // A file that is gone fails the load and keeps the list; the same bytes
    // back again load as before.
    QFile::remove(path());
    int count = memoLongCount;
    EXPECT_FALSE(LoadLongReadings(path(), memoLong, count, memoTop, memoBottom, &longMemo));
    // The last step loaded small, which holds three readings, and the failed load keeps them.
    EXPECT_EQ(memoLong.size(), 3u);
    writeFile(small);
    // The same bytes as the memo's last successful load, after a failure in between, must still
    // give a list equal to a plain load.
    ASSERT_TRUE(LoadLongReadings(path(), memoLong, count, memoTop, memoBottom, &longMemo));
    ASSERT_TRUE(LoadLongReadings(path(), longList, memoLongCount, rangeTop, rangeBottom));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(memoTop, rangeTop);
    EXPECT_TRUE(sameReadings(memoLong, longList));
}

// Only the two loaders and WriteReadingLine handle the bytes; no text conversion may touch the
// note.
TEST_F(DataFileTest, AShiftJisNoteSurvivesByteForByte)
{
    // 日本語 and 表 (whose second byte is a backslash), ｱ as a single byte.
    const std::string line = "02/01/14 08:30\t 128\t  84\t  72\t\x93\xfa\x96\x7b\x8c\xea \x95\x5c \xb1";
    ASSERT_EQ(loadLong(line + "\r\n"), 1);
    EXPECT_EQ(WriteReadingLine(longList[0]), line);
    // The short load's line has no line end at all, so the last line's end of file is checked too.
    ASSERT_EQ(loadShort(line), 1);
    EXPECT_EQ(WriteReadingLine(shortList[0]), line);
}

// A note and an unread first field hold any bytes as a std::string and an
// optional one would, whichever way they are kept (in the handle up to seven
// bytes, on the heap, or pointing into the diary's bytes), through copies,
// moves and assignments from one kind to another.
TEST(DiaryText, HoldsAnyBytesAsAStringWould)
{
    using namespace std::string_literals;
    // Sizes sit on the storage edges the assertions below expect: 7 bytes and fewer stay in the
    // handle, 8 to 16383 can refer into the diary, and 20000 must be held on its own. One text
    // holds NUL bytes.
    const std::string texts[] = {"", "a", "1234567", "12345678", "A\0B\0C\0D\0E"s, "\x93\xfa\x96\x7b\x8c\xea",
                                 std::string(16383, 'x'), std::string(20000, 'y')};
    std::string diary;
    for (const std::string& t : texts)
        diary += t;
    // All texts sit back to back in one diary string, and at tracks where the current one starts.
    std::size_t at = 0;
    for (const std::string& t : texts) {
        SCOPED_TRACE(t.size());
        const std::string_view inDiary(diary.data() + at, t.size());
        at += t.size();
        DiaryText held;
        held = t;
        DiaryText referring;
        const bool points = referring.refer(inDiary);
        // refer succeeds only for 8 to 16383 bytes, and then data() is the diary's own address,
        // not a copy.
        EXPECT_EQ(points, t.size() >= 8 && t.size() <= 16383);
        EXPECT_EQ(points, !t.empty() && referring.data() == inDiary.data());
        for (const DiaryText* x : {&held, &referring}) {
            EXPECT_EQ(*x, t);
            EXPECT_EQ(x->size(), t.size());
            DiaryText copy = *x;
            EXPECT_EQ(copy, t);
            DiaryText moved = std::move(copy);
            EXPECT_EQ(moved, t);
            // Assigning every kind of text over every other covers the changes between stored,
            // heap and referring forms in both directions.
            for (const std::string& other : texts) {
                DiaryText over(other);
                over = *x;
                EXPECT_EQ(over, t);
                over = other;
                EXPECT_EQ(over, other);
            }
        }

        // An empty string assigned makes the field hold a value, unlike the unset state, matching
        // std::optional<std::string>.
        OptionalDiaryText field;
        EXPECT_FALSE(field.has_value());
        EXPECT_EQ(field, std::nullopt);
        field = t;
        EXPECT_TRUE(field.has_value()) << "an empty text is a text";
        EXPECT_EQ(field, std::optional<std::string>(t));
        EXPECT_EQ(field->size(), t.size());
        OptionalDiaryText copy = field;
        EXPECT_EQ(copy, field);
        field.reset();
        EXPECT_NE(copy, field);
        EXPECT_EQ(field, std::optional<std::string>());
    }
}

// The count of line ends a load sizes its list by, against counting byte by
// byte: short buffers, every alignment, and runs longer than the 255 blocks a
// byte's counter holds.
TEST(LineEndCounts, AsCountedByteByByte)
{
    // A fixed seed keeps the random bytes the same on every run.
    std::mt19937 random(7);
    // Besides both line ends, the alphabet holds TAB, NUL and a high byte, so counting must not
    // mistake nearby values.
    const char alphabet[] = {'\n', '\r', 'a', '\t', '\0', '\xff'};
    // Sizes fall on both sides of a 16-byte block and of 255 blocks, the run after which a
    // per-byte counter would wrap.
    for (std::size_t size : {0, 1, 15, 16, 17, 255 * 16, 255 * 16 + 1, 100000}) {
        // Three spare bytes let the view start at offsets 0 to 2, so each size is counted from
        // several alignments.
        std::string bytes(size + 3, '\0');
        for (char& c : bytes)
            c = alphabet[random() % sizeof alphabet];
        for (std::size_t skip = 0; skip < 3; ++skip) {
            const std::string_view view(bytes.data() + skip, size);
            const detail::LineEndCounts n = detail::lineEndCounts(view);
            EXPECT_EQ(n.lf, static_cast<std::size_t>(std::count(view.begin(), view.end(), '\n'))) << size;
            EXPECT_EQ(n.cr, static_cast<std::size_t>(std::count(view.begin(), view.end(), '\r'))) << size;
        }
    }
    // Three hundred all-LF blocks pass 255 with every byte counting, the case where a counter left
    // unflushed would lose counts.
    const std::string allLf(300 * 16, '\n');
    EXPECT_EQ(detail::lineEndCounts(allLf).lf, allLf.size());
}

// Numbers are right-aligned to four places and never cut: 12345 and -32768 take their full width.
// The TAB after the pulse is written even with an empty note.
TEST(WriteReadingLine, WrittenForm)
{
    Reading r;
    r.TakenAt = at(2002, 1, 14, 8, 30);
    r.High = 128;
    r.Low = 84;
    r.Pulse = 72;
    EXPECT_EQ(WriteReadingLine(r), "02/01/14 08:30\t 128\t  84\t  72\t");

    r.TakenAt = at(2031, 12, 31, 23, 59, 45); // seconds are never written
    r.High = -5;
    r.Low = 12345;
    r.Pulse = -32768;
    r.Note = "memo";
    EXPECT_EQ(WriteReadingLine(r), "31/12/31 23:59\t  -5\t12345\t-32768\tmemo");

    Reading fresh;
    // A default Reading writes its time as 99/12/30 00:00, which is how the zero date appears in
    // the file.
    EXPECT_EQ(WriteReadingLine(fresh), "99/12/30 00:00\t   0\t   0\t   0\t");

    // Each value is "@@@@" of its plain decimal text.
    for (int v : {0, 7, -7, 99, -99, 999, -999, 1000, 9999, -1000, 32767, -32768}) {
        SCOPED_TRACE(v);
        fresh.High = fresh.Low = fresh.Pulse = static_cast<std::int16_t>(v);
        const std::string field = RightAlign(NumberText(v), 4);
        EXPECT_EQ(WriteReadingLine(fresh), "99/12/30 00:00\t" + field + "\t" + field + "\t" + field + "\t");
    }
}

// The unread first field is written back as it was read, even an impossible date or blanks. The
// numbers after it are written in the usual aligned form.
TEST_F(DataFileTest, AnUnreadableFirstFieldIsWrittenBackUnchanged)
{
    ASSERT_EQ(loadLong("02/01/14 08:30\t 128\t  84\t  72\t\r\n02/02/30 7:00\t120\t80\t60\tx\r\n   \r\n"), 3);
    EXPECT_EQ(WriteReadingLine(longList[1]), "02/02/30 7:00\t 120\t  80\t  60\tx");
    EXPECT_EQ(WriteReadingLine(longList[2]), "   \t   0\t   0\t   0\t");
    ASSERT_EQ(loadShort("abc\t1\t2\t3\t"), 1);
    EXPECT_EQ(WriteReadingLine(shortList[0]), "abc\t   1\t   2\t   3\t");
}

// Messy input is rewritten in the canonical form: two-digit fields, rounded numbers and extra
// fields dropped. Loading that text again gives the same written lines, and times that are only
// cut to the minute, since seconds are not written.
TEST_F(DataFileTest, WrittenLinesReadBackAsTheSameReadings)
{
    const std::string messy = "2002/1/14 8:30:45\t128.5\t 84 \t72\tnote\textra\r\n"
                              "oops\t1\t2\r\n"
                              "\r\n"
                              "02/01/15 09:00\t-7\t1e2\t\r";
    ASSERT_EQ(loadLong(messy), 3);
    std::string rewritten;
    for (const Reading& r : longList)
        rewritten += WriteReadingLine(r) + "\r\n";
    // "oops" has no readable time, so its line keeps its text. The empty line holds no reading,
    // and "1e2" becomes 100.
    EXPECT_EQ(rewritten, "02/01/14 08:30\t 128\t  84\t  72\tnote\r\n"
                         "oops\t   1\t   2\t   0\t\r\n"
                         "02/01/15 09:00\t  -7\t 100\t   0\t\r\n");
    const std::vector<Reading> first = longList;
    ASSERT_EQ(loadLong(rewritten), 3);
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(WriteReadingLine(longList[i]), WriteReadingLine(first[i]));
        EXPECT_EQ(longList[i].TakenAt, first[i].TakenAt.truncatedToMinute());
    }
}
