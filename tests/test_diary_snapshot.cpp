// The diary snapshot the window loads once per redraw: the same lists as the
// plain loads, through the memo or not, the in-time-order flag of each list,
// and what stays when the file cannot be opened.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "readings/data_file.h"
#include "readings/diary_snapshot.h"

namespace sanvelo {
namespace {

bool SameReadings(const std::vector<Reading>& a, const std::vector<Reading>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Reading &x = a[i], &y = b[i];
        if (x.TakenAt != y.TakenAt || x.High != y.High || x.Low != y.Low || x.Pulse != y.Pulse || x.Note != y.Note ||
            x.UnreadField1 != y.UnreadField1 || x.FirstOfDay != y.FirstOfDay || x.LastOfDay != y.LastOfDay)
            return false;
    }
    return true;
}

void ExpectSameSnapshot(const DiarySnapshot& got, const DiarySnapshot& expected)
{
    EXPECT_TRUE(SameReadings(got.LongReadings, expected.LongReadings));
    EXPECT_EQ(got.RangeTop, expected.RangeTop);
    EXPECT_EQ(got.RangeBottom, expected.RangeBottom);
    EXPECT_EQ(got.LongInTimeOrder, expected.LongInTimeOrder);
    EXPECT_TRUE(SameReadings(got.ShortReadings, expected.ShortReadings));
    EXPECT_EQ(got.ShortInTimeOrder, expected.ShortInTimeOrder);
}

class DiaryLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void WriteFile(const std::string& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    }

    QTemporaryDir dir;
    QString path = DataFilePath(dir.path() + "/");
    DiaryLoader loader{path};
};

// One loader through a run of diaries, each loaded twice (the second time the
// bytes are the same and nothing is parsed): always what the plain loads give,
// and what the snapshot of the bytes in memory gives.
TEST_F(DiaryLoaderTest, BothListsAsThePlainLoadsGiveThem)
{
    const struct {
        const char* name;
        std::string bytes;
        bool longInOrder, shortInOrder;
    } cases[] = {
        {"in time order",
         "02/01/13 08:00\t 130\t  80\t  70\t\r\n02/01/13 20:00\t 210\t  90\t  75\t\r\n"
         "02/01/14 08:00\t 150\t  30\t  80\tnote\r\n",
         true, true},
        {"two days swapped",
         "02/01/14 08:00\t 150\t 100\t  80\t\r\n02/01/13 08:00\t 130\t  80\t  70\t\r\n", false, false},
        // The long-term list gives an unread date the time before it, the
        // short-term list the zero date, which lies before every reading.
        {"an unread date in the middle",
         "02/01/13 08:00\t 130\t  80\t  70\t\r\ngarbage\t 140\t  85\t  71\t\r\n02/01/14 08:00\t 150\t  95\t  72\t\r\n",
         true, false},
        {"the same minute twice, LF line ends, a byte-order mark",
         "\xEF\xBB\xBF"
         "02/01/13 08:00\t 130\t  80\t  70\t\n02/01/13 08:00\t 131\t  81\t  71\t\n",
         true, true},
        {"empty", "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.bytes);
        std::vector<Reading> longList, shortList;
        int count = 0;
        std::int16_t top = 0, bottom = 0;
        ASSERT_TRUE(LoadLongReadings(path, longList, count, top, bottom));
        ASSERT_TRUE(LoadShortReadings(path, shortList, count));
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "parsed" : "unchanged");
            ASSERT_TRUE(loader.LoadLong());
            ASSERT_TRUE(loader.LoadShort());
            const DiarySnapshot& s = loader.Snapshot();
            EXPECT_TRUE(SameReadings(s.LongReadings, longList));
            EXPECT_TRUE(SameReadings(s.ShortReadings, shortList));
            EXPECT_EQ(s.RangeTop, top);
            EXPECT_EQ(s.RangeBottom, bottom);
            EXPECT_EQ(s.LongInTimeOrder, c.longInOrder);
            EXPECT_EQ(s.ShortInTimeOrder, c.shortInOrder);
            ExpectSameSnapshot(ParseDiarySnapshot(c.bytes), s);
        }
    }
}

// The long-term list is loaded first and its range serves the short-term
// graph; a redraw of that graph alone loads its own list only.
TEST_F(DiaryLoaderTest, TheRangeIsTheLastLongTermLoads)
{
    EXPECT_EQ(loader.Snapshot().RangeTop, 0); // nothing loaded yet: no range
    EXPECT_EQ(loader.Snapshot().RangeBottom, 0);
    WriteFile("02/01/14 08:30\t 200\t  30\t  72\t\r\n");
    ASSERT_TRUE(loader.LoadShort());
    EXPECT_EQ(loader.Snapshot().RangeTop, 0);
    ASSERT_TRUE(loader.LoadLong());
    EXPECT_EQ(loader.Snapshot().RangeTop, 210);
    EXPECT_EQ(loader.Snapshot().RangeBottom, 30);

    WriteFile("02/01/14 08:30\t 120\t  80\t  72\t\r\n02/01/15 08:30\t 120\t  80\t  72\t\r\n");
    ASSERT_TRUE(loader.LoadShort());
    EXPECT_EQ(loader.Snapshot().ShortReadings.size(), 2u);
    EXPECT_EQ(loader.Snapshot().LongReadings.size(), 1u);
    EXPECT_EQ(loader.Snapshot().RangeTop, 210);
    EXPECT_EQ(loader.Snapshot().RangeBottom, 30);
    ASSERT_TRUE(loader.LoadLong());
    EXPECT_EQ(loader.Snapshot().RangeTop, 180);
    EXPECT_EQ(loader.Snapshot().RangeBottom, 40);
}

TEST_F(DiaryLoaderTest, AFileThatCannotBeOpenedKeepsTheReadingsAndTheLongTermLoadResetsTheRange)
{
    const std::string bytes = "02/01/14 08:30\t 200\t  30\t  72\tkept\r\n02/01/15 08:30\t 120\t  80\t  70\t\r\n";
    WriteFile(bytes);
    ASSERT_TRUE(loader.LoadLong());
    ASSERT_TRUE(loader.LoadShort());
    const DiarySnapshot before = loader.Snapshot();
    ASSERT_EQ(before.RangeTop, 210);
    ASSERT_TRUE(before.ShortReadings[0].LastOfDay);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(loader.LoadLong());
    EXPECT_TRUE(SameReadings(loader.Snapshot().LongReadings, before.LongReadings));
    EXPECT_EQ(loader.Snapshot().RangeTop, 180);
    EXPECT_EQ(loader.Snapshot().RangeBottom, 40);
    EXPECT_FALSE(loader.LoadShort());
    EXPECT_TRUE(SameReadings(loader.Snapshot().ShortReadings, before.ShortReadings));
    EXPECT_EQ(loader.Snapshot().ShortInTimeOrder, before.ShortInTimeOrder);
    EXPECT_EQ(loader.Snapshot().RangeTop, 180);

    // The same bytes back: loaded as before.
    WriteFile(bytes);
    ASSERT_TRUE(loader.LoadLong());
    ASSERT_TRUE(loader.LoadShort());
    ExpectSameSnapshot(loader.Snapshot(), before);
}

// Whether the file holds something else than the lists were loaded from, as
// the window asks when the file may have changed: through a run of changes,
// loads of one list or both, and a file that goes and comes back.
TEST_F(DiaryLoaderTest, TheFileChangedSinceTheLoadsOfEitherList)
{
    const std::string a = "02/01/14 08:30\t 120\t  80\t  72\t\r\n";
    const std::string b = "02/01/14 08:30\t 121\t  80\t  72\t\r\n"; // as long as a
    auto loadBoth = [&] {
        loader.LoadLong();
        loader.LoadShort();
    };
    const struct {
        const char* step;
        std::function<void()> act;
        bool changed;
    } steps[] = {
        {"nothing loaded yet", [] {}, true},
        {"loaded: no file", loadBoth, false},
        {"the file appears", [&] { WriteFile(a); }, true},
        {"the long-term list alone loaded", [&] { loader.LoadLong(); }, true},
        {"the short-term list too", [&] { loader.LoadShort(); }, false},
        {"the same bytes written again", [&] { WriteFile(a); }, false},
        {"a line appended", [&] { WriteFile(a + a); }, true},
        {"loaded", loadBoth, false},
        {"other bytes of the same length", [&] { WriteFile(b); }, true},
        {"loaded", loadBoth, false},
        {"the short-term list loads other bytes", [&] {
             WriteFile(a);
             loader.LoadShort();
         }, true},
        {"and the file goes back to what the long-term list holds", [&] { WriteFile(b); }, true},
        {"loaded", loadBoth, false},
        {"the file removed", [&] { QFile::remove(path); }, true},
        {"loaded: no file, the readings kept", loadBoth, false},
        {"the file back", [&] { WriteFile(b); }, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        ASSERT_NO_FATAL_FAILURE(s.act());
        EXPECT_EQ(loader.FileChangedSinceLoad(), s.changed);
    }
}

} // namespace
} // namespace sanvelo
