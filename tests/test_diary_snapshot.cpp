// The diary snapshot the window loads once per redraw: the same lists as the
// plain loads, through the memo or not, the in-time-order flag of each list,
// and what stays when the file cannot be opened.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <random>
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

// The longer texts of both lists point into one copy of the diary's bytes,
// which stays as long as a list or a copy of the snapshot points into it, also
// when the loader has read the file changed; lists of short texts only hold
// nothing of the file.
TEST_F(DiaryLoaderTest, BothListsPointIntoOneCopyOfTheDiaryThatStaysWhileAnyListPointsIntoIt)
{
    const std::string first = "02/01/14 08:30\t 120\t  80\t  72\tafter a long walk\r\n"
                              "not a date at all\t 121\t  81\t  73\tshort\r\n";
    const std::string second = "02/01/15 08:30\t 130\t  85\t  70\tsomething else entirely\r\n";
    WriteFile(first);
    ASSERT_TRUE(loader.LoadLong());
    ASSERT_TRUE(loader.LoadShort());
    const DiarySnapshot& s = loader.Snapshot();
    ASSERT_FALSE(s.LongBytes.isEmpty());
    EXPECT_EQ(s.LongBytes.constData(), s.ShortBytes.constData()) << "one copy for both lists";
    auto within = [](const QByteArray& bytes, std::string_view text) {
        return text.data() >= bytes.constData() && text.data() + text.size() <= bytes.constData() + bytes.size();
    };
    EXPECT_TRUE(within(s.LongBytes, s.LongReadings[0].Note));
    EXPECT_TRUE(within(s.ShortBytes, *s.ShortReadings[1].UnreadField1));
    const DiarySnapshot copy = s;

    WriteFile(second);
    ASSERT_TRUE(loader.LoadLong());
    // The short-term list is not loaded again yet: its texts are as they were.
    EXPECT_EQ(s.LongReadings[0].Note, "something else entirely");
    EXPECT_EQ(s.ShortReadings[0].Note, "after a long walk");
    EXPECT_EQ(s.ShortReadings[1].UnreadField1, "not a date at all");
    ASSERT_TRUE(loader.LoadShort());
    EXPECT_EQ(s.ShortReadings[0].Note, "something else entirely");
    EXPECT_EQ(s.LongBytes.constData(), s.ShortBytes.constData());
    ExpectSameSnapshot(copy, ParseDiarySnapshot(first));

    // Texts of up to seven bytes are held in the readings themselves.
    WriteFile("02/01/14 08:30\t 120\t  80\t  72\tshort\r\nbad\t 1\t 2\t 3\t\r\n");
    ASSERT_TRUE(loader.LoadLong());
    ASSERT_TRUE(loader.LoadShort());
    EXPECT_TRUE(s.LongBytes.isEmpty());
    EXPECT_TRUE(s.ShortBytes.isEmpty());
    EXPECT_EQ(s.LongReadings[0].Note, "short");
    EXPECT_EQ(s.ShortReadings[1].UnreadField1, "bad");
    EXPECT_EQ(copy.LongReadings[0].Note, "after a long walk");
}

// ---- The index for drawing --------------------------------------------------

// The extremes of a series over every stretch of a list, against going
// through the stretch: values above 0 only, lists shorter and longer than the
// blocks of 16, 256 and 4096 readings, stretches across block edges.
TEST(ReadingIndex, TheExtremesOfEveryStretchAreThoseOfItsValuesAbove0)
{
    std::mt19937 rng(3);
    for (std::size_t n : {std::size_t{1}, std::size_t{15}, std::size_t{17}, std::size_t{300}, std::size_t{5000}}) {
        std::vector<std::int16_t> values(n);
        for (auto& v : values)
            v = static_cast<std::int16_t>(rng() % 7 == 0 ? -static_cast<int>(rng() % 3) : static_cast<int>(rng() % 250));
        SeriesExtremes extremes;
        extremes.Build(values);
        for (int round = 0; round < 400; ++round) {
            std::size_t from = rng() % (n + 1), to = rng() % (n + 1);
            if (from > to)
                std::swap(from, to);
            std::int16_t least = -7, greatest = -7, wantLeast = 32767, wantGreatest = 0;
            for (std::size_t i = from; i < to; ++i)
                if (values[i] > 0) {
                    wantLeast = std::min(wantLeast, values[i]);
                    wantGreatest = std::max(wantGreatest, values[i]);
                }
            const bool any = extremes.Extremes(from, to, least, greatest);
            ASSERT_EQ(any, wantGreatest > 0) << n << " readings, [" << from << ", " << to << ")";
            if (any) {
                EXPECT_EQ(least, wantLeast) << n << " readings, [" << from << ", " << to << ")";
                EXPECT_EQ(greatest, wantGreatest) << n << " readings, [" << from << ", " << to << ")";
            }
        }
    }
}

// Runs start where a reading is earlier than the one before; the day table
// exists for one run and keeps each day's first highest reading before 9:00.
TEST(ReadingIndex, RunsAndTheDaysOfAListInTimeOrder)
{
    const DiarySnapshot ordered = ParseDiarySnapshot("02/01/14 06:00\t 140\t  90\t  70\t\r\n"
                                                     "02/01/14 07:00\t 150\t  85\t  70\t\r\n"
                                                     "02/01/14 08:00\t 150\t  95\t  70\t\r\n"
                                                     "02/01/14 09:00\t 190\t  99\t  70\t\r\n"
                                                     "02/01/15 12:00\t 130\t  80\t  70\t\r\n");
    const ReadingIndex& index = ordered.LongIndex;
    ASSERT_TRUE(index.Describes(ordered.LongReadings));
    EXPECT_EQ(index.RunStarts, (std::vector<std::size_t>{0}));
    ASSERT_EQ(index.Days.size(), 2u);
    EXPECT_EQ(index.Days[0].First, 0u);
    EXPECT_EQ(index.Days[0].MorningHigh, 1); // 150 first at 7:00; 190 is at 9:00
    EXPECT_EQ(index.Days[0].MorningLow, 2);
    EXPECT_EQ(index.Days[1].First, 4u);
    EXPECT_EQ(index.Days[1].MorningHigh, -1);

    const DiarySnapshot swapped = ParseDiarySnapshot("02/01/15 08:00\t 140\t  90\t  70\t\r\n"
                                                     "02/01/14 08:00\t 150\t  85\t  70\t\r\n"
                                                     "02/01/14 09:00\t 150\t  95\t  70\t\r\n"
                                                     "02/01/13 09:00\t 150\t  95\t  70\t\r\n");
    EXPECT_EQ(swapped.LongIndex.RunStarts, (std::vector<std::size_t>{0, 1, 3}));
    EXPECT_TRUE(swapped.LongIndex.Days.empty());
    // A copy's list lies elsewhere: the index no longer describes it.
    const DiarySnapshot copy = ordered;
    EXPECT_FALSE(copy.LongIndex.Describes(copy.LongReadings));
}

// The loader's index follows its list: made anew when the file changed, kept
// when an unchanged file is loaded again.
TEST_F(DiaryLoaderTest, TheIndexFollowsTheLongTermList)
{
    WriteFile("02/01/14 08:30\t 120\t  80\t  72\t\r\n");
    ASSERT_TRUE(loader.LoadLong());
    EXPECT_TRUE(loader.Snapshot().LongIndex.Describes(loader.Snapshot().LongReadings));
    const std::int64_t* packed = loader.Snapshot().LongIndex.Minutes.data();
    ASSERT_TRUE(loader.LoadLong());
    EXPECT_EQ(loader.Snapshot().LongIndex.Minutes.data(), packed) << "made again for the same bytes";
    WriteFile("02/01/14 08:30\t 190\t  80\t  72\t\r\n");
    ASSERT_TRUE(loader.LoadLong());
    const ReadingIndex& index = loader.Snapshot().LongIndex;
    ASSERT_TRUE(index.Describes(loader.Snapshot().LongReadings));
    std::int16_t least = 0, greatest = 0;
    ASSERT_TRUE(index.High.Extremes(0, 1, least, greatest));
    EXPECT_EQ(greatest, 190);
}

} // namespace
} // namespace sanvelo
