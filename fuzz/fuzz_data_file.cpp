// A whole data file of any bytes through the line reader, both loaders, the
// writer and InsertReading.
//
// Properties:
// - the line cutter (sixteen bytes at a time) gives the fields the diary
//   format's plain cut gives, lines ending at CR LF, CR or LF;
// - both loaders read the readings the format's plain reader reads from the
//   file (values by the full leading-number rule, dates in the two-digit
//   window, each loader its own rule for unreadable dates), with no day marks
//   on the long list; the range encloses the values; the short list's day
//   marks are right;
// - writing the readings (WriteReadingLine + CR LF) and reading them again
//   gives the same readings, seconds dropped, and writing those gives the same
//   bytes again (unless the first reading's unreadable field 1 begins with the
//   byte-order mark: written at the file's start, it is passed over there);
// - loads through a memo (as the diary loader reloads on every redraw) give what plain loads give:
//   the input's bytes, then the written bytes (a changed file), then those
//   again after the long list's days were marked (the same file);
// - InsertReading, over the input and over the written file, writes exactly
//   the lines the long load read, in the written form, with the new one placed
//   by its minute and a UTF-8 byte-order mark kept at the start; it leaves a
//   UTF-16 file as it is and says so.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "common/numbers.h"
#include "fuzz_support.h"
#include "readings/insert_reading.h"
#include "readings/data_file.h"
#include "readings/diary_format.h"
#include "readings/fast_paths.h"
#include "readings/text_encoding.h"

using namespace sanvelo;
using sanvelo::fuzz::Scratch;
using sanvelo::fuzz::ScratchFolder;
using sanvelo::fuzz::Shown;

namespace {

constexpr std::string_view kByteOrderMark = kUtf8ByteOrderMark;

std::string Written(const std::vector<Reading>& list)
{
    std::string out;
    for (const Reading& r : list)
        out += WriteReadingLine(r) + "\r\n";
    return out;
}

std::string Describe(const Reading& r)
{
    return FormatDateTime(r.TakenAt, DatePattern::YyMmDdHhMmSs) + " y" + std::to_string(r.TakenAt.year()) + " " +
           std::to_string(r.High) + "/" + std::to_string(r.Low) + "/" + std::to_string(r.Pulse) + " note " +
           Shown(r.Note) + (r.UnreadField1 ? " unread " + Shown(*r.UnreadField1) : std::string());
}

bool SameReading(const Reading& a, const Reading& b)
{
    return a.TakenAt == b.TakenAt && a.High == b.High && a.Low == b.Low && a.Pulse == b.Pulse && a.Note == b.Note &&
           a.UnreadField1 == b.UnreadField1;
}

struct Loaded {
    std::vector<Reading> longList, shortList;
    int longCount = -1, shortCount = -1;
    std::int16_t top = 0, bottom = 0;
};

// Both loads through the memos a graph keeps between reloads.
struct Memoized {
    LoadMemo longMemo, shortMemo;
    Loaded loaded;
};

void LoadBothThrough(const QString& path, Memoized& m)
{
    Loaded& l = m.loaded;
    FUZZ_CHECK(LoadLongReadings(path, l.longList, l.longCount, l.top, l.bottom, &m.longMemo), "memo long load failed");
    FUZZ_CHECK(LoadShortReadings(path, l.shortList, l.shortCount, &m.shortMemo), "memo short load failed");
}

void CheckSameLoads(const Loaded& got, const Loaded& plain, const std::string& what)
{
    FUZZ_CHECK(got.longCount == plain.longCount && got.shortCount == plain.shortCount && got.top == plain.top &&
                   got.bottom == plain.bottom && got.longList.size() == plain.longList.size() &&
                   got.shortList.size() == plain.shortList.size(),
               what + ": counts or range");
    for (std::size_t k = 0; k < plain.longList.size(); ++k) {
        const Reading &a = got.longList[k], &b = plain.longList[k];
        FUZZ_CHECK(SameReading(a, b) && a.FirstOfDay == b.FirstOfDay && a.LastOfDay == b.LastOfDay,
                   what + ": long " + std::to_string(k) + " " + Describe(a) + " vs " + Describe(b));
    }
    for (std::size_t k = 0; k < plain.shortList.size(); ++k) {
        const Reading &a = got.shortList[k], &b = plain.shortList[k];
        FUZZ_CHECK(SameReading(a, b) && a.FirstOfDay == b.FirstOfDay && a.LastOfDay == b.LastOfDay,
                   what + ": short " + std::to_string(k));
    }
}

Loaded LoadBoth(const QString& path)
{
    Loaded l;
    FUZZ_CHECK(LoadLongReadings(path, l.longList, l.longCount, l.top, l.bottom), "long load failed");
    FUZZ_CHECK(LoadShortReadings(path, l.shortList, l.shortCount), "short load failed");
    FUZZ_CHECK(l.longCount == static_cast<int>(l.longList.size()) && l.shortCount == l.longCount,
               std::to_string(l.longCount) + " " + std::to_string(l.shortCount));
    return l;
}

void CheckRange(const Loaded& l)
{
    int maxHigh = 0;
    int minLow = 999;
    for (const Reading& r : l.longList) {
        maxHigh = std::max<int>(maxHigh, r.High);
        if (r.Low != 0)
            minLow = std::min<int>(minLow, r.Low);
    }
    const std::string shown = std::to_string(l.top) + "/" + std::to_string(l.bottom) + " for " +
                              std::to_string(maxHigh) + "/" + std::to_string(minLow);
    FUZZ_CHECK(l.top >= 180 && (l.top % 10 == 0 || l.top == maxHigh), shown);
    FUZZ_CHECK(l.top > maxHigh || (l.top == maxHigh && maxHigh >= 32760), shown);
    FUZZ_CHECK(l.bottom <= 40 && l.bottom != 0 && (l.bottom % 10 == 0 || l.bottom == minLow), shown);
    // A lowest Low of 1 to 9 rounds down to 0, which is no bottom: 40 then.
    FUZZ_CHECK(l.bottom <= minLow || minLow > 40 || (minLow >= 1 && minLow <= 9 && l.bottom == 40), shown);
}

void CheckShortMarks(const std::vector<Reading>& list)
{
    auto day = [](const DateTime& t) { return t.dayStart(); };
    DateTime prev = DateTime::zero();
    std::vector<bool> first(list.size()), last(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (day(list[i].TakenAt) != day(prev)) {
            first[i] = true;
            if (i > 0)
                last[i - 1] = true;
            prev = list[i].TakenAt;
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i)
        FUZZ_CHECK(list[i].FirstOfDay == first[i] && list[i].LastOfDay == last[i], "marks of reading " + std::to_string(i));
}

// Both loads of a file of these bytes against the plain reader, reading by
// reading.
void CheckByTheRules(std::string_view bytes, const Loaded& loaded)
{
    const std::vector<Reading> expectLong = ReadDiary(bytes, UnreadDate::LastReadable);
    const std::vector<Reading> expectShort = ReadDiary(bytes, UnreadDate::ZeroDate);
    FUZZ_CHECK(loaded.longList.size() == expectLong.size() && loaded.shortList.size() == expectShort.size(),
               std::to_string(loaded.longList.size()) + " readings, the plain reader " +
                   std::to_string(expectLong.size()));
    for (std::size_t i = 0; i < expectLong.size(); ++i) {
        const Reading& l = loaded.longList[i];
        auto where = [&] { return "reading " + std::to_string(i) + ": " + Describe(l); };
        FUZZ_CHECK(SameReading(l, expectLong[i]), where() + " vs " + Describe(expectLong[i]));
        FUZZ_CHECK(SameReading(loaded.shortList[i], expectShort[i]),
                   where() + " short " + Describe(loaded.shortList[i]) + " vs " + Describe(expectShort[i]));
        FUZZ_CHECK(!l.FirstOfDay && !l.LastOfDay, where());
    }
}

// InsertReading over a file of these bytes, whose long load gave `list`. A
// UTF-16 file is left as it is, with a message that says so. Any other keeps
// every reading it held, read back the same, with the new one (the middle
// reading again, so same-minute readings are met) before the first reading of
// a later minute, after a UTF-8 byte-order mark where the file had one. Which
// lines are rewritten in the written form and which stay byte for byte is
// the table test's to pin; here every reading must survive either way.
void CheckInsert(const QString& path, std::string_view fileBytes, const std::vector<Reading>& list)
{
    std::string newLine = "02/01/14 08:30\t 128\t  84\t  72\t";
    if (!list.empty()) {
        Reading copy = list[list.size() / 2];
        copy.Note = "*";
        newLine = WriteReadingLine(copy);
    }
    // A line that itself begins with a byte-order mark would read differently
    // as the file's first line, where the reader passes over the mark.
    if (newLine.starts_with(kByteOrderMark))
        newLine = "02/01/14 08:30\t 128\t  84\t  72\t";
    const SaveResult saved = InsertReading(path, newLine);
    const std::string after = ScratchFolder::Read(path);
    if (IsUtf16Text(fileBytes)) {
        FUZZ_CHECK(saved.outcome() == SaveResult::Utf16 && after == fileBytes, "a UTF-16 file was rewritten");
        return;
    }
    FUZZ_CHECK(static_cast<bool>(saved), "InsertReading failed: " + saved.message().toStdString());
    FUZZ_CHECK(!fileBytes.starts_with(kByteOrderMark) || after.starts_with(kByteOrderMark),
               "the byte-order mark was lost: " + Shown(after));

    const DateTime newTime =
        ParseDateTime(std::string_view(newLine).substr(0, newLine.find('\t'))).value_or(DateTime::zero());
    std::size_t at = 0;
    while (at < list.size() && list[at].TakenAt.truncatedToMinute() <= newTime.truncatedToMinute())
        ++at;
    // Read with unreadable dates on the zero date, so that a reading's time
    // does not hang on the line before it, which the insert may change.
    std::vector<Reading> expected = ReadDiary(fileBytes, UnreadDate::ZeroDate);
    const std::vector<Reading> added = ReadDiary(newLine + "\r\n", UnreadDate::ZeroDate);
    FUZZ_CHECK(added.size() == 1 && expected.size() == list.size(), "the new line or the list");
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), added.front());
    const std::vector<Reading> got = ReadDiary(after, UnreadDate::ZeroDate);
    FUZZ_CHECK(got.size() == expected.size(), std::to_string(got.size()) + " readings after the insert, expected " +
                                                  std::to_string(expected.size()) + ": " + Shown(after));
    for (std::size_t i = 0; i < got.size(); ++i)
        FUZZ_CHECK(SameReading(got[i], expected[i]),
                   "reading " + std::to_string(i) + ": " + Describe(got[i]) + " vs " + Describe(expected[i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString path = Scratch().Path(kDataFileName);

    // The line cutter against the plain cut.
    const std::vector<DiaryLineFields> lines = CutDiaryLines(bytes);
    std::size_t n = 0;
    forEachDataLine(bytes, [&](const DataLineFields& f) {
        FUZZ_CHECK(n < lines.size(), "more lines than the plain cut");
        for (std::size_t k = 0; k < 5; ++k)
            FUZZ_CHECK(f.field[k] == lines[n][k], "line " + std::to_string(n) + " field " + std::to_string(k) + ": " +
                                                       Shown(f.field[k]) + " vs " + Shown(lines[n][k]));
        ++n;
    });
    FUZZ_CHECK(n == lines.size(), "fewer lines than the plain cut");

    // Both loaders against the rules, line by line.
    ScratchFolder::Write(path, bytes);
    const Loaded first = LoadBoth(path);
    CheckByTheRules(bytes, first);
    CheckRange(first);
    CheckShortMarks(first.shortList);
    Memoized memoized;
    LoadBothThrough(path, memoized);
    CheckSameLoads(memoized.loaded, first, "memo, first load");
    // InsertReading over the file as it came.
    CheckInsert(path, bytes, first.longList);

    // Written and read again: the same readings without their seconds.
    const std::string text = Written(first.longList);
    ScratchFolder::Write(path, text);
    const Loaded second = LoadBoth(path);
    if (text.starts_with(kByteOrderMark)) {
        // The first reading's unreadable field 1 began with the mark (after a
        // mark or an empty line at the file's start); written at the file's
        // start, the mark is passed over like any other there.
        CheckByTheRules(text, second);
        return 0;
    }
    FUZZ_CHECK(second.longCount == first.longCount, "count after writing");
    for (std::size_t k = 0; k < second.longList.size(); ++k) {
        Reading expected = first.longList[k];
        expected.TakenAt = expected.TakenAt.truncatedToMinute();
        FUZZ_CHECK(SameReading(second.longList[k], expected),
                   "long " + std::to_string(k) + ": " + Describe(second.longList[k]) + " vs " + Describe(expected));
        Reading expectedShort = first.shortList[k];
        expectedShort.TakenAt = expectedShort.TakenAt.truncatedToMinute();
        FUZZ_CHECK(SameReading(second.shortList[k], expectedShort), "short " + std::to_string(k));
        FUZZ_CHECK(second.shortList[k].FirstOfDay == first.shortList[k].FirstOfDay &&
                       second.shortList[k].LastOfDay == first.shortList[k].LastOfDay,
                   "marks " + std::to_string(k));
    }
    FUZZ_CHECK(second.top == first.top && second.bottom == first.bottom, "range after writing");
    FUZZ_CHECK(Written(second.longList) == text, "the written form is not kept by a second write");
    LoadBothThrough(path, memoized);
    CheckSameLoads(memoized.loaded, second, "memo, the written file");
    if (!memoized.loaded.longList.empty()) {
        memoized.longMemo.MarksChanged();
        MarkLongDays(memoized.loaded.longList, memoized.loaded.longCount, memoized.loaded.longList[0].TakenAt);
    }
    LoadBothThrough(path, memoized);
    CheckSameLoads(memoized.loaded, second, "memo, the same file after marking days");

    // InsertReading over the written file.
    CheckInsert(path, text, second.longList);
    return 0;
}
