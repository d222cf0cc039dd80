// The exports and the round trip: a diary in the written form exported to
// our CSV and imported into an empty diary comes back byte for byte; any
// other diary comes back reading for reading, and the export counts the lines
// it left out.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/exchange.h"
#include "readings/diary_format.h"
#include "readings/insert_reading.h"
#include "support/child_process.h"
#include "support/files.h"

using namespace sanvelo;
using namespace sanvelo::exchange;
using namespace std::string_literals;

namespace {

// A fixed offset of nine hours (32400 seconds) with no daylight saving: imports read times in it,
// and the FHIR export writes it, which is why effectiveDateTime ends in +09:00.
const QTimeZone kTokyo(9 * 3600);

// Runs the import preview over `bytes` as if read from a device; `diary` is the text the preview
// is made against, empty for an empty diary.
ImportPreview previewOf(const QByteArray& bytes, const std::string& diary = "")
{
    // QBuffer needs a non-const QByteArray, so the bytes are copied; the copy is declared first,
    // so it outlives the buffer that points at it.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    ImportOptions o;
    o.zone = kTokyo;
    return PreviewImport(buffer, diary, o);
}

// What an import of `bytes` leaves in a diary that held `diary`, written by
// the real save.
std::string importedDiary(const QByteArray& bytes, const std::string& diary = "")
{
    // The temporary folder and the data file in it are removed when this function returns, so the
    // result is read back before that.
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Datafile.txt"));
    // With an empty `diary` no file is written, so the save starts from a missing data file.
    if (!diary.empty())
        test::WriteBytes(data, diary);
    const ImportPreview p = previewOf(bytes, diary);
    EXPECT_TRUE(p.ok()) << p.error.toStdString();
    // gtest streams the message only on failure, so front() is reached only when `rejected` holds
    // an entry.
    EXPECT_TRUE(p.rejected.empty()) << p.rejected.front().reason.toStdString();
    EXPECT_TRUE(static_cast<bool>(SaveImport(data, p)));
    // A file that cannot be read gives an empty string, which then fails the comparison in the
    // caller.
    return test::ReadBytes(data).value_or("");
}

// Two readings are written; the blank line and the "#" line make leftOut 2. A pulse of 0 becomes
// an empty field, and a note with a comma or quotes is quoted with its inner quotes doubled.
TEST(CsvExport, WritesTheFormatSpreadsheetsAndOurImportRead)
{
    const std::string diary = "24/03/01 07:30\t 128\t  82\t  71\t朝\r\n"
                              "24/03/01 21:15\t 135\t  88\t   0\t夜, \"疲れ\"\r\n"
                              "\r\n"
                              "# 薬を変えた\r\n";
    ExportResult counts;
    // {} asks for no period; the counts pointer is optional (see 478).
    const QByteArray csv = CsvExportBytes(diary, {}, &counts);
    EXPECT_EQ(csv.toStdString(), "\xEF\xBB\xBF"
                                 "date,time,systolic,diastolic,pulse,note\r\n"
                                 "2024-03-01,07:30,128,82,71,朝\r\n"
                                 "2024-03-01,21:15,135,88,,\"夜, \"\"疲れ\"\"\"\r\n");
    EXPECT_TRUE(counts.ok);
    EXPECT_EQ(counts.written, 2);
    EXPECT_EQ(counts.leftOut, 2);
}

TEST(CsvExport, WritesThePeriodAskedForAndCountsWhatLiesOutside)
{
    const std::string diary = "24/02/29 23:59\t 120\t  80\t  60\t\r\n"
                              "24/03/01 00:00\t 121\t  80\t  60\t\r\n"
                              "24/03/31 23:59\t 122\t  80\t  60\t\r\n"
                              "24/04/01 00:00\t 123\t  80\t  60\t\r\n";
    // Both ends are inclusive, to the minute: 03/01 00:00 and 03/31 23:59 are written, while 02/29
    // 23:59 and 04/01 00:00 count as outsideRange.
    ExportRange march{std::chrono::year{2024} / 3 / 1, std::chrono::year{2024} / 3 / 31};
    ExportResult counts;
    const QByteArray csv = CsvExportBytes(diary, march, &counts);
    EXPECT_EQ(counts.written, 2);
    EXPECT_EQ(counts.outsideRange, 2);
    EXPECT_TRUE(csv.contains("121") && csv.contains("122") && !csv.contains("120") && !csv.contains("123"));
    // An open end; written 1, not 3, shows that each call resets the counts instead of adding to
    // them.
    ExportRange from{std::chrono::year{2024} / 4 / 1, std::nullopt};
    CsvExportBytes(diary, from, &counts);
    EXPECT_EQ(counts.written, 1);
}

// A random diary in the written form: in time order, no two equal readings
// in a minute, notes of ASCII and UTF-8 text (commas and quotes included).
std::string randomWrittenDiary(std::mt19937& rng)
{
    // Commas, quotes, multi-byte and four-byte UTF-8 pieces test the CSV quoting and the text
    // round trip.
    static const std::vector<std::string> pieces = {"a", "Z", " ", ",", "\"", "朝", "夜の測定", "😀", "é", "1", ";", "'", "="};
    std::uniform_int_distribution<int> count(0, 40), high(90, 220), gapMinutes(0, 3000), pieceCount(0, 5),
        pieceIndex(0, static_cast<int>(pieces.size()) - 1), pulse(0, 130);
    // Starts between 1969 and 2067 (rng() % 99 gives 0 to 98); the break at 366 keeps every year
    // within 1969 to 2068, the span the fixed diary at 385 reaches with 69/01/01 and 68/12/31.
    DateTime t = *DateTime::fromParts(1969 + static_cast<int>(rng() % 99), 1, 1, 0, 0);
    std::string out;
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
        // A gap of 0 is allowed, so several readings can share a minute.
        t = AddMinutes(t, gapMinutes(rng));
        if (t.year() > 2068)
            break;
        Reading r;
        r.TakenAt = t;
        r.High = static_cast<std::int16_t>(high(rng));
        // Low is 10 to 69 below High and at most 200: High 220 with rng() % 60 = 0 gives 210,
        // clamped to 200; High 90 with 59 gives 21.
        r.Low = static_cast<std::int16_t>(std::min(200, r.High - 10 - static_cast<int>(rng() % 60)));
        const int p = pulse(rng);
        // Draws below 30 become 0, the unmeasured pulse that the CSV writes as an empty field.
        r.Pulse = static_cast<std::int16_t>(p < 30 ? 0 : p);
        std::string note;
        for (int k = pieceCount(rng); k > 0; --k)
            note += pieces[static_cast<std::size_t>(pieceIndex(rng))];
        r.Note = note;
        // Every line goes through the real line writer, so the diary is in the written form by
        // construction.
        out += WriteReadingLine(r) + "\r\n";
    }
    return out;
}

TEST(RoundTrip, AWrittenDiaryComesBackByteForByte)
{
    const std::string diary = "69/01/01 00:00\t  50\t  20\t   0\t\r\n"
                              "24/03/01 07:30\t 128\t  82\t  71\t朝, \"起床後\"\r\n"
                              "24/03/01 07:30\t 130\t  84\t  70\t2回目\r\n" // same minute, other values
                              "68/12/31 23:59\t 300\t 199\t 250\t😀\r\n";
    // Exported to CSV and imported into an empty diary, the text must return byte for byte.
    EXPECT_EQ(importedDiary(CsvExportBytes(diary, {})), diary);
}

TEST(RoundTrip, RandomWrittenDiariesComeBackByteForByte)
{
    // A fixed seed makes the 60 diaries the same on every run, so a failing round can be
    // reproduced.
    std::mt19937 rng(20240301);
    for (int round = 0; round < 60; ++round) {
        const std::string diary = randomWrittenDiary(rng);
        ExportResult counts;
        const QByteArray csv = CsvExportBytes(diary, {}, &counts);
        // A diary in the written form has no line the export must leave out.
        EXPECT_EQ(counts.leftOut, 0);
        ASSERT_EQ(importedDiary(csv), diary) << "round " << round;
    }
}

// Reading for reading: time to the minute, values and note text.
std::vector<std::tuple<std::int64_t, int, int, int, QString>> readingsOf(const std::string& diary)
{
    std::vector<std::tuple<std::int64_t, int, int, int, QString>> out;
    // The byte-order mark is stripped and lines with an empty or unreadable date are skipped, so
    // comments, blank lines and undated lines drop out, as in the export.
    for (const DiaryLineFields& f : CutDiaryLines(WithoutByteOrderMark(diary))) {
        const auto at = f[0].empty() ? std::nullopt : ReadTakenAt(f[0]);
        if (!at)
            continue;
        QString note = QString::fromUtf8(f[4].data(), static_cast<qsizetype>(f[4].size()));
        // If the note bytes do not survive a UTF-8 round trip they are decoded as windows-31j, so
        // the code page 932 note at 426 compares equal to its UTF-8 import.
        if (note.toUtf8().toStdString() != std::string(f[4]))
            note = QStringDecoder("windows-31j").decode(QByteArrayView(f[4].data(), static_cast<qsizetype>(f[4].size())));
        // Truncating to the minute makes 07:05:30 equal the imported 07:05.
        out.emplace_back(at->truncatedToMinute().value().time_since_epoch().count(), ReadValue(f[1]), ReadValue(f[2]),
                         ReadValue(f[3]), note);
    }
    // Sorts by time only; stable_sort keeps same-minute readings in input order, so the
    // out-of-order source compares equal to the import.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    return out;
}

TEST(RoundTrip, AnyOtherDiaryComesBackReadingForReadingAndSaysWhatItLeftOut)
{
    QStringEncoder cp932("windows-31j");
    const std::string sjisNote = QByteArray(cp932.encode(QString::fromUtf8("散歩の後"))).toStdString();
    const std::string diary = "\xEF\xBB\xBF"                               // a byte-order mark
                              "# 血圧の記録\r\n"                           // left out
                              "24/03/02 07:05:30\t121\t79\t64\t" + sjisNote + "\n" // seconds, no padding, CP932, LF
                              "\r\n"                                       // left out
                              "24/03/01 21:15\t 135\t  88\t  66\r"         // out of order, no note field, CR
                              "2024/3/1 7:30\t128.4\t82\t71\textra\tsixth field\r\n"
                              "yesterday\t 120\t  80\t  60\t\r\n";        // left out: no date
    // Written: the 07:05:30, 21:15 and 2024/3/1 lines; left out: the comment, the blank line and
    // "yesterday".
    ExportResult counts;
    const QByteArray csv = CsvExportBytes(diary, {}, &counts);
    EXPECT_EQ(counts.written, 3);
    EXPECT_EQ(counts.leftOut, 3);
    const std::string back = importedDiary(csv);
    EXPECT_EQ(readingsOf(back), readingsOf(diary));
    // Sorted by time, the readings are 03/01 07:30, 03/01 21:15 and 03/02 07:05, so index 2 is the
    // code page 932 note.
    EXPECT_EQ(std::get<4>(readingsOf(back)[2]), QString::fromUtf8("散歩の後"));
}

TEST(FhirExport, IsABundleOfObservationsWithLoincCodesAndLocalOffsets)
{
    const std::string diary = "24/03/01 07:30\t 128\t  82\t  71\t朝\r\n"
                              "24/03/01 21:15\t 135\t  88\t   0\t\r\n"
                              "# no reading\r\n";
    ExportResult counts;
    const QByteArray json = FhirExportBytes(diary, {}, kTokyo, &counts);
    EXPECT_EQ(counts.written, 2);
    EXPECT_EQ(counts.leftOut, 1);
    QJsonParseError error;
    const QJsonObject bundle = QJsonDocument::fromJson(json, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(bundle.value("resourceType").toString(), "Bundle");
    EXPECT_EQ(bundle.value("type").toString(), "collection");
    const QJsonArray entries = bundle.value("entry").toArray();
    // The 21:15 reading has pulse 0 and gets no pulse entry, so the order is pressure, pulse 71,
    // pressure.
    ASSERT_EQ(entries.size(), 3); // two pressures and the one pulse measured
    const QJsonObject bp = entries[0].toObject().value("resource").toObject();
    EXPECT_EQ(bp.value("resourceType").toString(), "Observation");
    EXPECT_EQ(bp.value("code").toObject().value("coding").toArray()[0].toObject().value("code").toString(), "85354-9");
    EXPECT_EQ(bp.value("effectiveDateTime").toString(), "2024-03-01T07:30:00+09:00");
    const QJsonArray components = bp.value("component").toArray();
    ASSERT_EQ(components.size(), 2);
    EXPECT_EQ(components[0].toObject().value("code").toObject().value("coding").toArray()[0].toObject().value("code").toString(), "8480-6");
    EXPECT_EQ(components[0].toObject().value("valueQuantity").toObject().value("value").toInt(), 128);
    EXPECT_EQ(components[1].toObject().value("code").toObject().value("coding").toArray()[0].toObject().value("code").toString(), "8462-4");
    EXPECT_EQ(bp.value("note").toArray()[0].toObject().value("text").toString(), QString::fromUtf8("朝"));
    const QJsonObject hr = entries[1].toObject().value("resource").toObject();
    EXPECT_EQ(hr.value("code").toObject().value("coding").toArray()[0].toObject().value("code").toString(), "8867-4");
    EXPECT_EQ(hr.value("valueQuantity").toObject().value("value").toInt(), 71);
}

TEST(FhirExport, ItsImportReadsItBack)
{
    std::mt19937 rng(85354);
    for (int round = 0; round < 20; ++round) {
        const std::string diary = randomWrittenDiary(rng);
        const QByteArray json = FhirExportBytes(diary, {}, kTokyo);
        // The same import that reads the CSV also reads the FHIR bundle back into the written
        // form.
        ASSERT_EQ(importedDiary(json), diary) << "round " << round;
    }
}

TEST(ExportFiles, AreWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const std::string diary = "24/03/01 07:30\t 128\t  82\t  71\t\r\n";
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    const ExportResult written = ExportCsv(diary, csv);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    EXPECT_EQ(test::ReadBytes(csv), CsvExportBytes(diary, {}).toStdString());
    const QString json = dir.filePath(QStringLiteral("out.json"));
    ASSERT_TRUE(ExportFhir(diary, json, {}, kTokyo).ok);
    EXPECT_EQ(test::ReadBytes(json), FhirExportBytes(diary, {}, kTokyo).toStdString());

    // A folder nobody may write into: the old file stays as it was.
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    const QString target = locked + QStringLiteral("/out.csv");
    test::WriteBytes(target, "old");
    // Mode 0555 removes write permission on the folder, so no file can be created or renamed
    // inside it.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    const int code = test::RunInChild([&] {
        const ExportResult r = ExportCsv(diary, target);
        // The child reports 0 when the export failed with an error text, 1 when it succeeded and 2
        // when it failed silently.
        return r.ok ? 1 : (r.error.isEmpty() ? 2 : 0);
    });
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    EXPECT_EQ(code, 0);
    // The failed export left the existing file unchanged.
    EXPECT_EQ(test::ReadBytes(target), "old");
}

} // namespace
