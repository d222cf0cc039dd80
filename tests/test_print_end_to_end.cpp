// The real program under Xvfb saving the report as a PDF with the keyboard
// alone: Ctrl+Shift+P, Enter on the proposed name in the documents folder; a
// name typed over it; and Enter again on the proposed name, now taken, with
// Enter on the question that follows.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/pdf_text.h"
#include "support/x_display.h"

namespace sanvelo {
namespace {

using test::Xdotool;

// Waits until the file exists and holds a whole PDF (the program renames the
// finished file into place); false after timeoutMs.
bool WaitForPdf(const QString& path, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            if (bytes.startsWith("%PDF") && bytes.trimmed().endsWith("%%EOF"))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A reading line of the diary, the day counted back from today.
QByteArray Line(int daysAgo, const char* time, int high, int low)
{
    const QDate day = QDate::currentDate().addDays(-daysAgo);
    return day.toString(QStringLiteral("yy/MM/dd ")).toLatin1() + time + "\t " + QByteArray::number(high) + "\t  " +
           QByteArray::number(low) + "\t  70\t\r\n";
}

TEST(PrintEndToEnd, TheKeyboardAloneSavesTheReportAsAPdf)
{
    const QString binary = qEnvironmentVariable("SANVELO_BINARY", QStringLiteral(SANVELO_PROGRAM));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed; the end-to-end test needs it";
    QString why;
    if (!test::PopplerTools(&why))
        GTEST_SKIP() << why.toStdString();
    test::VirtualDisplay display;
    if (!display.Start(&why))
        GTEST_SKIP() << "no virtual display: " << why.toStdString();

    // A home of its own whose documents folder has the Japanese desktop's name,
    // and a program folder with a diary of the last days.
    QTemporaryDir home;
    QTemporaryDir folder;
    ASSERT_TRUE(home.isValid() && folder.isValid());
    const QString documents = home.filePath(QStringLiteral("ドキュメント"));
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".config"))));
    {
        QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n");
    }
    const QString program = folder.filePath(QStringLiteral("sanvelo"));
    ASSERT_TRUE(QFile::copy(binary, program));
    {
        QFile diary(folder.filePath(QStringLiteral("Datafile.txt")));
        ASSERT_TRUE(diary.open(QIODevice::WriteOnly));
        for (int d = 20; d >= 1; --d)
            diary.write(Line(d, "06:45", 138, 88) + Line(d, "21:30", 126, 80));
    }

    test::BackgroundProcess app;
    QProcessEnvironment env = test::DesktopEnvironment(display.Display());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    app.setProcessEnvironment(env);
    app.setProgram(program);
    app.setWorkingDirectory(QDir::tempPath());
    app.start();
    ASSERT_TRUE(app.waitForStarted(5000));

    const QString window = test::WaitForWindow(display.Display(), QStringLiteral("Sanvelo"), 30000);
    ASSERT_FALSE(window.isEmpty()) << "the window did not appear: " << app.readAllStandardError().toStdString();
    const QString d = display.Display();
    auto key = [&](const char* keys) { Xdotool(d, {QStringLiteral("key"), QString::fromLatin1(keys)}); };
    // Opens the save dialog from the main window and waits for it.
    auto openSaveDialog = [&] {
        Xdotool(d, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        key("ctrl+shift+p");
        const QString dialog = test::WaitForWindow(d, QStringLiteral("PDF"), 15000);
        if (!dialog.isEmpty()) {
            Xdotool(d, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return !dialog.isEmpty();
    };

    // Enter takes the proposed name in the documents folder.
    const QString proposed = QDir(documents).filePath(
        QStringLiteral("血圧記録_%1.pdf").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    ASSERT_TRUE(openSaveDialog()) << "no save dialog";
    key("Return");
    ASSERT_TRUE(WaitForPdf(proposed, 20000)) << "no report at " << proposed.toStdString();
    const QString text = test::PdfTextSqueezed(proposed);
    EXPECT_TRUE(text.startsWith(QStringLiteral("家庭血圧の記録"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("作成日") + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))));
    // The last whole week of mornings at 138/88: marked.
    const QStringList means = test::PdfLinesStartingWith(test::PdfPages(proposed), QStringLiteral("週平均"));
    EXPECT_TRUE(means.value(means.size() - 2).startsWith(QStringLiteral("週平均 ▲138.0/88.0（7日） 126.0/80.0（7日）")))
        << means.join(QLatin1Char('\n')).toStdString();

    // A name typed over the proposed one gets the ending ".pdf".
    ASSERT_TRUE(openSaveDialog()) << "no save dialog the second time";
    key("ctrl+a");
    Xdotool(d, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                QStringLiteral("for-the-doctor")});
    key("Return");
    EXPECT_TRUE(WaitForPdf(QDir(documents).filePath(QStringLiteral("for-the-doctor.pdf")), 20000));

    // The proposed name again, now taken: the question, answered with Enter
    // (Yes), and the file replaced.
    {
        QFile old(proposed);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("an older report");
    }
    ASSERT_TRUE(openSaveDialog()) << "no save dialog the third time";
    key("Return");
    const QString question = test::WaitForWindow(d, QStringLiteral("^Sanvelo$"), 15000);
    ASSERT_FALSE(question.isEmpty()) << "no question about the file that is there";
    Xdotool(d, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), question});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    key("Return");
    EXPECT_TRUE(WaitForPdf(proposed, 20000)) << "the older file was not replaced";

    // Alt+X still ends the program.
    Xdotool(d, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    key("alt+x");
    ASSERT_TRUE(app.waitForFinished(15000)) << "Alt+X did not end the program";
    EXPECT_EQ(app.exitCode(), 0);
    // The program folder holds nothing new but the settings.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name).join(QLatin1Char(' ')).toStdString(),
              "Datafile.txt Sanvelo.ini sanvelo");
}

} // namespace
} // namespace sanvelo
