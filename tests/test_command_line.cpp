// The program without its window: what each command line does in the process
// (a table of the arguments and their exit codes), and the built program run
// in a fresh program folder with no display at all, importing, exporting and
// refusing, as a scheduled job would.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <thread>

#include "app/command_line.h"
#include "platform/file_safety.h"
#include "readings/backups.h"
#include "support/fixed_clock.h"

namespace sanvelo {
namespace {

const QByteArray kOwnCsv("\xEF\xBB\xBF"
                         "date,time,systolic,diastolic,pulse,note\r\n"
                         "2026-12-01,07:00,130,85,70,朝\r\n"
                         "2026-12-01,21:00,120,80,,\r\n"
                         "2026-12-02,07:00,999,80,60,typo\r\n");

// Two diary lines with tab-separated, right-aligned values; the second matches the first CSV row,
// so an import counts that row as already in the diary.
const QByteArray kDiary("26/11/30 07:00\t 125\t  82\t  66\t\r\n"
                        "26/12/01 07:00\t 130\t  85\t  70\t朝\r\n");

// A failed ASSERT here returns only from this helper, but the failure is still recorded, so the
// calling test is marked failed.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected non-empty content.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// code stays -1 when a child process times out or does not exit normally.
struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

// Runs the command line inside this process with a fixed clock and string-backed streams; lockWait
// bounds how long it waits for the folder lock, and the lock test shortens it to 200 ms.
Outcome run(const QStringList& args, const QString& appDir,
        std::chrono::milliseconds lockWait = std::chrono::milliseconds(3000))
{
    test::FixedClock clock;
    QString out, err;
    QTextStream o(&out), e(&err);
    Outcome r;
    r.code = RunCommandLine(args, appDir, clock, o, e, lockWait);
    r.out = out;
    r.err = err;
    return r;
}

TEST(CommandLine, ArgumentsAndTheirExitCodes)
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QStringLiteral("/");
    write(dir.filePath(QStringLiteral("Datafile.txt")), kDiary);
    write(dir.filePath(QStringLiteral("in.csv")), kOwnCsv);
    const QString in = dir.filePath(QStringLiteral("in.csv"));
    const QString out = dir.filePath(QStringLiteral("out.csv"));

    struct Case {
        QStringList args;
        int code;
        const char* said; // on the output for 0, on the error stream otherwise
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "--import FILE"},
        {{QStringLiteral("--version")}, 0, "Sanvelo "},
        {{QStringLiteral("--frobnicate")}, kExitUsage, "知らない引数です：--frobnicate"},
        {{QStringLiteral("in.csv")}, kExitUsage, "使い方"},
        {{QStringLiteral("--import")}, kExitUsage, "--import のあとに値がありません"},
        {{QStringLiteral("--import"), in, QStringLiteral("--export"), out}, kExitUsage, "一つだけ"},
        {{QStringLiteral("--import"), in, QStringLiteral("--format"), QStringLiteral("excel")}, kExitUsage, "知らない形式です：excel"},
        {{QStringLiteral("--import"), in, QStringLiteral("--from"), QStringLiteral("2026-12-01")}, kExitUsage, "--export とだけ"},
        {{QStringLiteral("--export"), out, QStringLiteral("--dry-run")}, kExitUsage, "--import とだけ"},
        {{QStringLiteral("--export"), out, QStringLiteral("--from"), QStringLiteral("2026-13-01")}, kExitUsage, "2026-13-01"},
        {{QStringLiteral("--export"), out, QStringLiteral("--from=2026-12-02"), QStringLiteral("--to=2026-12-01")}, kExitUsage, "より後"},
        {{QStringLiteral("--export"), dir.filePath(QStringLiteral("out.xlsx"))}, kExitUsage, ".csv か .json"},
        {{QStringLiteral("--import"), dir.filePath(QStringLiteral("none.csv"))}, kExitFailed, "がありません"},
        {{QStringLiteral("--export"), dir.filePath(QStringLiteral("Datafile.txt"))}, kExitFailed, "置き換えることはできません"},
        {{QStringLiteral("--import"), in, QStringLiteral("--dry-run")}, 0, "新しい読み取り：1"},
    };
    // Every case shares one folder, so each case must leave it as it found it; the last case is a
    // dry run, which is what lets the checks after the loop expect no writes at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome r = run(c.args, appDir);
        EXPECT_EQ(r.code, c.code) << r.out.toStdString() << r.err.toStdString();
        const QString& where = c.code == 0 ? r.out : r.err;
        EXPECT_TRUE(where.contains(QString::fromUtf8(c.said))) << where.toStdString();
    }
    // None of them wrote anything.
    EXPECT_EQ(read(dir.filePath(QStringLiteral("Datafile.txt"))), kDiary);
    EXPECT_FALSE(QFileInfo::exists(out));
    // Not even the failing cases may create the backup folder.
    EXPECT_FALSE(QFileInfo::exists(BackupFolder(appDir)));
}

TEST(CommandLine, ImportCountsSavesOnceWithACopyAndSecondRunFindsNothingNew)
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QStringLiteral("/");
    write(dir.filePath(QStringLiteral("Datafile.txt")), kDiary);
    write(dir.filePath(QStringLiteral("in.csv")), kOwnCsv);

    // Of the three CSV rows, one is new (21:00), one is already in the diary (07:00) and one is
    // excluded (999), which gives the counts below.
    const Outcome first = run({QStringLiteral("--import"), dir.filePath(QStringLiteral("in.csv"))}, appDir);
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    for (const char* said : {"読んだ行：3", "新しい読み取り：1", "日記にある読み取り：1", "除外した行：1", "4 行目：",
                             "1 件の読み取りを日記に書き込みました。"})
        EXPECT_TRUE(first.out.contains(QString::fromUtf8(said))) << said << "\n" << first.out.toStdString();
    // The new reading is appended after the untouched diary bytes, with its empty pulse written as
    // 0, right-aligned to the same width as the other values.
    EXPECT_EQ(read(dir.filePath(QStringLiteral("Datafile.txt"))),
              kDiary + "26/12/01 21:00\t 120\t  80\t   0\t\r\n");
    // The diary as it was is in backup/, and the import is on record.
    const auto copies = ListBackups(appDir);
    ASSERT_FALSE(copies.empty());
    // The newest backup holds the diary exactly as it was before the import.
    EXPECT_EQ(*ReadBackup(appDir, copies.back().fileName), kDiary);
    const auto record = ReadImportRecord(appDir);
    ASSERT_TRUE(record);
    // The record keeps each written diary line without its CRLF.
    EXPECT_EQ(record->lines, std::vector<QByteArray>{QByteArray("26/12/01 21:00\t 120\t  80\t   0\t")});

    // The 21:00 reading is now in the diary, so a second run finds nothing new and still exits 0.
    const Outcome again = run({QStringLiteral("--import"), dir.filePath(QStringLiteral("in.csv"))}, appDir);
    EXPECT_EQ(again.code, 0);
    EXPECT_TRUE(again.out.contains(QStringLiteral("新しい読み取りがない"))) << again.out.toStdString();
}

TEST(CommandLine, ImportAndExportTakeTheWindowsLockAndGiveUpWithAMessage)
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QStringLiteral("/");
    write(dir.filePath(QStringLiteral("Datafile.txt")), kDiary);
    write(dir.filePath(QStringLiteral("in.csv")), kOwnCsv);
    // A window saving holds the folder's lock for longer than the command
    // waits (the lock is not re-entrant, so this process's own hold counts
    // as another holder's).
    const FolderLock held(dir.filePath(QStringLiteral("Datafile.txt")));
    // Without the exclusive hold, the runs below would not be blocked and the test would prove
    // nothing.
    ASSERT_TRUE(held.Exclusive());
    const auto wait = std::chrono::milliseconds(200);
    const Outcome exported = run({QStringLiteral("--export"), dir.filePath(QStringLiteral("out.csv"))}, appDir, wait);
    EXPECT_EQ(exported.code, kExitFailed);
    EXPECT_TRUE(exported.err.contains(QStringLiteral("ほかの Sanvelo"))) << exported.err.toStdString();
    // A refused export must not leave a partial output file behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out.csv"))));
    const Outcome imported = run({QStringLiteral("--import"), dir.filePath(QStringLiteral("in.csv"))}, appDir, wait);
    EXPECT_EQ(imported.code, kExitFailed);
    EXPECT_TRUE(imported.err.contains(QStringLiteral("ほかの Sanvelo"))) << imported.err.toStdString();
    // A refused import leaves the diary byte for byte as it was.
    EXPECT_EQ(read(dir.filePath(QStringLiteral("Datafile.txt"))), kDiary);
}

TEST(CommandLine, ADiaryTheSaveCannotRewriteFailsTheImportWithItsMessage)
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + QStringLiteral("/");
    // Saved as UTF-16 by an editor: every value would be written back as 0.
    // (Spelled out byte by byte: a hex escape like "\x006" would run on
    // into the digit after it.)
    const char bytes[] = {'\xFF', '\xFE', '2', 0, '6', 0, '/', 0, '1', 0, '1', 0, '/', 0, '3', 0, '0', 0};
    // sizeof gives exactly the 18 listed bytes, because the array is not a terminated string
    // literal.
    const QByteArray utf16(bytes, sizeof bytes);
    write(dir.filePath(QStringLiteral("Datafile.txt")), utf16);
    write(dir.filePath(QStringLiteral("in.csv")), kOwnCsv);
    const Outcome r = run({QStringLiteral("--import"), dir.filePath(QStringLiteral("in.csv"))}, appDir);
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_TRUE(r.err.contains(QStringLiteral("UTF-16"))) << r.err.toStdString();
    // The refused import leaves the UTF-16 file unchanged and writes no import record, so nothing
    // would need removing later.
    EXPECT_EQ(read(dir.filePath(QStringLiteral("Datafile.txt"))), utf16);
    EXPECT_FALSE(ReadImportRecord(appDir)) << "nothing on record to take out";
}

// The built program, copied into a fresh folder and run with no display.
class Program : public ::testing::Test {
protected:
    // Copies the binary named by SANVELO_BINARY, or else the build-time path, into a fresh
    // temporary folder, so each test starts with no diary, backups or records; a failed ASSERT in
    // SetUp skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        program = folder.filePath(QStringLiteral("sanvelo"));
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("SANVELO_BINARY", QStringLiteral(SANVELO_PROGRAM)), program));
    }
    Outcome Start(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing every display variable means the program must do its work without reaching any
        // windowing platform, as a scheduled job would.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder.path());
        p.start(program, args);
        Outcome r;
        // On timeout the process is killed and reaped, and the Outcome keeps code -1 and empty
        // streams.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        // A crash also reports -1, so it cannot pass as a normal exit status.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QString Path(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    QString program;
};

TEST_F(Program, ImportsAndExportsTheRoundTripWithoutADisplay)
{
    write(Path(QStringLiteral("in.csv")), kOwnCsv);

    // With no diary yet, both 26/12/01 rows count as new and the 999 row is still excluded; a dry
    // run must not create Datafile.txt.
    const Outcome dry = Start({QStringLiteral("--import"), QStringLiteral("in.csv"), QStringLiteral("--dry-run")});
    ASSERT_EQ(dry.code, 0) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.contains(QStringLiteral("新しい読み取り：2"))) << dry.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Datafile.txt"))));

    const Outcome imported = Start({QStringLiteral("--import"), QStringLiteral("in.csv"), QStringLiteral("--format"),
                                QStringLiteral("sanvelo-csv")});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    const QByteArray diary = read(Path(QStringLiteral("Datafile.txt")));
    // The diary is created from scratch in its own line format, with the note kept and the empty
    // pulse written as 0.
    EXPECT_EQ(diary, QByteArray("26/12/01 07:00\t 130\t  85\t  70\t朝\r\n26/12/01 21:00\t 120\t  80\t   0\t\r\n"));

    // Exported and imported into an empty diary, it comes back byte for byte.
    const Outcome exported = Start({QStringLiteral("--export"), QStringLiteral("out.csv")});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.contains(QStringLiteral("2 件の読み取りを書き出しました。"))) << exported.out.toStdString();
    // Removing the diary makes the re-import land in an empty diary, so any loss in the CSV export
    // shows up as a byte difference.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("Datafile.txt"))));
    ASSERT_EQ(Start({QStringLiteral("--import"), QStringLiteral("out.csv")}).code, 0);
    EXPECT_EQ(read(Path(QStringLiteral("Datafile.txt"))), diary);

    // A one-day range in the JSON format; only the presence of a fixed code string in the output
    // is checked.
    const Outcome fhir = Start({QStringLiteral("--export"), QStringLiteral("out.json"), QStringLiteral("--from"),
                            QStringLiteral("2026-12-01"), QStringLiteral("--to"), QStringLiteral("2026-12-01")});
    ASSERT_EQ(fhir.code, 0) << fhir.err.toStdString();
    EXPECT_TRUE(read(Path(QStringLiteral("out.json"))).contains("85354-9"));

    // The child's real exit statuses are checked as plain numbers: 2 for an unknown argument and 1
    // for a missing input file.
    const Outcome unknown = Start({QStringLiteral("--colour")});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("使い方"))) << unknown.err.toStdString();
    const Outcome missing = Start({QStringLiteral("--import"), QStringLiteral("gone.csv")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_FALSE(missing.err.isEmpty());
    const Outcome version = Start({QStringLiteral("--version")});
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("Sanvelo "))) << version.out.toStdString();
}

} // namespace
} // namespace sanvelo
