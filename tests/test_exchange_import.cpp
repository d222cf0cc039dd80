// Importing other programs' files: one small file per format, written from
// the format's description, imported into a small diary; the counts, the
// reasons of the rejected rows and the diary's bytes afterwards are checked.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <random>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "support/files.h"

using namespace sanvelo;
using namespace sanvelo::exchange;
using namespace std::string_literals;

namespace {

const QTimeZone kTokyo(9 * 3600);

QString fixture(const char* name) { return QStringLiteral(SANVELO_SOURCE_DIR "/tests/data/exchange/") + QLatin1String(name); }

// The diary every fixture is imported into: the first reading of every
// fixture is already there (a duplicate), and a hand-written line that is
// no reading stays where it is.
const std::string kDiary = "24/03/01 07:30\t 128\t  82\t  71\t\r\n"
                           "# 手書きのメモ\r\n";

ImportOptions tokyo()
{
    ImportOptions o;
    o.zone = kTokyo;
    return o;
}

struct Imported {
    ImportPreview preview;
    std::string diary; // the diary's bytes after SaveImport
};

Imported importInto(const QString& file, const std::string& diary, const ImportOptions& options)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Datafile.txt"));
    if (!diary.empty())
        test::WriteBytes(data, diary);
    Imported out;
    out.preview = PreviewImport(file, diary, options);
    EXPECT_TRUE(static_cast<bool>(SaveImport(data, out.preview)));
    out.diary = test::ReadBytes(data).value_or("");
    return out;
}

std::vector<std::int64_t> rejectedLines(const ImportPreview& p)
{
    std::vector<std::int64_t> lines;
    for (const RejectedRow& r : p.rejected)
        lines.push_back(r.sourceLine);
    return lines;
}

struct FormatCase {
    const char* file;
    ImportFormat format;
    std::int64_t rows;
    std::int64_t duplicates;
    std::vector<std::int64_t> rejected;
    std::string diaryAfter;
};

class EachFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(EachFormat, ImportsItsFixtureIntoTheDiary)
{
    const FormatCase& c = GetParam();
    const Imported got = importInto(fixture(c.file), kDiary, tokyo());
    ASSERT_TRUE(got.preview.ok()) << got.preview.error.toStdString();
    EXPECT_EQ(got.preview.format, c.format);
    EXPECT_EQ(got.preview.rowsRead, c.rows);
    EXPECT_EQ(got.preview.duplicates, c.duplicates);
    EXPECT_EQ(rejectedLines(got.preview), c.rejected);
    for (const RejectedRow& r : got.preview.rejected)
        EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_EQ(got.diary, c.diaryAfter);
    // Detection alone gives the same format as the preview.
    const std::string head = test::ReadBytes(fixture(c.file)).value();
    EXPECT_EQ(DetectFormat(head), c.format == ImportFormat::Generic ? ImportFormat::Unknown : c.format);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, EachFormat,
    ::testing::Values(
        // Unix milliseconds in the local zone; ';' with a quoted ';' in a note; 999 rejected.
        FormatCase{"bpm_fl.csv", ImportFormat::BpmFl, 4, 1, {4},
                   kDiary + "24/03/01 21:15\t 135\t  88\t   0\t\r\n"
                            "24/03/02 07:05\t 128\t  82\t  71\t\r\n"},
        // dd.MM.yy; 31 February rejected; pulse 0 is "not measured".
        FormatCase{"obpm.csv", ImportFormat::Obpm, 4, 1, {4},
                   kDiary + "24/03/01 21:15\t 135\t  88\t  66\t\r\n"
                            "24/03/02 07:05\t 121\t  79\t   0\tafter coffee\r\n"},
        // dia comes first; seconds are dropped.
        FormatCase{"omblepy.csv", ImportFormat::Omblepy, 3, 1, {},
                   kDiary + "24/03/01 21:15\t 135\t  88\t  66\t\r\n"
                            "24/03/02 07:05\t 121\t  79\t  64\t\r\n"},
        // An offset keeps its wall clock, Z turns into the local zone (12:15Z is
        // 21:15 in Tokyo), a time without either stays; no low value rejected.
        FormatCase{"iso.csv", ImportFormat::IsoTimestamp, 4, 1, {5},
                   "24/02/29 21:15\t 135\t  88\t  66\tevening, tired\r\n" + kDiary +
                       "24/03/02 07:05\t 121\t  79\t   0\t\r\n"},
        // UTC plus the reading's own offset (-300: New York); other sections
        // ignored. The hand-written line is dated by the reading above it, so
        // a later reading goes after it.
        FormatCase{"sectioned.txt", ImportFormat::Sectioned, 4, 1, {13},
                   "24/03/01 02:05\t 121\t  79\t  64\tNew York\r\n" + kDiary +
                       "24/03/01 21:15\t 135\t  88\t  66\t\r\n"},
        // Pulses from heart-rate records before and after their correlation;
        // a correlation without a diastolic sample rejected.
        FormatCase{"export.xml", ImportFormat::AppleHealth, 3, 1, {20},
                   kDiary + "24/03/01 21:15\t 135\t  88\t  66\t\r\n"},
        // A heart-rate Observation before its pressure, a pulse component, 310 rejected.
        FormatCase{"fhir.json", ImportFormat::Fhir, 3, 1, {26},
                   kDiary + "24/03/01 21:15\t 135\t  88\t  66\t夜 {就寝前} \"2回目\"\r\n"},
        FormatCase{"own.csv", ImportFormat::OwnCsv, 3, 1, {},
                   kDiary + "24/03/01 21:15\t 135\t  88\t   0\t夜, \"疲れ\"\r\n"
                            "24/03/02 07:05\t 121\t  79\t  64\t\r\n"}));

TEST(GenericImport, AsksForColumnsItCannotGuessAndReadsThemOnceSet)
{
    // Oben/Unten name no column the guess knows: the preview says so, shows
    // the columns and rows to map, and nothing is offered for saving.
    const ImportPreview unmapped = PreviewImport(fixture("generic.csv"), kDiary, tokyo());
    EXPECT_FALSE(unmapped.ok());
    EXPECT_FALSE(unmapped.error.isEmpty());
    EXPECT_EQ(unmapped.columns, (QStringList{"Datum", "Zeit", "Oben", "Unten", "Puls"}));
    EXPECT_EQ(unmapped.sampleRows.size(), 3u);
    EXPECT_TRUE(unmapped.readings.empty());

    ImportOptions o = tokyo();
    o.mapping = ColumnMapping{.date = 0, .time = 1, .high = 2, .low = 3, .pulse = 4, .separator = ';',
                              .dateOrder = DateOrder::DMY, .decimalComma = true};
    const Imported got = importInto(fixture("generic.csv"), kDiary, o);
    ASSERT_TRUE(got.preview.ok()) << got.preview.error.toStdString();
    EXPECT_EQ(got.preview.format, ImportFormat::Generic);
    EXPECT_EQ(got.preview.duplicates, 1);
    EXPECT_EQ(got.diary, kDiary + "24/03/01 21:15\t 135\t  88\t  66\t\r\n"
                                  "24/03/02 07:05\t 121\t  79\t   0\t\r\n");
}

TEST(GenericImport, GuessesNamedColumnsAndReadsDateTimesInTheOrderSet)
{
    struct Case {
        std::string file;
        DateOrder order;
        bool twoDigitYear;
        std::string firstLine; // of the readings, or "" when the row is rejected
    };
    const Case cases[] = {
        {"日時,最高,最低,脈拍,メモ\n2024/03/01 07:30,128,82,71,朝\n", DateOrder::YMD, false,
         "24/03/01 07:30\t 128\t  82\t  71\t朝"},
        {"date time\tsys\tdia\n3/1/24 7:30\t128\t82\n", DateOrder::MDY, true, "24/03/01 07:30\t 128\t  82\t   0\t"},
        {"date time\tsys\tdia\n3/1/2024 7:30\t128\t82\n", DateOrder::MDY, true, ""}, // four digits, two set
        {"Date;Systolic;Diastolic\n01.03.2024;128;82\n", DateOrder::DMY, false, "24/03/01 00:00\t 128\t  82\t   0\t"},
        {"Date;Systolic;Diastolic\n01.03.1960;128;82\n", DateOrder::DMY, false, ""}, // before the diary's years
    };
    for (const Case& c : cases) {
        QByteArray bytes = QByteArray::fromStdString(c.file);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        ImportOptions o = tokyo();
        o.format = ImportFormat::Generic;
        const ImportPreview guessed = PreviewImport(buffer, "", o);
        ASSERT_TRUE(guessed.ok()) << c.file << guessed.error.toStdString();
        // The guess gives the columns; the order of the date is the user's.
        buffer.seek(0);
        const QStringList columns = guessed.columns;
        o.mapping = GuessMapping(columns, c.file.find('\t') != std::string::npos ? '\t'
                                          : c.file.find(';') != std::string::npos ? ';' : ',');
        ASSERT_FALSE(o.mapping.empty()) << c.file;
        o.mapping.dateOrder = c.order;
        o.mapping.twoDigitYear = c.twoDigitYear;
        const ImportPreview p = PreviewImport(buffer, "", o);
        ASSERT_TRUE(p.ok()) << c.file;
        if (c.firstLine.empty()) {
            EXPECT_TRUE(p.readings.empty()) << c.file;
            ASSERT_EQ(p.rejected.size(), 1u) << c.file;
            EXPECT_EQ(p.rejected[0].sourceLine, 2);
        } else {
            ASSERT_EQ(p.readings.size(), 1u) << c.file;
            EXPECT_EQ(p.readings[0].line, c.firstLine) << c.file;
        }
    }
}

ImportPreview previewBytes(const std::string& bytes, const std::string& diary = "",
                           ImportOptions options = tokyo(), const Progress& progress = {})
{
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return PreviewImport(buffer, diary, options, progress);
}

TEST(ImportChecks, RejectsImplausibleRowsWithTheirLineAndWhy)
{
    const ImportPreview p = previewBytes("date,time,systolic,diastolic,pulse,note\r\n"
                                         "2024-03-01,07:30,128,82,71,\r\n"
                                         "2024-03-01,07:31,45,30,70,\r\n"    // high too low
                                         "2024-03-01,07:32,128,210,70,\r\n"  // low too high
                                         "2024-03-01,07:33,120,120,70,\r\n"  // low not below high
                                         "2024-03-01,07:34,128,82,300,\r\n"  // pulse too high
                                         "2024-03-01,07:35,1x8,82,70,\r\n"   // no number
                                         "2024-03-01,7.35,128,82,70,\r\n"    // no time
                                         ",07:36,128,82,70,\r\n"             // no date
                                         "2024-03-01,07:37,,82,70,\r\n");    // no high
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.rowsRead, 9);
    EXPECT_EQ(p.readings.size(), 1u);
    EXPECT_EQ(rejectedLines(p), (std::vector<std::int64_t>{3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(p.rejected[0].reason.contains(QString::fromUtf8("最高血圧 45")));
    EXPECT_TRUE(p.rejected[1].reason.contains(QString::fromUtf8("最低血圧 210")));
    EXPECT_TRUE(p.rejected[3].reason.contains(QString::fromUtf8("脈拍 300")));
    EXPECT_TRUE(p.rejected[4].reason.contains(QString::fromUtf8("1x8")));
}

TEST(ImportChecks, CountsDuplicatesInTheDiaryAndEarlierInTheFile)
{
    // Same minute and values: a duplicate, whatever the seconds and note; a
    // different pulse is another reading.
    const ImportPreview p = previewBytes("timestamp,systolic,diastolic,heart_rate,notes\n"
                                         "2024-03-01T07:30:40,128,82,71,again\n"  // in the diary
                                         "2024-03-01T08:00:00,130,80,70,\n"
                                         "2024-03-01T08:00:59,130,80,70,\n"       // earlier in the file
                                         "2024-03-01T08:00:00,130,80,72,\n",
                                         "24/03/01 07:30\t 128\t  82\t  71\t\r\n");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.rowsRead, 4);
    EXPECT_EQ(p.duplicates, 2);
    ASSERT_EQ(p.readings.size(), 2u);
    EXPECT_EQ(p.readings[0].pulse, 70);
    EXPECT_EQ(p.readings[1].pulse, 72);
}

TEST(ImportChecks, BadFilesGiveAMessageAndNothingToSave)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"only blanks", " \r\n\r\n"},
        {"binary", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s},
        {"no column that reads", "a,b,c\n1,2,3\n"},
        {"broken XML", "<?xml version=\"1.0\"?>\n<HealthData>\n<Record type=\"x\"\n"},
        {"cut JSON", "{\"resourceType\": \"Bundle\", \"entry\": [ {\"resource\": {}"},
        {"JSON that is no bundle", "{\"resourceType\": \"Patient\"}"},
        {"known header without its columns", "timestampUnixMs;foo\n1709245800000;1\n"},
    };
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Datafile.txt"));
    test::WriteBytes(data, kDiary);
    for (const Case& c : cases) {
        const ImportPreview p = previewBytes(c.bytes, kDiary);
        EXPECT_FALSE(p.ok()) << c.what;
        EXPECT_FALSE(p.error.isEmpty()) << c.what;
        EXPECT_TRUE(p.readings.empty()) << c.what;
        EXPECT_TRUE(static_cast<bool>(SaveImport(data, p))) << c.what;
        EXPECT_EQ(test::ReadBytes(data), kDiary) << c.what;
    }
}

TEST(ImportProgress, CancelsWithNothingToSaveAndCountsUpToTheSize)
{
    std::string big = "timestamp,systolic,diastolic,heart_rate,notes\n";
    for (int i = 0; i < 20000; ++i)
        big += "2024-03-01T07:30:00,128,82,71,a note that makes the file longer\n";
    std::vector<std::int64_t> seen;
    const ImportPreview whole = previewBytes(big, "", tokyo(), [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, static_cast<std::int64_t>(big.size()));
        seen.push_back(done);
        return true;
    });
    ASSERT_TRUE(whole.ok());
    ASSERT_GT(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), static_cast<std::int64_t>(big.size()));

    int calls = 0;
    const ImportPreview cancelled = previewBytes(big, "", tokyo(), [&](std::int64_t, std::int64_t) { return ++calls < 2; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.ok());
    EXPECT_TRUE(cancelled.readings.empty());
    EXPECT_EQ(calls, 2);
}

// ---- encodings ----

std::string encode(const QString& text, const char* encoding)
{
    QStringEncoder e(encoding);
    const QByteArray b = e.encode(text);
    return b.toStdString();
}

TEST(ImportEncodings, ReadsUtf8Utf16AndCp932FilesAndWritesNotesInTheDiarysEncoding)
{
    const QString text = QString::fromUtf8("timestamp,systolic,diastolic,heart_rate,notes\r\n"
                                           "2024-03-01T07:30:00,128,82,71,朝の測定\r\n");
    const std::string utf8Note = "朝の測定";
    const std::string cp932Note = encode(QString::fromUtf8("朝の測定"), "windows-31j");
    const std::string cp932Diary = "24/02/01 07:30\t 128\t  82\t  71\t" + encode(QString::fromUtf8("散歩"), "windows-31j") + "\r\n";
    struct Case {
        const char* what;
        std::string file;
        TextEncoding encoding;
        bool mark;
    };
    const Case cases[] = {
        {"UTF-8", text.toUtf8().toStdString(), TextEncoding::Utf8, false},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8().toStdString(), TextEncoding::Utf8, true},
        {"UTF-16LE with BOM", "\xFF\xFE" + encode(text, "UTF-16LE"), TextEncoding::Utf16LE, true},
        {"UTF-16BE with BOM", "\xFE\xFF" + encode(text, "UTF-16BE"), TextEncoding::Utf16BE, true},
        {"CP932 (Excel)", encode(text, "windows-31j"), TextEncoding::Cp932, false},
    };
    for (const Case& c : cases) {
        const ImportPreview toUtf8 = previewBytes(c.file, "");
        ASSERT_TRUE(toUtf8.ok()) << c.what << toUtf8.error.toStdString();
        EXPECT_EQ(toUtf8.encoding.encoding, c.encoding) << c.what;
        EXPECT_EQ(toUtf8.encoding.byteOrderMark, c.mark) << c.what;
        EXPECT_EQ(toUtf8.format, ImportFormat::IsoTimestamp) << c.what;
        ASSERT_EQ(toUtf8.readings.size(), 1u) << c.what;
        EXPECT_EQ(toUtf8.readings[0].note, utf8Note) << c.what;
        // Into a diary whose notes are in code page 932.
        const ImportPreview toCp932 = previewBytes(c.file, cp932Diary);
        ASSERT_EQ(toCp932.readings.size(), 1u) << c.what;
        EXPECT_EQ(toCp932.readings[0].note, cp932Note) << c.what;
        EXPECT_FALSE(toCp932.readings[0].noteHadUnwritable);
    }
}

TEST(ImportEncodings, ACharacterTheDiaryCannotHoldBecomesGetaAndIsFlagged)
{
    const std::string cp932Diary = "24/02/01 07:30\t 128\t  82\t  71\t" + encode(QString::fromUtf8("散歩"), "windows-31j") + "\r\n";
    const std::string file = "timestamp,systolic,diastolic,heart_rate,notes\n2024-03-01T07:30:00,128,82,71,朝😀餐\n";
    const ImportPreview p = previewBytes(file, cp932Diary);
    ASSERT_EQ(p.readings.size(), 1u);
    EXPECT_TRUE(p.readings[0].noteHadUnwritable);
    EXPECT_EQ(p.readings[0].note, encode(QString::fromUtf8("朝〓餐"), "windows-31j"));
    // A UTF-8 diary holds it.
    const ImportPreview q = previewBytes(file, "");
    EXPECT_FALSE(q.readings[0].noteHadUnwritable);
    EXPECT_EQ(q.readings[0].note, "朝😀餐");
}

TEST(ImportEncodings, TheEncodingCanBeChosenOverTheDetectedOne)
{
    // Valid UTF-8 that was meant as CP932 ("ｱ" is 0xB1 alone in CP932 and no
    // UTF-8; this pair happens to be both).
    const std::string file = "timestamp,systolic,diastolic,heart_rate,notes\n2024-03-01T07:30:00,128,82,71,\xE6\x9C\x9D\n";
    ImportOptions o = tokyo();
    o.encoding = TextEncoding::Cp932;
    const ImportPreview p = previewBytes(file, "", o);
    ASSERT_EQ(p.readings.size(), 1u);
    EXPECT_EQ(p.encoding.encoding, TextEncoding::Cp932);
    EXPECT_EQ(QString::fromUtf8(p.readings[0].note.c_str()), QStringDecoder("windows-31j").decode(QByteArray("\xE6\x9C\x9D")).operator QString());
}

TEST(ImportFormats, NamesOnTheCommandLineGoBothWays)
{
    for (ImportFormat f : {ImportFormat::BpmFl, ImportFormat::Obpm, ImportFormat::Omblepy, ImportFormat::IsoTimestamp,
                           ImportFormat::Sectioned, ImportFormat::AppleHealth, ImportFormat::Fhir, ImportFormat::OwnCsv,
                           ImportFormat::Generic}) {
        EXPECT_EQ(FormatFromName(FormatName(f)), f);
        EXPECT_FALSE(FormatTitle(f).isEmpty());
    }
    EXPECT_FALSE(FormatFromName(QStringLiteral("xlsx")).has_value());
}

// Our own CSV is read as bytes when it can be; the general CSV reader with
// the same columns is the reference, on rows our export writes and on every
// kind of row it does not (a row the fast way cannot take goes the general
// way), in any mix and past the sample rows.
TEST(OwnCsvFastPath, GivesWhatTheGeneralReaderGives)
{
    const std::vector<std::string> rows = {
        "2024-03-01,07:30,128,82,71,朝", "2024-03-01,07:30,128,82,71,again", "2024-03-01,07:31,128,82,,",
        "2024-03-01,07:32,128,82,71,\"a, \"\"b\"\"\"", "2024-03-01,07:33,128,82,71,\"two\r\nlines\"",
        "2024-03-01, 07:34,128,82,71,", "2024-3-1,07:35,128,82,71,", "2024-02-30,07:36,128,82,71,",
        "2024-03-01,07:37,128.6,82,71,", "2024-03-01,07:38,999,82,71,", "2024-03-01,07:39,128,82,71,a\"b",
        "2024-03-01,07:40,128,82,71,bad \xff byte", "2024-03-01,07:41,128,82,71,tab\there", "", ",,,,,",
        "2024-03-01,07:42,128,82", "2024-03-01,07:43,128,82,71,x,extra", "2024-03-01,07:44,0128,82,71,",
        "2024-03-01,07:45,128,82,71,\xc2\x85next line", "2024-03-01,07:46,128,82,71,\xef\xbb\xbfmark",
        "\"2024-03-01\",07:47,128,82,71,", "2024-03-01,07:48,128,82,71,\xe6\x9c"};
    const std::vector<std::string> ends = {"\r\n", "\n", "\r"};
    std::mt19937 rng(4180);
    for (int round = 0; round < 300; ++round) {
        std::string file = (rng() % 2 ? "\xEF\xBB\xBF" : "") + "date,time,systolic,diastolic,pulse,note"s + ends[rng() % 3];
        const int n = 20 + static_cast<int>(rng() % 30);
        for (int i = 0; i < n; ++i)
            file += rows[rng() % rows.size()] + (i + 1 < n || rng() % 2 ? ends[rng() % 3] : "");
        ImportOptions own = tokyo();
        own.format = ImportFormat::OwnCsv;
        ImportOptions general = tokyo();
        general.format = ImportFormat::Generic;
        general.mapping = ColumnMapping{.date = 0, .time = 1, .high = 2, .low = 3, .pulse = 4, .note = 5};
        // Bytes that are no UTF-8 would make the whole file read as CP932.
        own.encoding = general.encoding = TextEncoding::Utf8;
        // A diary with a duplicate of the first row.
        const std::string diary = "24/03/01 07:30\t 128\t  82\t  71\t\r\n";
        const ImportPreview a = previewBytes(file, diary, own);
        const ImportPreview b = previewBytes(file, diary, general);
        ASSERT_EQ(a.encoding.encoding, TextEncoding::Utf8);
        ASSERT_TRUE(a.ok() && b.ok()) << round;
        ASSERT_EQ(a.rowsRead, b.rowsRead) << round;
        ASSERT_EQ(a.duplicates, b.duplicates) << round;
        ASSERT_EQ(a.columns, b.columns) << round;
        ASSERT_EQ(a.sampleRows, b.sampleRows) << round;
        ASSERT_EQ(a.readings.size(), b.readings.size()) << round;
        for (std::size_t i = 0; i < a.readings.size(); ++i) {
            ASSERT_EQ(a.readings[i].line, b.readings[i].line) << round;
            ASSERT_EQ(a.readings[i].sourceLine, b.readings[i].sourceLine) << round;
        }
        ASSERT_EQ(rejectedLines(a), rejectedLines(b)) << round;
        for (std::size_t i = 0; i < a.rejected.size(); ++i)
            ASSERT_EQ(a.rejected[i].reason, b.rejected[i].reason) << round;
    }
}

} // namespace
