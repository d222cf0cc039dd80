// A report written to a file: the old file stays whole until the new one is
// complete, and a failure says why in Japanese (a full disk, a read-only
// folder, no permission). And the name for the report's head, set once from
// the print menu and kept in the settings file.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "common/numbers.h"
#include "platform/report_file.h"
#include "settings/mod_init.h"
#include "support/child_process.h"
#include "support/fixed_clock.h"
#include "support/pdf_text.h"
#include "support/program_folder.h"
#include "support/window_controls.h"

namespace sanvelo {
namespace {

using test::At;
using test::ui;

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray Diary()
{
    std::string bytes;
    for (DateTime day = At(2026, 11, 1); day <= At(2026, 12, 12); day = AddDays(day, 1)) {
        for (int minutes : {7 * 60, 21 * 60}) {
            bytes += FormatDateTime(AddMinutes(day, minutes), DatePattern::YyMmDdHhMm) + "\t 130\t  80\t  70\t\r\n";
        }
    }
    return QByteArray::fromStdString(bytes);
}

// An old report that must survive: a real PDF of some size.
const QByteArray kOldReport = "%PDF-1.4\n" + QByteArray(20000, 'x') + "\n%%EOF\n";

class ReportFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!test::PopplerTools(&why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(m_out.isValid());
        folder.Write(QStringLiteral("Datafile.txt"), Diary());
    }

    std::unique_ptr<frmMain> OpenShown()
    {
        auto w = folder.Open();
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }

    test::ProgramFolder folder;
    QTemporaryDir m_out;
};

// Writes are cut at a few kilobytes for as long as the object lives, as a
// full disk cuts them; the signal the cut raises is ignored, so the write
// fails with an error instead of ending the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cut = m_old;
        cut.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &cut) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = nullptr;
    bool m_set = false;
};

TEST_F(ReportFiles, PrintingToAFileOnAFullDiskLeavesTheOldReportWhole)
{
    auto w = OpenShown();
    const QString path = m_out.filePath(QStringLiteral("血圧記録.pdf"));
    WriteAll(path, kOldReport);
    auto printToFile = [path](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };

    folder.dialogs.printerSteps.push_back(printToFile);
    {
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Set());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    }
    // The write was cut (the message says so), the old report is as it was,
    // and nothing is left beside it.
    ASSERT_EQ(folder.dialogs.told.size(), 1);
    EXPECT_EQ(folder.dialogs.told[0].toStdString(),
              "印刷できませんでした（" + path.toStdString() +
                  " に書き込めません）。\n保存先に空きが足りません（ファイルの大きさの上限を超えました）。\n"
                  "前の 血圧記録.pdf はそのまま残っています。");
    EXPECT_EQ(ReadAll(path), kOldReport);
    EXPECT_EQ(Entries(m_out.path()), QStringList{QStringLiteral("血圧記録.pdf")});

    // With room, the same print replaces it.
    folder.dialogs.told.clear();
    folder.dialogs.printerSteps.push_back(printToFile);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(folder.dialogs.told.isEmpty()) << folder.dialogs.told.join(QLatin1Char('/')).toStdString();
    EXPECT_TRUE(test::PdfTextSqueezed(path).startsWith(QStringLiteral("家庭血圧の記録")));
    EXPECT_EQ(Entries(m_out.path()), QStringList{QStringLiteral("血圧記録.pdf")});
}

TEST_F(ReportFiles, SavingAPdfOnAFullDiskSaysSoAndKeepsTheOldOne)
{
    auto w = OpenShown();
    const QString path = m_out.filePath(QStringLiteral("report.pdf"));
    WriteAll(path, kOldReport);
    folder.dialogs.saveNames.push_back(path);
    folder.dialogs.answers.push_back(true); // replace it
    {
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Set());
        ui(*w).mnuSavePdf->trigger();
    }
    ASSERT_EQ(folder.dialogs.told.size(), 1);
    EXPECT_EQ(folder.dialogs.told[0].toStdString(),
              "PDF を保存できませんでした。\n保存先に空きが足りません（ファイルの大きさの上限を超えました）。\n"
              "前の report.pdf はそのまま残っています。");
    EXPECT_EQ(ReadAll(path), kOldReport);
    EXPECT_EQ(Entries(m_out.path()), QStringList{QStringLiteral("report.pdf")});
}

// The replacement itself against the faults a folder can have: each proves
// its fault by the error it returns, and leaves the old file whole and no
// temporary file behind.
TEST(ReportFileWrite, AFolderWithoutPermissionRefusesAsNobody)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    WriteAll(path, kOldReport);
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const int error = test::RunInChild([&] { return WriteFileBeside(path, "%PDF new"); });
    ASSERT_NE(error, test::kChildStillPrivileged);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(FileWriteFailureText(error).toStdString(), "保存先のフォルダーに書き込む権限がありません。");
    EXPECT_EQ(ReadAll(path), kOldReport);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("report.pdf")});
}

// A small file system of its own: full, or mounted read-only. Only where
// this process may mount one (root with the right to mount); skipped
// elsewhere.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& where, const char* options) : m_where(QFile::encodeName(where))
    {
        m_mounted = mount("tmpfs", m_where.constData(), "tmpfs", 0, options) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            umount(m_where.constData());
    }
    bool Mounted() const { return m_mounted; }
    void Remount(unsigned long flags, const char* options)
    {
        ASSERT_EQ(mount("tmpfs", m_where.constData(), "tmpfs", MS_REMOUNT | flags, options), 0) << errno;
    }

private:
    QByteArray m_where;
    bool m_mounted = false;
};

TEST(ReportFileWrite, AFullDiskAndAReadOnlyFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SmallFileSystem fs(dir.path(), "size=64k");
    if (!fs.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    WriteAll(path, kOldReport);

    // Full: 200 kB do not fit in 64 kB.
    const int full = WriteFileBeside(path, QByteArray(200000, 'n'));
    EXPECT_EQ(full, ENOSPC);
    EXPECT_EQ(FileWriteFailureText(full).toStdString(), "ディスクの空きが足りません。");
    EXPECT_EQ(ReadAll(path), kOldReport);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("report.pdf")});
    // What fits is written.
    EXPECT_EQ(WriteFileBeside(path, "%PDF small"), 0);
    EXPECT_EQ(ReadAll(path), QByteArray("%PDF small"));

    // Read-only.
    fs.Remount(MS_RDONLY, "size=64k");
    const int readOnly = WriteFileBeside(path, "%PDF new");
    EXPECT_EQ(readOnly, EROFS);
    EXPECT_EQ(FileWriteFailureText(readOnly).toStdString(), "保存先のフォルダーは読み取り専用です。");
    EXPECT_EQ(ReadAll(path), QByteArray("%PDF small"));
}

TEST_F(ReportFiles, TheNameIsSetOnceFromThePrintMenuAndKeptInUtf8)
{
    auto w = OpenShown();
    QAction* item = w->findChild<QAction*>(QStringLiteral("mnuReportName"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text().toStdString(), "レポートの氏名...");
    const QString ini = folder.Path(QStringLiteral("Sanvelo.ini"));

    // Typed with blanks and a line break around it.
    folder.dialogs.texts.push_back(QStringLiteral("  山田\n太郎 "));
    item->trigger();
    EXPECT_EQ(folder.dialogs.textCurrents.value(0), QString());
    EXPECT_EQ(modInit::ReadIni("Report", "Name", ini), "山田 太郎");
    EXPECT_TRUE(ReadAll(ini).contains("[Report]\r\nName=山田 太郎\r\n")) << ReadAll(ini).toStdString();

    // Offered again; cancelling keeps it.
    item->trigger();
    EXPECT_EQ(folder.dialogs.textCurrents.value(1).toStdString(), "山田 太郎");
    EXPECT_EQ(modInit::ReadIni("Report", "Name", ini), "山田 太郎");

    // On the report.
    const QString path = m_out.filePath(QStringLiteral("named.pdf"));
    folder.dialogs.saveNames.push_back(path);
    ui(*w).mnuSavePdf->trigger();
    EXPECT_TRUE(test::PdfTextSqueezed(path).contains(QStringLiteral("氏名山田太郎生年月日")));

    // A name too long for the file is cut between characters to 255 bytes
    // and read back whole.
    folder.dialogs.texts.push_back(QString(100, QChar(u'山')));
    item->trigger();
    EXPECT_EQ(modInit::ReadIni("Report", "Name", ini), std::string(QString(85, QChar(u'山')).toUtf8()));
}

// A diary edited by hand, its latest reading on the first line: the
// long-term graph's period of the report still ends on that reading's day.
TEST_F(ReportFiles, TheLongTermPeriodEndsOnTheLatestReadingWhereverItStands)
{
    folder.Write(QStringLiteral("Datafile.txt"), "26/12/12 07:00\t 130\t  80\t  70\t\r\n"
                                                 "26/11/01 07:00\t 132\t  82\t  70\t\r\n"
                                                 "26/11/20 07:00\t 134\t  84\t  70\t\r\n");
    // The graph's start day as the window stores it.
    modInit::WriteIni("Work", "StartDay", "26/11/01", folder.Path(QStringLiteral("Sanvelo.ini")));
    auto w = OpenShown();
    const auto c = ui(*w);
    c.mnuPeriod[2]->trigger();
    const QString path = m_out.filePath(QStringLiteral("long.pdf"));
    folder.dialogs.saveNames.push_back(path);
    c.mnuSavePdf->trigger();
    EXPECT_TRUE(test::PdfTextSqueezed(path).contains(QStringLiteral("期間2026/11/01（日）〜2026/12/12（土）（42日間）")))
        << test::PdfTextSqueezed(path).toStdString();
}

} // namespace
} // namespace sanvelo
