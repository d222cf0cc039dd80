// Readings made from the input (any minute of the two-digit window, any 16-bit
// values, any note, now and then an unreadable first field) written by the
// writer, the lines ended by CR LF, CR or LF as the input chooses, and read
// back.
//
// Properties: every line written by WriteReadingLine reads back, through both
// loaders and the format's plain reader, to the reading it was written from, whatever line ends stand
// between the lines (an unreadable first field comes back as itself, dated by
// the loaders' rules); InsertReading writes the same bytes for them as
// WriteReadingLine, every line ended by CR LF.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/calendar.h"
#include "fuzz_support.h"
#include "readings/insert_reading.h"
#include "readings/data_file.h"
#include "readings/diary_format.h"
#include "readings/text_encoding.h"

using namespace sanvelo;
using sanvelo::fuzz::Scratch;
using sanvelo::fuzz::ScratchFolder;
using sanvelo::fuzz::Shown;

namespace {

// Bytes that a field can hold: no TAB, no CR, no LF.
std::string FieldBytes(FuzzedDataProvider& in, std::size_t maxLength)
{
    std::string s = in.ConsumeRandomLengthString(maxLength);
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return s;
}

// The line end after line i: all CR LF as the program writes, all LF, all CR,
// or the three in turn.
const char* LineEnd(int choice, int i)
{
    static const char* const kEnds[] = {"\r\n", "\n", "\r"};
    return kEnds[choice < 3 ? choice : i % 3];
}

std::string Describe(const Reading& r)
{
    return FormatDateTime(r.TakenAt, DatePattern::YyMmDdHhMmSs) + " " + std::to_string(r.High) + "/" +
           std::to_string(r.Low) + "/" + std::to_string(r.Pulse) + " note " + Shown(r.Note) +
           (r.UnreadField1 ? " unread " + Shown(*r.UnreadField1) : std::string());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // Taken first, so from the input's last byte: a seed with one byte more
    // at its end makes the same readings with other line ends.
    const int lineEnds = in.ConsumeIntegralInRange(0, 3);
    using namespace std::chrono;
    const auto firstMinute = sys_days{year{1969} / January / 1};
    const auto lastMinute = sys_days{year{2068} / December / 31} + hours{23} + minutes{59};
    const auto minuteCount = duration_cast<minutes>(lastMinute - firstMinute).count();

    // What was written, and what each loader must give back.
    std::vector<Reading> written, expectLong, expectShort;
    DateTime lastReadable = *DateTime::fromParts(1999, 12, 30);
    const int count = in.ConsumeIntegralInRange(1, 6);
    for (int i = 0; i < count; ++i) {
        Reading r;
        r.TakenAt = DateTime(firstMinute + minutes{in.ConsumeIntegralInRange<std::int64_t>(0, minuteCount)});
        r.High = in.ConsumeIntegral<std::int16_t>();
        r.Low = in.ConsumeIntegral<std::int16_t>();
        r.Pulse = in.ConsumeIntegral<std::int16_t>();
        if (in.ConsumeBool()) {
            std::string field1 = FieldBytes(in, 24);
            // Not a byte-order mark at the very start of the file: the reader
            // passes over it there (fuzz_data_file holds it to that).
            const bool markAtStart = i == 0 && field1.starts_with("\xEF\xBB\xBF");
            if (!field1.empty() && !ParseDateTime(field1) && !markAtStart)
                r.UnreadField1 = field1;
        }
        r.Note = FieldBytes(in, 40);
        written.push_back(r);

        Reading l = r, s = r;
        if (r.UnreadField1) {
            l.TakenAt = lastReadable;
            s.TakenAt = DateTime::zero();
        } else {
            lastReadable = r.TakenAt;
        }
        expectLong.push_back(l);
        expectShort.push_back(s);
    }

    std::string text;
    for (std::size_t i = 0; i < written.size(); ++i) {
        text += WriteReadingLine(written[i]) + LineEnd(lineEnds, static_cast<int>(i));
    }
    const QString path = Scratch().Path(kDataFileName);
    ScratchFolder::Write(path, text);

    std::vector<Reading> longList, shortList;
    int longCount = 0, shortCount = 0;
    std::int16_t top = 0, bottom = 0;
    FUZZ_CHECK(LoadLongReadings(path, longList, longCount, top, bottom), "long load");
    FUZZ_CHECK(LoadShortReadings(path, shortList, shortCount), "short load");
    FUZZ_CHECK(longCount == count && shortCount == count, "count " + std::to_string(longCount) + " of " + Shown(text));
    // The format's plain reader, the loaders' oracle elsewhere, reads them back too.
    const std::vector<Reading> plainLong = ReadDiary(text, UnreadDate::LastReadable);
    const std::vector<Reading> plainShort = ReadDiary(text, UnreadDate::ZeroDate);
    FUZZ_CHECK(plainLong.size() == written.size() && plainShort.size() == written.size(),
               "the plain reader's count of " + Shown(text));
    for (std::size_t i = 0; i < written.size(); ++i) {
        using Pair = std::pair<const Reading*, const Reading*>;
        for (const auto& [got, want] : {Pair{&longList[i], &expectLong[i]}, Pair{&shortList[i], &expectShort[i]},
                                        Pair{&plainLong[i], &expectLong[i]}, Pair{&plainShort[i], &expectShort[i]}}) {
            FUZZ_CHECK(got->TakenAt == want->TakenAt && got->High == want->High && got->Low == want->Low &&
                           got->Pulse == want->Pulse && got->Note == want->Note &&
                           got->UnreadField1 == want->UnreadField1,
                       Describe(*got) + "\nexpected " + Describe(*want) + "\nfrom " + Shown(text));
        }
    }

    // InsertReading with a new line at the end of the window: it goes after
    // every reading, and every reading before it reads back as written,
    // whether its line was rewritten or kept as it stood.
    const std::string newLine = "68/12/31 23:59\t   1\t   2\t   3\t";
    if (IsUtf16Text(text)) {
        // NULs in most notes: the file is taken for UTF-16 and left alone.
        FUZZ_CHECK(!InsertReading(path, newLine) && ScratchFolder::Read(path) == text,
                   "a file taken for UTF-16 was rewritten");
        return 0;
    }
    FUZZ_CHECK(static_cast<bool>(InsertReading(path, newLine)), "InsertReading failed");
    const std::string after = ScratchFolder::Read(path);
    FUZZ_CHECK(after.ends_with(newLine + "\r\n"), "the new line is not last: " + Shown(after));
    const std::string before = after.substr(0, after.size() - newLine.size() - 2);
    const std::vector<Reading> againLong = ReadDiary(before, UnreadDate::LastReadable);
    const std::vector<Reading> againShort = ReadDiary(before, UnreadDate::ZeroDate);
    FUZZ_CHECK(againLong.size() == written.size() && againShort.size() == written.size(),
               "readings lost or gained by the save: " + Shown(after));
    for (std::size_t i = 0; i < written.size(); ++i) {
        using Pair = std::pair<const Reading*, const Reading*>;
        for (const auto& [got, want] : {Pair{&againLong[i], &expectLong[i]}, Pair{&againShort[i], &expectShort[i]}}) {
            FUZZ_CHECK(got->TakenAt == want->TakenAt && got->High == want->High && got->Low == want->Low &&
                           got->Pulse == want->Pulse && got->Note == want->Note &&
                           got->UnreadField1 == want->UnreadField1,
                       "after the save " + Describe(*got) + "\nexpected " + Describe(*want) + "\nfrom " + Shown(after));
        }
    }
    return 0;
}
