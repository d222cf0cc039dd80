// The menu "印刷" of the main window: where it stands, Ctrl+P through the
// print dialog to the printer (a PDF file, as "print to file" makes it), the
// PDF saved through the save dialog with its proposed name and the question
// before a file is replaced, and the period and graph options reaching the
// pages. The dialogs are scripted; the PDFs are read back with poppler.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/numbers.h"
#include "settings/mod_init.h"
#include "support/fixed_clock.h"
#include "support/pdf_text.h"
#include "support/program_folder.h"
#include "support/window_controls.h"

namespace sanvelo {
namespace {

using test::At;
using test::ProgramFolder;
using test::ui;

// The test clock stands at 2026/12/13 09:30.

std::string Line(const DateTime& t, int high, int low, int pulse = 70)
{
    return FormatDateTime(t, DatePattern::YyMmDdHhMm) + "\t" + RightAlign(std::to_string(high), 4) + "\t" +
           RightAlign(std::to_string(low), 4) + "\t" + RightAlign(std::to_string(pulse), 4) + "\t\r\n";
}

// Mornings and evenings from 5 October to 12 December.
QByteArray Diary()
{
    std::string bytes;
    for (DateTime day = At(2026, 10, 5); day <= At(2026, 12, 12); day = AddDays(day, 1)) {
        bytes += Line(AddMinutes(day, 7 * 60), 132, 84);
        bytes += Line(AddMinutes(day, 21 * 60), 124, 78);
    }
    return QByteArray::fromStdString(bytes);
}

// Sets an environment value for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

class PrintMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!test::PopplerTools(&why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(m_home.isValid());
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

    // A print dialog in which the user chose to print to a PDF file.
    std::function<bool(QPrinter&)> PrintToFile(const QString& path)
    {
        return [path](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        };
    }

    QString Home(const QString& name) const { return m_home.filePath(name); }

    ProgramFolder folder;
    QTemporaryDir m_home;
};

TEST_F(PrintMenu, StandsAfterEditWithItsCommandsAndPeriods)
{
    auto w = folder.Open();
    const auto c = ui(*w);
    QStringList bar;
    for (QAction* a : w->menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar.join(QLatin1Char('|')).toStdString(), "開始日|短期|編集|印刷|データ(&D)|ヘルプ|終了(&X)");
    ASSERT_TRUE(c.mnuPrint && c.mnuPrintOut && c.mnuSavePdf);
    EXPECT_EQ(c.mnuPrint->title().toStdString(), "印刷");
    EXPECT_EQ(c.mnuPrintOut->text().toStdString(), "印刷...");
    EXPECT_EQ(c.mnuPrintOut->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_EQ(c.mnuSavePdf->text().toStdString(), "PDF に保存...");
    EXPECT_EQ(c.mnuSavePdf->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    // Alt+X still quits.
    EXPECT_EQ(c.mnuQuit->text().toStdString(), "終了(&X)");

    ASSERT_EQ(c.mnuPeriod.size(), 3u);
    EXPECT_TRUE(c.mnuPeriod[0]->isChecked());
    c.mnuPeriod[2]->trigger();
    EXPECT_FALSE(c.mnuPeriod[0]->isChecked());
    EXPECT_TRUE(c.mnuPeriod[2]->isChecked());
    // A chosen period stays chosen when chosen again.
    c.mnuPeriod[2]->trigger();
    EXPECT_TRUE(c.mnuPeriod[2]->isChecked());
}

TEST_F(PrintMenu, CtrlPPrintsThroughThePrintDialogToThePrinter)
{
    auto w = OpenShown();
    const QString out = Home(QStringLiteral("printed.pdf"));
    folder.dialogs.printerSteps.push_back(PrintToFile(out));
    // From the entry field that has the focus, as a person prints.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(folder.dialogs.printDialogs, 1);
    EXPECT_TRUE(folder.dialogs.told.isEmpty()) << folder.dialogs.told.join(QLatin1Char('/')).toStdString();

    ASSERT_TRUE(QFile::exists(out));
    const auto pages = test::PdfPages(out);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_NEAR(pages[0].size.width(), 595.3, 1.0);
    EXPECT_NEAR(pages[0].size.height(), 841.9, 1.0);
    // The last four weeks to today, made today.
    const QString text = test::PdfTextSqueezed(out);
    EXPECT_TRUE(text.contains(QStringLiteral("期間2026/11/16（月）〜2026/12/13（日）（28日間）作成日2026/12/13")))
        << text.toStdString();
    EXPECT_EQ(test::PdfLinesStartingWith(pages, QStringLiteral("週平均")).value(0).toStdString(),
              "週平均 132.0/84.0（7日） 124.0/78.0（7日） 朝晩平均 128.0/81.0");

    // Cancelled, the dialog prints nothing.
    QFile::remove(out);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(folder.dialogs.printDialogs, 2);
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(folder.dialogs.told.isEmpty());
}

TEST_F(PrintMenu, SavePdfProposesADatedNameInTheDocumentsFolder)
{
    // The documents folder as the desktop names it, a Japanese one; without
    // one, the home folder.
    const QString documents = Home(QStringLiteral("ドキュメント"));
    const struct {
        bool documentsFolder;
        QString proposedFolder;
    } cases[] = {{true, documents}, {false, m_home.path()}};
    for (const auto& c : cases) {
        QDir(documents).removeRecursively();
        QDir(Home(QStringLiteral(".config"))).removeRecursively();
        if (c.documentsFolder) {
            ASSERT_TRUE(QDir().mkpath(documents));
            ASSERT_TRUE(QDir().mkpath(Home(QStringLiteral(".config"))));
            QFile dirs(Home(QStringLiteral(".config/user-dirs.dirs")));
            ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
            dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n");
        }
        const ScopedEnvironment home("HOME", m_home.path().toUtf8());
        const ScopedEnvironment config("XDG_CONFIG_HOME", Home(QStringLiteral(".config")).toUtf8());

        auto w = OpenShown();
        folder.dialogs.proposedPaths.clear();
        const QString proposed = QDir(c.proposedFolder).filePath(QStringLiteral("血圧記録_20261213.pdf"));
        folder.dialogs.saveNames.push_back(proposed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(folder.dialogs.proposedPaths.size(), 1);
        EXPECT_EQ(folder.dialogs.proposedPaths[0].toStdString(), proposed.toStdString());
        EXPECT_EQ(folder.dialogs.saveTitles.value(0).toStdString(), "PDF に保存");
        EXPECT_TRUE(folder.dialogs.saveFilters.value(0).contains(QStringLiteral("*.pdf")));
        folder.dialogs.saveTitles.clear();
        folder.dialogs.saveFilters.clear();

        // A new file: written without a question.
        EXPECT_TRUE(folder.dialogs.asked.isEmpty());
        EXPECT_TRUE(test::PdfTextSqueezed(proposed).startsWith(QStringLiteral("家庭血圧の記録")));
        QFile::remove(proposed);
    }
}

TEST_F(PrintMenu, AnExistingFileIsReplacedOnlyAfterTheQuestion)
{
    auto w = OpenShown();
    const auto c = ui(*w);
    const QString path = Home(QStringLiteral("血圧記録_20261213.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older report");
    }
    auto readBack = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // No: the old file stays as it was.
    folder.dialogs.saveNames.push_back(path);
    folder.dialogs.answers.push_back(false);
    c.mnuSavePdf->trigger();
    ASSERT_EQ(folder.dialogs.asked.size(), 1);
    EXPECT_EQ(folder.dialogs.asked[0].toStdString(), "血圧記録_20261213.pdf は既に存在します。\n置き換えますか？");
    EXPECT_EQ(readBack(), QByteArray("an older report"));

    // Yes: replaced by the report.
    folder.dialogs.saveNames.push_back(path);
    folder.dialogs.answers.push_back(true);
    c.mnuSavePdf->trigger();
    EXPECT_EQ(folder.dialogs.asked.size(), 2);
    EXPECT_TRUE(readBack().startsWith("%PDF"));
    EXPECT_TRUE(test::PdfTextSqueezed(path).startsWith(QStringLiteral("家庭血圧の記録")));

    // Cancelled: nothing asked, nothing written.
    QFile::remove(path);
    c.mnuSavePdf->trigger();
    EXPECT_EQ(folder.dialogs.asked.size(), 2);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(folder.dialogs.told.isEmpty());
}

TEST_F(PrintMenu, AFileThatCannotBeWrittenIsReported)
{
    auto w = OpenShown();
    // A folder that is not there cannot take the file, root or not.
    const QString path = Home(QStringLiteral("missing/report.pdf"));
    folder.dialogs.saveNames.push_back(path);
    ui(*w).mnuSavePdf->trigger();
    ASSERT_EQ(folder.dialogs.told.size(), 1);
    EXPECT_TRUE(folder.dialogs.told[0].startsWith(QStringLiteral("PDF を保存できませんでした。\n")))
        << folder.dialogs.told[0].toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

// A name typed by mistake in either dialog never turns the diary or the
// settings file into a report.
TEST_F(PrintMenu, TheDiaryAndTheSettingsAreNeverReplacedByAReport)
{
    folder.Write(QStringLiteral("Sanvelo.ini"), "[Work]\r\nLong=0\r\n");
    auto w = OpenShown();
    const auto c = ui(*w);
    const QByteArray diary = folder.Read(QStringLiteral("Datafile.txt"));
    const QByteArray settings = folder.Read(QStringLiteral("Sanvelo.ini"));

    const struct {
        const char* name;
        bool printer;
    } cases[] = {
        {"Datafile.txt", false}, {"Sanvelo.ini", false}, {"Datafile.txt", true}, {"Sanvelo.ini", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.name) + (k.printer ? " through the print dialog" : " through the save dialog"));
        folder.dialogs.told.clear();
        folder.dialogs.asked.clear();
        // Named through a detour, as a dialog may give it.
        const QString path = folder.AppDir() + QStringLiteral("./") + QString::fromLatin1(k.name);
        if (k.printer) {
            folder.dialogs.printerSteps.push_back(PrintToFile(path));
            c.mnuPrintOut->trigger();
        } else {
            folder.dialogs.saveNames.push_back(path);
            c.mnuSavePdf->trigger();
        }
        ASSERT_EQ(folder.dialogs.told.size(), 1);
        EXPECT_TRUE(folder.dialogs.told[0].startsWith(QString::fromLatin1(k.name) + QStringLiteral(" は Sanvelo の")))
            << folder.dialogs.told[0].toStdString();
        EXPECT_TRUE(folder.dialogs.asked.isEmpty());
        EXPECT_EQ(folder.Read(QStringLiteral("Datafile.txt")), diary);
        EXPECT_EQ(folder.Read(QStringLiteral("Sanvelo.ini")), settings);
    }
}

TEST_F(PrintMenu, ThePeriodAndTheWindowsGraphOptionsReachThePages)
{
    // The start day stored for the long-term graph; printing its period
    // leaves the settings as they are.
    modInit::WriteIni("Work", "StartDay", "26/11/01", folder.Path(QStringLiteral("Sanvelo.ini")));
    const struct {
        std::size_t period;
        int mode;
        bool pulse;
        const char* head;
        const char* longGraph;
    } cases[] = {
        {0, 0, true, "期間2026/11/16（月）〜2026/12/13（日）（28日間）", "長期グラフ2026/11/16〜2026/12/13（全データ）"},
        {1, 2, false, "期間2026/09/21（月）〜2026/12/13（日）（84日間）", "長期グラフ2026/09/21〜2026/12/13（早朝抽出）"},
        // The long-term graph's period: the stored start day to the last reading.
        {2, 1, true, "期間2026/11/01（日）〜2026/12/12（土）（42日間）", "長期グラフ2026/11/01〜2026/12/12（合成）"},
    };
    for (const auto& c : cases) {
        auto w = OpenShown();
        const auto controls = ui(*w);
        controls.Opt[static_cast<std::size_t>(c.mode)]->setChecked(true);
        controls.chkPalse->setChecked(c.pulse);
        controls.mnuPeriod[c.period]->trigger();
        const QByteArray settings = folder.Read(QStringLiteral("Sanvelo.ini"));

        const QString out = Home(QStringLiteral("period%1.pdf").arg(c.period));
        folder.dialogs.printerSteps.push_back(PrintToFile(out));
        controls.mnuPrintOut->trigger();
        const QString text = test::PdfTextSqueezed(out);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.head))) << c.head << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.longGraph))) << c.longGraph;
        EXPECT_EQ(text.contains(QStringLiteral("緑の点線：脈拍")), c.pulse) << c.period;
        EXPECT_EQ(folder.Read(QStringLiteral("Sanvelo.ini")), settings);
        EXPECT_EQ(modInit::ReadIni("Work", "StartDay", folder.Path(QStringLiteral("Sanvelo.ini"))), "26/11/01");
    }
}

// A period of more than a year (a long-term graph started years back) asks
// first: its row a day runs to many pages.
TEST_F(PrintMenu, APeriodOfMoreThanAYearAsksBeforeItIsMade)
{
    modInit::WriteIni("Work", "StartDay", "23/12/01", folder.Path(QStringLiteral("Sanvelo.ini")));
    auto w = OpenShown();
    const auto controls = ui(*w);
    controls.mnuPeriod[2]->trigger();

    // No: neither dialog opens, nothing is made.
    folder.dialogs.answers.push_back(false);
    controls.mnuPrintOut->trigger();
    folder.dialogs.answers.push_back(false);
    controls.mnuSavePdf->trigger();
    ASSERT_EQ(folder.dialogs.asked.size(), 2);
    EXPECT_TRUE(folder.dialogs.asked[0].startsWith(QStringLiteral("レポートの期間は 1108 日間あり")))
        << folder.dialogs.asked[0].toStdString();
    EXPECT_EQ(folder.dialogs.printDialogs, 0);
    EXPECT_TRUE(folder.dialogs.proposedPaths.isEmpty());

    // Yes: the report of the whole period.
    const QString out = Home(QStringLiteral("long.pdf"));
    folder.dialogs.answers.push_back(true);
    folder.dialogs.printerSteps.push_back(PrintToFile(out));
    controls.mnuPrintOut->trigger();
    EXPECT_TRUE(test::PdfTextSqueezed(out).contains(QStringLiteral("期間2023/12/01（金）〜2026/12/12（土）（1108日間）")));

    // The periods of four and twelve weeks never ask.
    controls.mnuPeriod[1]->trigger();
    folder.dialogs.printerSteps.push_back(PrintToFile(Home(QStringLiteral("twelve.pdf"))));
    controls.mnuPrintOut->trigger();
    EXPECT_EQ(folder.dialogs.asked.size(), 3);
}

} // namespace
} // namespace sanvelo
