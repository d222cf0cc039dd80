// The window's saves beside other programs: another copy holding the lock,
// a program that drops readings saved here, and the editor opened by 編集
// saving the buffer it read before a reading was typed.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>

#include "app/frm_main.h"
#include "platform/file_safety.h"
#include "support/program_folder.h"
#include "support/window_controls.h"

using namespace sanvelo;
using namespace sanvelo::test;

namespace {

const QByteArray kDiary = "26/12/12 07:00\t 140\t  90\t  70\t\r\n"
                          "26/12/13 07:00\t 140\t  90\t  70\t\r\n";
const QByteArray kTyped = "26/12/13 09:30\t 128\t  84\t  72\t";

void typeReading(frmMain& w)
{
    auto c = ui(w);
    c.txtAfter[frmMain::kHighField]->setText("128");
    c.txtAfter[frmMain::kLowField]->setText("84");
    c.txtAfter[frmMain::kPulseField]->setText("72");
}

void pressEnter(frmMain& w) { QTest::keyClick(ui(w).txtAfter[frmMain::kPulseField], Qt::Key_Return); }

// ---------------------------------------------------------------------------
// Another copy holds the lock

class HeldLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.Write("Datafile.txt", kDiary);
        w = folder.Open();
        typeReading(*w);
        // As another copy in its save: the lock of the folder, through a
        // descriptor of its own.
        lockFd = ::open(QFile::encodeName(folder.AppDir()).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(lockFd, 0);
        ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
        ASSERT_FALSE(FolderLock(folder.Path("Datafile.txt"), std::chrono::milliseconds(0)).Held());
    }
    void TearDown() override
    {
        if (lockFd >= 0)
            ::close(lockFd);
    }
    void release()
    {
        ::close(lockFd);
        lockFd = -1;
    }

    ProgramFolder folder;
    std::unique_ptr<frmMain> w;
    int lockFd = -1;
};

// While the save waits the window answers: the fields are read-only, 編集
// and Enter do nothing, the status strip says so; when the lock comes free
// the save goes through.
TEST_F(HeldLock, TheSaveWaitsOffTheEventLoopAndGoesThroughWhenTheLockIsFree)
{
    bool sawWaiting = false;
    QTimer::singleShot(300, w.get(), [&] {
        auto c = ui(*w);
        sawWaiting = true;
        EXPECT_EQ(c.lblstatus->text(), QStringLiteral("保存を待っています（Esc でやめます）"));
        for (QLineEdit* field : c.txtAfter)
            EXPECT_TRUE(field->isReadOnly());
        EXPECT_FALSE(c.mnuEdit->isEnabled());
        pressEnter(*w); // no second save
        EXPECT_EQ(folder.Read("Datafile.txt"), kDiary);
        release();
    });
    pressEnter(*w);
    EXPECT_TRUE(sawWaiting);
    EXPECT_EQ(folder.Read("Datafile.txt"), kDiary + kTyped + "\r\n");
    auto c = ui(*w);
    EXPECT_EQ(c.lblstatus->text(), QStringLiteral("OK"));
    EXPECT_TRUE(c.txtAfter[frmMain::kPulseField]->text().isEmpty());
    EXPECT_FALSE(c.txtAfter[frmMain::kPulseField]->isReadOnly());
    EXPECT_TRUE(c.mnuEdit->isEnabled());
    EXPECT_TRUE(folder.dialogs.told.isEmpty());
}

TEST_F(HeldLock, EscGivesUpTheSaveAndKeepsWhatWasTyped)
{
    QTimer::singleShot(300, w.get(), [&] { QTest::keyClick(ui(*w).txtAfter[frmMain::kPulseField], Qt::Key_Escape); });
    pressEnter(*w);
    auto c = ui(*w);
    EXPECT_EQ(folder.Read("Datafile.txt"), kDiary);
    EXPECT_EQ(c.txtAfter[frmMain::kPulseField]->text(), QStringLiteral("72"));
    EXPECT_FALSE(c.txtAfter[frmMain::kPulseField]->isReadOnly());
    EXPECT_TRUE(w->Dirty());
    EXPECT_TRUE(folder.dialogs.told.isEmpty());
}

// Closing asks, いいえ being the default; No keeps the window and the wait.
TEST_F(HeldLock, ClosingWhileTheSaveWaitsAsks)
{
    folder.dialogs.answers = {false, true, true};
    QTimer::singleShot(300, w.get(), [&] {
        EXPECT_FALSE(w->close());
        EXPECT_EQ(folder.dialogs.asked.value(0), QStringLiteral("保存を待っています。保存をやめて終了しますか？"));
        // Yes: the save is given up and the window closes; the settings
        // wait for the lock and are written when the other copy lets go.
        QTimer::singleShot(500, w.get(), [&] {
            EXPECT_EQ(ui(*w).lblstatus->text(), QStringLiteral("設定の保存を待っています"));
            EXPECT_FALSE(folder.Read("Sanvelo.ini").contains("Main="));
            release();
        });
        w->close();
    });
    pressEnter(*w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return folder.dialogs.asked.size() == 3; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return folder.Read("Sanvelo.ini").contains("Main="); }, 5000));
    EXPECT_TRUE(folder.Read("Sanvelo.ini").contains("[Windows]"));
    EXPECT_EQ(lockFd, -1);
    EXPECT_EQ(folder.Read("Datafile.txt"), kDiary);
    EXPECT_EQ(folder.dialogs.asked.size(), 3) << folder.dialogs.asked.join('|').toStdString();
}

// Options chosen while another copy holds the lock: the window goes on turning
// (the timer that lets go of the lock fires while it is held, which a write
// waiting on the window's thread would keep from happening until it had given
// up), the settings read back what was chosen, and the last value of each key
// is on disk once the lock is free.
TEST_F(HeldLock, OptionsChosenWhileTheLockIsHeldAreWrittenWhenItIsFree)
{
    auto c = ui(*w);
    ASSERT_TRUE(c.chkPalse->isChecked());
    bool releasedWhileHeld = false;
    QTimer::singleShot(300, w.get(), [&] {
        releasedWhileHeld = !FolderLock(folder.Path("Sanvelo.ini"), std::chrono::milliseconds(0)).Held();
        EXPECT_FALSE(folder.Read("Sanvelo.ini").contains("Long=2")) << "written through the held lock";
        release();
    });
    c.Opt[1]->click();
    c.chkPalse->click();
    c.Opt[2]->click();
    // The clicks returned with the lock still held and nothing written.
    EXPECT_EQ(lockFd >= 0, true);
    EXPECT_TRUE(folder.Read("Sanvelo.ini").contains("Long=0")) << "as start-up stored it";
    EXPECT_FALSE(folder.Read("Sanvelo.ini").contains("Palse=0"));
    EXPECT_EQ(w->Settings().ReadWork("Long"), "2");
    EXPECT_EQ(w->Settings().ReadWork("Palse"), "0");

    ASSERT_TRUE(QTest::qWaitFor([&] { return lockFd < 0; }, 5000));
    EXPECT_TRUE(releasedWhileHeld);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Settings().WritesDone(); }, 5000));
    const QByteArray ini = folder.Read("Sanvelo.ini");
    EXPECT_TRUE(ini.contains("Long=2")) << ini.toStdString();
    EXPECT_FALSE(ini.contains("Long=1")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Palse=0")) << ini.toStdString();
    EXPECT_EQ(w->Settings().ReadWork("Long"), "2");
}

// A close while such a write still waits writes it before the window goes.
TEST_F(HeldLock, AWriteStillWaitingAtCloseIsWrittenBeforeTheWindowGoes)
{
    folder.dialogs.answers = {true};
    auto c = ui(*w);
    c.Opt[1]->click();
    ASSERT_FALSE(w->Settings().WritesDone());
    QTimer::singleShot(300, w.get(), [&] {
        EXPECT_EQ(ui(*w).lblstatus->text(), QStringLiteral("設定の保存を待っています"));
        release();
    });
    EXPECT_TRUE(w->close());
    EXPECT_EQ(lockFd, -1);
    const QByteArray ini = folder.Read("Sanvelo.ini");
    EXPECT_TRUE(ini.contains("Long=1")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Main=")) << ini.toStdString();
}

// ---------------------------------------------------------------------------
// Readings another program drops

TEST(OfferBack, ReadingsSavedHereThatAnotherProgramDropsAreOfferedBackOnce)
{
    ProgramFolder folder;
    folder.Write("Datafile.txt", kDiary);
    auto w = folder.Open();
    typeReading(*w);
    pressEnter(*w);
    ASSERT_TRUE(folder.Read("Datafile.txt").contains(kTyped));

    // A sync client brings the copy of another machine, without the reading.
    const QByteArray other = kDiary + "26/12/13 08:00\t 150\t  95\t  71\tother machine\r\n";
    folder.Write("Datafile.sync", other);
    ASSERT_EQ(::rename(QFile::encodeName(folder.Path("Datafile.sync")).constData(),
                       QFile::encodeName(folder.Path("Datafile.txt")).constData()),
              0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !folder.dialogs.asked.isEmpty(); }, 5000));
    ASSERT_EQ(folder.dialogs.asked.size(), 1);
    EXPECT_TRUE(folder.dialogs.asked[0].contains("26/12/13 09:30  128   84   72"))
        << folder.dialogs.asked[0].toStdString();
    // はい: the reading is back, and what the other program brought stays.
    const QByteArray after = folder.Read("Datafile.txt");
    EXPECT_TRUE(after.contains(kTyped + "\r\n")) << after.toStdString();
    EXPECT_TRUE(after.contains("other machine")) << after.toStdString();

    // Dropped again and declined: not asked a second time for it.
    folder.dialogs.answers = {false};
    folder.Write("Datafile.txt", kDiary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return folder.dialogs.asked.size() == 2; }, 5000));
    folder.Write("Datafile.txt", kDiary + "26/12/13 10:00\t 150\t  95\t  71\t\r\n");
    QTest::qWait(1500);
    EXPECT_EQ(folder.dialogs.asked.size(), 2);
    EXPECT_FALSE(folder.Read("Datafile.txt").contains(kTyped));
}

// ---------------------------------------------------------------------------
// The editor opened by 編集

constexpr char kDesktopVar[] = "SANVELO_TEST_DESKTOP";

// The desktop's program for text files: it reads the diary into its buffer,
// adds a line there, and saves the buffer when it exits a second later, as an
// editor left open does.
void runInChildWithStaleEditor()
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const char* sub : {"data/applications", "config", "configdirs", "system"})
        QDir(root.path()).mkpath(sub);
    QFile::link("/usr/share/mime", root.filePath("system/mime"));
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(root.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const QString buffer = root.filePath("buffer");
    write("editor.sh", QStringLiteral("cat \"$1\" > '%1'\n"
                                      "printf '26/12/13 08:00\\t 150\\t  95\\t  71\\tedited\\r\\n' >> '%1'\n"
                                      "sleep 1\n"
                                      "cat '%1' > \"$1\"\n")
                           .arg(buffer)
                           .toUtf8());
    write("data/applications/sanvelo-test-editor.desktop",
          QStringLiteral("[Desktop Entry]\nType=Application\nName=Stale editor\nExec=/bin/sh %1 %f\n"
                         "MimeType=text/plain;\nNoDisplay=true\n")
              .arg(root.filePath("editor.sh"))
              .toUtf8());
    write("config/mimeapps.list", "[Default Applications]\ntext/plain=sanvelo-test-editor.desktop\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", root.filePath("data"));
    env.insert("XDG_DATA_DIRS", root.filePath("system"));
    env.insert("XDG_CONFIG_HOME", root.filePath("config"));
    env.insert("XDG_CONFIG_DIRS", root.filePath("configdirs"));
    env.insert("GIO_USE_VFS", "local");
    env.remove("XDG_CURRENT_DESKTOP");
    env.remove("GTEST_OUTPUT");
    env.insert(kDesktopVar, root.path());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(EditorOpen, EnterWaitsForTheEditorAndTheReadingIsSavedOnTopOfItsChanges)
{
    if (!qEnvironmentVariableIsSet(kDesktopVar)) {
        runInChildWithStaleEditor();
        return;
    }
    ProgramFolder folder;
    folder.Write("Datafile.txt", kDiary);
    auto w = folder.Open();
    typeReading(*w);

    bool pressedWhileOpen = false;
    QTimer::singleShot(500, w.get(), [&] {
        pressEnter(*w);
        pressedWhileOpen = true;
        auto c = ui(*w);
        // Nothing written while the editor holds the diary; the values stay.
        EXPECT_EQ(folder.Read("Datafile.txt"), kDiary);
        EXPECT_EQ(c.lblstatus->text(), QStringLiteral("編集中：エディターを閉じると保存します"));
        EXPECT_EQ(c.txtAfter[frmMain::kPulseField]->text(), QStringLiteral("72"));
    });
    ui(*w).mnuEdit->trigger();
    ASSERT_TRUE(pressedWhileOpen);

    // The editor's buffer was saved first; the reading went in after it.
    const QByteArray after = folder.Read("Datafile.txt");
    EXPECT_EQ(after, kDiary + "26/12/13 08:00\t 150\t  95\t  71\tedited\r\n" + kTyped + "\r\n");
    EXPECT_EQ(ui(*w).lblstatus->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ui(*w).txtAfter[frmMain::kPulseField]->text().isEmpty());
    EXPECT_TRUE(folder.dialogs.asked.isEmpty()) << folder.dialogs.asked.join('|').toStdString();
}

} // namespace
