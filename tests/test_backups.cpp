// The copies of the diary in backup/: their names, which of them are kept, the
// record of the last import, and the two whole-diary changes (a copy put back,
// an import's lines taken out) that go through the diary's lock.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

#include "platform/file_safety.h"
#include "readings/backups.h"
#include "readings/data_file.h"
#include "readings/diary_rewrite.h"
#include "support/child_process.h"
#include "support/fixed_clock.h"

namespace sanvelo {
namespace {

using test::At;

// Checks the diary's copies in the backup folder, giving each test a fresh temporary application
// folder: the copy names the program accepts, copies of the diary's bytes with numbers for copies
// made in the same second, how many daily and import copies are kept, a copy that cannot be
// written, the import record read back, and the two whole-diary changes. The fixture's helpers
// write a file after making its folder, read a file or give empty bytes, and list the files
// directly inside the backup folder by name. Tests that need no folder use plain TEST and skip the
// fixture.
class Backups : public ::testing::Test {
protected:
    // Every path the tests build comes from this folder, so each test stops here if it could not
    // be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // QTemporaryDir::path() has no trailing slash, so one is added here.
    QString AppDir() const { return dir.path() + QStringLiteral("/"); }
    QString Diary() const { return DataFilePath(AppDir()); }
    void Write(const QString& path, const QByteArray& bytes) const
    {
        // The parent is made first so a file can be written into the backup folder before any copy
        // has created it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed ASSERT in this void helper ends only the helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray Read(const QString& path) const
    {
        QFile f(path);
        // A missing or unreadable file reads as empty bytes, so it compares equal to an empty
        // file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList BackupFiles() const
    {
        // QDir::Files leaves out subfolders, and QDir::Name sorts the names in order.
        return QDir(BackupFolder(AppDir())).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
};

const QByteArray kDiary("26/12/01 07:00\t 130\t  85\t  70\t\r\n"
                        "# a comment the user wrote\r\n"
                        "26/12/02 07:05\t 128\t  82\t  68\tmorning\r\n");

// The date and time must be valid, the prefix must match in case, and a number suffix starts at 2,
// so _1 and _02 are both rejected.
TEST(BackupNames, OnlyTheProgramsOwnNamesAreCopies)
{
    const DateTime t = At(2026, 12, 13, 9, 5, 7);
    // 2026-12-13 09:05:07 becomes 20261213_090507, followed by the kind in lower case.
    EXPECT_EQ(BackupFileName(BackupKind::Daily, t), QStringLiteral("Datafile_20261213_090507_daily.txt"));
    EXPECT_EQ(BackupFileName(BackupKind::Import, t, 3), QStringLiteral("Datafile_20261213_090507_import_3.txt"));

    struct Case {
        const char* name;
        bool own;
    } cases[] = {
        {"Datafile_20261213_090507_daily.txt", true},
        {"Datafile_20261213_090507_import.txt", true},
        {"Datafile_20261213_090507_restore_2.txt", true},
        {"Datafile_20261213_090507_import_12.txt", true},
        {"Datafile_20261213_090507_daily_1.txt", false}, // the first has no number
        {"Datafile_20261213_090507_daily_02.txt", false},
        {"Datafile_20261213_090507_weekly.txt", false},
        {"Datafile_20261313_090507_daily.txt", false}, // no 13th month
        {"Datafile_20261213_250507_daily.txt", false},
        {"Datafile_20261213_090507_daily.txt.bak", false},
        {"datafile_20261213_090507_daily.txt", false},
        {"my copy of Datafile_20261213_090507_daily.txt", false},
        {"last_import.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copy = ParseBackupFileName(QString::fromUtf8(c.name));
        EXPECT_EQ(copy.has_value(), c.own);
    }
    // Besides being accepted, the name must give back its kind, its time and its number.
    const auto copy = ParseBackupFileName(QStringLiteral("Datafile_20261213_090507_restore_2.txt"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->kind, BackupKind::Restore);
    EXPECT_EQ(copy->madeAt, t);
    EXPECT_EQ(copy->sequence, 2);
}

TEST_F(Backups, ACopyHoldsTheDiarysBytesAndSameSecondCopiesGetNumbers)
{
    const DateTime t = At(2026, 12, 13, 9, 30);
    // No diary yet: nothing to copy, and no folder made for nothing.
    EXPECT_EQ(MakeBackup(AppDir(), BackupKind::Import, t).outcome, BackupResult::NothingToCopy);
    EXPECT_FALSE(QFileInfo::exists(BackupFolder(AppDir())));

    Write(Diary(), kDiary);
    // Both copies are made at the same second: the first has no number and the second gets _2.
    const BackupResult first = MakeBackup(AppDir(), BackupKind::Import, t);
    const BackupResult second = MakeBackup(AppDir(), BackupKind::Import, t);
    ASSERT_EQ(first.outcome, BackupResult::Made);
    ASSERT_EQ(second.outcome, BackupResult::Made);
    EXPECT_EQ(first.fileName, QStringLiteral("Datafile_20261213_093000_import.txt"));
    EXPECT_EQ(second.fileName, QStringLiteral("Datafile_20261213_093000_import_2.txt"));
    // The copy is checked two ways, by its path in the folder and through ReadBackup, and both
    // must match the diary byte for byte, CRLF included.
    EXPECT_EQ(Read(BackupFolder(AppDir()) + first.fileName), kDiary);
    EXPECT_EQ(*ReadBackup(AppDir(), second.fileName), kDiary);
    // Newest first: the second of the same second before the first.
    const auto list = ListBackups(AppDir());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].fileName, second.fileName);
    EXPECT_EQ(CountReadings(std::string_view(kDiary.constData(), kDiary.size())), 2);
}

TEST_F(Backups, KeepsThirtyDailyAndTenImportCopiesAndNothingElseIsRemoved)
{
    Write(Diary(), kDiary);
    // The user's own files in the folder, one named almost like ours.
    const QString folder = BackupFolder(AppDir());
    Write(folder + QStringLiteral("notes.txt"), "mine");
    Write(folder + QStringLiteral("Datafile_20200101_000000_daily_01.txt"), "mine too");
    Write(folder + QStringLiteral("Datafile_20200101_000000_daily.txt.orig"), "and this");

    // Forty days of daily copies with an import copy every third day: more of each kind than are
    // kept.
    for (int day = 0; day < 40; ++day) {
        // The time is 08:00 plus day % 7 minutes; for example, day 9 gives 1 October plus 9 days
        // at 08:02.
        const DateTime t = AddMinutes(AddDays(At(2026, 10, 1, 8), day), day % 7);
        ASSERT_EQ(MakeDailyBackupIfDue(AppDir(), t).outcome, BackupResult::Made) << day;
        // The second save of the day makes no copy.
        EXPECT_EQ(MakeDailyBackupIfDue(AppDir(), AddMinutes(t, 600)).outcome, BackupResult::NothingToCopy);
        // Days 0, 3, …, 39 make 14 import copies, each one minute after that day's daily copy.
        if (day % 3 == 0) {
            ASSERT_TRUE(MakeBackup(AppDir(), BackupKind::Import, AddMinutes(t, 1)));
        }
    }
    int daily = 0, imports = 0;
    // This starts far in the future so the first real daily copy replaces it in std::min.
    DateTime oldestDaily = At(2100, 1, 1);
    for (const BackupCopy& c : ListBackups(AppDir())) {
        daily += c.kind == BackupKind::Daily;
        imports += c.kind == BackupKind::Import;
        if (c.kind == BackupKind::Daily)
            oldestDaily = std::min(oldestDaily, c.madeAt);
    }
    EXPECT_EQ(daily, 30);
    EXPECT_EQ(imports, 10);
    // Forty daily copies were made on days 0 to 39; keeping the newest 30 leaves days 10 to 39.
    EXPECT_EQ(oldestDaily.dayStart(), AddDays(At(2026, 10, 1), 10)) << "the newest 30 days stay";
    // None of these three names parse as copies, so pruning leaves them untouched, the near-misses
    // included.
    EXPECT_EQ(Read(folder + QStringLiteral("notes.txt")), "mine");
    EXPECT_EQ(Read(folder + QStringLiteral("Datafile_20200101_000000_daily_01.txt")), "mine too");
    EXPECT_EQ(Read(folder + QStringLiteral("Datafile_20200101_000000_daily.txt.orig")), "and this");
}

TEST_F(Backups, ACopyThatCannotBeWrittenFailsAndLeavesNothing)
{
    Write(Diary(), kDiary);
    // A folder of root's that the unprivileged child may not write into.
    ASSERT_TRUE(QDir().mkpath(BackupFolder(AppDir())));
    ASSERT_EQ(::chmod(QFile::encodeName(BackupFolder(AppDir())).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Diary()).constData(), 0644), 0);
    const QString appDir = AppDir();
    // Each return code names one cause: 3 if the diary cannot be read, 4 if the folder accepts a
    // file, and 1 if MakeBackup does not report Failed.
    const int code = test::RunInChild([&] {
        // The diary reads; the folder really refuses a new file.
        if (!ReadWholeFile(DataFilePath(appDir)))
            return 3;
        QFile probe(BackupFolder(appDir) + QStringLiteral("probe"));
        if (probe.open(QIODevice::WriteOnly))
            return 4;
        return MakeBackup(appDir, BackupKind::Import, At(2026, 12, 13, 9, 30)).outcome == BackupResult::Failed ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    // No partly written copy is left behind, and no probe file either.
    EXPECT_TRUE(BackupFiles().isEmpty());
}

TEST_F(Backups, TheImportRecordComesBackAsWritten)
{
    ImportRecord record;
    record.madeAt = At(2026, 12, 13, 9, 30, 15);
    record.source = QStringLiteral("血圧 export.csv");
    // The raw non-UTF-8 bytes and the empty line must come back unchanged.
    record.lines = {QByteArray("26/12/01 07:00\t 130\t  85\t  70\t"),
                    QByteArray("26/12/01 21:00\t 120\t  80\t   0\t\x8C\x8C\x88\xB3"), // a CP932 note
                    QByteArray("")};
    ASSERT_TRUE(WriteImportRecord(AppDir(), record));
    const auto back = ReadImportRecord(AppDir());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->madeAt, record.madeAt);
    EXPECT_EQ(back->source, record.source);
    EXPECT_EQ(back->lines, record.lines);
    // The record is not a copy to put back.
    EXPECT_TRUE(ListBackups(AppDir()).empty());
    ASSERT_TRUE(RemoveImportRecord(AppDir()));
    // Once the record is removed, reading it gives an empty optional.
    EXPECT_FALSE(ReadImportRecord(AppDir()));
}

TEST(DiaryLinesOut, EachLineOnceWithItsEndAndEverythingElseByteForByte)
{
    // D is listed twice, so two D lines in the diary can be removed, one for each entry; X is in
    // no diary.
    const std::vector<QByteArray> lines = {"B", "D", "D", "X"};
    struct Case {
        const char* diary;
        const char* expected;
        int removed;
    } cases[] = {
        {"A\r\nB\r\nC\r\nD\r\n", "A\r\nC\r\n", 3 - 1},
        {"A\r\nD\nD\rB", "A\r\n", 3},            // any line end, a last line without one
        {"\xEF\xBB\xBF" "B\r\nA\r\n", "\xEF\xBB\xBF" "A\r\n", 1}, // the mark stays
        {"BB\r\nB \r\n B\r\n", "BB\r\nB \r\n B\r\n", 0}, // only whole lines
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diary);
        // Starting at -1 shows whether WithoutLines wrote the count at all.
        int removed = -1;
        EXPECT_EQ(WithoutLines(QByteArray(c.diary), lines, &removed), QByteArray(c.expected));
        EXPECT_EQ(removed, c.removed);
    }
}

TEST_F(Backups, TakingAnImportOutKeepsWhatWasSavedSince)
{
    const QByteArray imported1("26/12/01 12:00\t 140\t  90\t  72\timported");
    const QByteArray imported2("26/12/03 12:00\t 141\t  91\t  73\t");
    // This has the same time and values as imported1 and differs only in its note, so it must
    // stay.
    const QByteArray typedSince("26/12/01 12:00\t 140\t  90\t  72\ttyped");
    Write(Diary(), "26/12/01 07:00\t 130\t  85\t  70\t\r\n" + imported1 + "\r\n" + typedSince + "\r\n" +
                       "hand-written line\n" + imported2 + "\r\n");
    // The third line is not in the diary, so it counts as missing rather than removed.
    const LinesRemoved out = RemoveDiaryLines(Diary(), {imported1, imported2, QByteArray("26/12/09 12:00\t 1\t 1\t 1\t")});
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.removed, 2);
    EXPECT_EQ(out.missing, 1);
    EXPECT_EQ(Read(Diary()), "26/12/01 07:00\t 130\t  85\t  70\t\r\n" + typedSince + "\r\nhand-written line\n");
}

TEST_F(Backups, ACopyPutBackWaitsForTheLockAndRefusesUtf16)
{
    Write(Diary(), kDiary);
    // Another copy of the program holds the lock: nothing changes.
    {
        const FolderLock held(Diary());
        ASSERT_TRUE(held.Exclusive());
        std::optional<SaveResult> result;
        // The call runs on a second thread while this scope holds the lock, and it is given 100
        // ms.
        std::thread other([&] { result.emplace(ReplaceDiary(Diary(), "x\r\n", std::chrono::milliseconds(100))); });
        // The thread is joined before result is read, so the value has been set.
        other.join();
        EXPECT_EQ(result->outcome(), SaveResult::Busy);
        EXPECT_EQ(Read(Diary()), kDiary);
    }
    // The lock was released at the end of the scope, so this call with the default wait writes.
    ASSERT_TRUE(ReplaceDiary(Diary(), "26/11/30 07:00\t 120\t  80\t  60\t\r\n"));
    EXPECT_EQ(Read(Diary()), "26/11/30 07:00\t 120\t  80\t  60\t\r\n");

    // The length is given explicitly because the literal contains zero bytes, which a plain C
    // string would stop at.
    const QByteArray utf16("\xFF\xFE" "2\0" "6\0" "/\0", 8);
    Write(Diary(), utf16);
    EXPECT_EQ(ReplaceDiary(Diary(), kDiary).outcome(), SaveResult::Utf16);
    // The refusal leaves the diary's bytes exactly as they were written.
    EXPECT_EQ(Read(Diary()), utf16);
}

} // namespace
} // namespace sanvelo
