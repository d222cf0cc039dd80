// Many readings in one save: each line lands where a save of it alone would
// put it, the diary is replaced once, and a save that cannot be made leaves
// the diary as it was.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "readings/insert_reading.h"
#include "support/child_process.h"
#include "support/files.h"

using namespace sanvelo;

namespace {

// Builds one well-formed line: a date of 24/03/01 to 24/03/03, a time of 07:00 to 07:03, a first
// value of 100 to 199 and two fixed values, each field followed by a tab.
std::string randomLine(std::mt19937& rng)
{
    // Few days and minutes, so lines often share a minute.
    const int day = 1 + static_cast<int>(rng() % 3);
    const int minute = static_cast<int>(rng() % 4);
    // The formatted line is about thirty characters, so 64 bytes leaves room and snprintf never
    // cuts it short.
    char text[64];
    std::snprintf(text, sizeof text, "24/03/%02d 07:%02d\t %3d\t  80\t  60\t", day, minute,
                  100 + static_cast<int>(rng() % 100));
    return text;
}

// A diary with everything a hand-kept one has: lines out of time order,
// comments and blank lines, a date that does not read, seconds, CR or LF
// line ends, a byte-order mark, a last line without a line end.
std::string randomDiary(std::mt19937& rng)
{
    static const std::vector<std::string> odd = {"# comment", "", "yesterday\t 120\t 80\t 60", "24/03/02 07:01:30\t130\t85\t70\tx",
                                                 "\t\t\t"};
    static const std::vector<std::string> ends = {"\r\n", "\n", "\r"};
    // One diary in four starts with the UTF-8 byte-order mark.
    std::string out = rng() % 4 == 0 ? "\xEF\xBB\xBF" : "";
    // Zero to seven lines, so an empty diary is among the cases.
    const int n = static_cast<int>(rng() % 8);
    for (int i = 0; i < n; ++i) {
        out += rng() % 3 == 0 ? odd[rng() % odd.size()] : randomLine(rng);
        // Every line but the last gets an end; the last gets one half the time, so some diaries
        // stop without a line end.
        if (i + 1 < n || rng() % 2)
            out += ends[rng() % ends.size()];
    }
    return out;
}

// Saving a batch with RewriteDiaryWith must give the same bytes as saving its lines one at a time
// with RewriteDiary.
TEST(InsertReadings, PlacesEveryLineWhereASaveOfItAloneWould)
{
    // A fixed seed makes every round repeatable; the failing round and its diary are printed.
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        const std::string diary = randomDiary(rng);
        std::vector<std::string> lines(1 + rng() % 5);
        for (std::string& l : lines)
            l = randomLine(rng);
        // Sorted by time first (in the same minute, in the order given),
        // then one save after another.
        std::vector<std::string> sorted = lines;
        // The first 14 characters are "yy/mm/dd hh:mm" in fixed-width digits, and here year, month
        // and hour never change, so comparing them as text is comparing times; stable_sort keeps
        // the given order within one minute.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const std::string& a, const std::string& b) { return a.substr(0, 14) < b.substr(0, 14); });
        QByteArray oneByOne = QByteArray::fromStdString(diary);
        for (const std::string& l : sorted) {
            const std::string_view view(l);
            // Each save's output becomes the next save's input, so every line is placed with the
            // earlier lines already in the diary.
            oneByOne = RewriteDiary(std::string_view(oneByOne.constData(), static_cast<std::size_t>(oneByOne.size())), {},
                                    &view);
        }
        // The views point into `lines`, which outlives the call.
        const std::vector<std::string_view> views(lines.begin(), lines.end());
        EXPECT_EQ(RewriteDiaryWith(diary, {}, views).toStdString(), oneByOne.toStdString())
            << "round " << round << "\n" << diary;
    }
}

// The written form is read without the general parser; both must agree,
// on impossible dates and times and the two-digit years' edges too.
TEST(InsertReadings, ThePlacingMinuteIsTheParsersMinute)
{
    std::mt19937 rng(1430);
    // Months run 0 to 13, days 0 to 32, hours 0 to 25 and minutes 0 to 61, so impossible dates and
    // times come up often.
    for (int round = 0; round < 200000; ++round) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d\t 120\t  80\t  60\t", static_cast<int>(rng() % 100),
                      static_cast<int>(rng() % 14), static_cast<int>(rng() % 33), static_cast<int>(rng() % 26),
                      static_cast<int>(rng() % 62));
        const std::string_view line(text);
        // Text the parser rejects counts as DateTime::zero(), so for such text PlacedMinute must
        // also give zero.
        const DateTime expected =
            ParseDateTime(line.substr(0, line.find('\t'))).value_or(DateTime::zero()).truncatedToMinute();
        ASSERT_EQ(PlacedMinute(line), expected) << text;
    }
    // One-digit fields, a leading space, a four-digit year, seconds, a date without a time, text
    // that is no date, and an empty line; seconds are cut off, so "07:30:15" must place at 07:30.
    for (const char* odd : {"24/3/1 7:30\t", " 24/03/01 07:30\t", "2024/03/01 07:30\t", "24/03/01 07:30:15\t", "24/03/01\t", "x\t", ""})
        EXPECT_EQ(PlacedMinute(odd), ParseDateTime(std::string_view(odd).substr(0, std::string_view(odd).find('\t')))
                                         .value_or(DateTime::zero())
                                         .truncatedToMinute())
            << odd;
}

TEST(InsertReadings, ReplacesTheDiaryOnceForAllItsLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Datafile.txt"));
    test::WriteBytes(path, "24/03/01 07:30\t 128\t  82\t  71\t\r\n");
    int replaced = 0;
    SaveContext context;
    // Counts how often the save reports the InPlace step; three lines must give one.
    context.onStep = [&](SaveStep s) {
        if (s == SaveStep::InPlace)
            ++replaced;
    };
    const std::vector<std::string> lines = {"24/03/02 07:00\t 120\t  80\t  60\t", "24/02/28 07:00\t 121\t  80\t  60\t",
                                            "24/03/01 07:30\t 122\t  80\t  60\t"};
    ASSERT_TRUE(InsertReadings(path, lines, context));
    EXPECT_EQ(replaced, 1);
    // Lines come out in time order; the new 07:30 line goes after the existing 07:30 line, and the
    // inserted lines take the diary's CRLF endings.
    EXPECT_EQ(test::ReadBytes(path), "24/02/28 07:00\t 121\t  80\t  60\t\r\n"
                                     "24/03/01 07:30\t 128\t  82\t  71\t\r\n"
                                     "24/03/01 07:30\t 122\t  80\t  60\t\r\n"
                                     "24/03/02 07:00\t 120\t  80\t  60\t\r\n");
}

TEST(InsertReadings, ALineAnotherProgramWritesMeanwhileIsKeptWithAllOfThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Datafile.txt"));
    test::WriteBytes(path, "24/03/01 07:30\t 128\t  82\t  71\t\r\n");
    bool wrote = false;
    SaveContext context;
    // The hook appends only at the first Written step, so the outside line arrives while the save
    // is under way; the expected file keeps it in time order between the two new lines.
    context.onStep = [&](SaveStep s) {
        if (s != SaveStep::Written || wrote)
            return;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("24/03/01 12:00\t 140\t  90\t  70\toutside\r\n");
        wrote = true;
    };
    const std::vector<std::string> lines = {"24/03/01 08:00\t 120\t  80\t  60\t", "24/03/01 13:00\t 121\t  80\t  60\t"};
    ASSERT_TRUE(InsertReadings(path, lines, context));
    ASSERT_TRUE(wrote);
    EXPECT_EQ(test::ReadBytes(path), "24/03/01 07:30\t 128\t  82\t  71\t\r\n"
                                     "24/03/01 08:00\t 120\t  80\t  60\t\r\n"
                                     "24/03/01 12:00\t 140\t  90\t  70\toutside\r\n"
                                     "24/03/01 13:00\t 121\t  80\t  60\t\r\n");
}

TEST(InsertReadings, ASaveThatCannotBeMadeWritesNoneOfThem)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("diary"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/Datafile.txt");
    const std::string before = "24/03/01 07:30\t 128\t  82\t  71\t\r\n";
    test::WriteBytes(path, before);
    // The folder is made read-only and the file too, so the save can neither write the file nor
    // create a new one beside it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    const std::vector<std::string> lines = {"24/03/02 07:00\t 120\t  80\t  60\t", "24/03/03 07:00\t 121\t  80\t  60\t"};
    // The save runs in a child process, and its outcome comes back as an int.
    const int outcome = test::RunInChild([&] { return static_cast<int>(InsertReadings(path, lines).outcome()); });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(outcome, static_cast<int>(SaveResult::CannotWrite));
    EXPECT_EQ(test::ReadBytes(path), before);
    // Hidden files are listed as well, so this also checks that the failed save left no other file
    // in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Datafile.txt"});
}

} // namespace
