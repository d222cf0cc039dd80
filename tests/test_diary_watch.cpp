// The diary changed by other programs: the file watch that notices every way a
// file changes, and the window that redraws from it, once, and leaves what is
// typed alone. Real files in a temporary folder; the tests wait for the
// watch's signal, never for a time.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include <cstdio>

#include "platform/canvas_widget.h"
#include "platform/file_watch.h"
#include "support/files.h"
#include "support/program_folder.h"
#include "support/redraw_mark.h"
#include "support/window_controls.h"

using namespace sanvelo;
using sanvelo::test::Mark;
using sanvelo::test::Marked;
using sanvelo::test::ProgramFolder;
using sanvelo::test::ui;

namespace {

// Waits at most this long for a signal that must come; a test that gets it
// goes on at once.
constexpr int kPatience = 10000;

void append(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// As editors and sync clients save: a new file beside the old one, renamed
// over it.
void replaceByRename(const QString& path, const QByteArray& bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    ASSERT_NO_FATAL_FAILURE(sanvelo::test::WriteBytes(temporary, bytes.toStdString()));
    ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
}

QByteArray line(const char* when, int high, int low, int pulse)
{
    return QByteArray(when) + QStringLiteral("\t %1\t  %2\t  %3\t\r\n").arg(high).arg(low).arg(pulse).toLatin1();
}

FileWatch* diaryWatchOf(const frmMain& w) { return w.findChild<FileWatch*>(QStringLiteral("diaryWatch")); }

void showAndWait(frmMain& w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QApplication::processEvents();
}

} // namespace

// Each change is made while the event loop stands still, as a burst, and ends
// in exactly one signal: the count after each wait is the number of changes
// so far.
TEST(FileWatch, EveryWayAFileChangesEndsInOneSignal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Datafile.txt"));
    FileWatch watch(path);
    QSignalSpy spy(&watch, &FileWatch::changed);
    // The file the editor in a step below still holds open after its rename.
    std::unique_ptr<QFile> heldOpen;

    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"created", [&] { sanvelo::test::WriteBytes(path, "a\r\n"); }},
        {"appended to", [&] { append(path, "b\r\n"); }},
        {"written in many pieces", [&] {
             for (int i = 0; i < 20; ++i)
                 append(path, "c\r\n");
         }},
        {"replaced by a rename", [&] { replaceByRename(path, "d\r\n"); }},
        {"appended to after the rename", [&] { append(path, "e\r\n"); }},
        {"replaced while the old file is still open", [&] {
             heldOpen = std::make_unique<QFile>(path);
             ASSERT_TRUE(heldOpen->open(QIODevice::ReadOnly));
             replaceByRename(path, "f\r\n");
         }},
        {"appended to while the old one is still open", [&] { append(path, "g\r\n"); }},
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(path)); }},
        {"created again", [&] { sanvelo::test::WriteBytes(path, "h\r\n"); }},
        {"appended to after that", [&] { append(path, "i\r\n"); }},
    };
    int count = 0;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        ASSERT_NO_FATAL_FAILURE(c.make());
        ASSERT_TRUE(spy.wait(kPatience));
        EXPECT_EQ(spy.count(), ++count);
    }
}

// What the system's notices do not tell: the folder moved away and another put
// in its place, the target of a link deleted and made again. The watch still
// finds each change and goes on following the file at the path.
TEST(FileWatch, AReplacedFolderAndALinksNewTargetAreStillFollowed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Sanvelo")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Synced")));
    const QString folder = dir.filePath(QStringLiteral("Sanvelo"));
    const QString path = folder + QStringLiteral("/Datafile.txt");
    sanvelo::test::WriteBytes(path, "a\r\n");
    FileWatch watch(path);
    QSignalSpy spy(&watch, &FileWatch::changed);
    const QString target = dir.filePath(QStringLiteral("Synced/Datafile.txt"));

    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"the folder replaced by another holding a diary", [&] {
             ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("Sanvelo"), QStringLiteral("Sanvelo.old")));
             ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Sanvelo")));
             sanvelo::test::WriteBytes(path, "b\r\n");
         }},
        {"appended to in the new folder", [&] { append(path, "c\r\n"); }},
        {"replaced by a link to a diary elsewhere", [&] {
             sanvelo::test::WriteBytes(target, "d\r\n");
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::link(target, path));
         }},
        {"the link's target deleted", [&] { ASSERT_TRUE(QFile::remove(target)); }},
        {"the link's target made again", [&] { sanvelo::test::WriteBytes(target, "e\r\n"); }},
        {"the link's target appended to", [&] { append(target, "f\r\n"); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        const int before = static_cast<int>(spy.count());
        ASSERT_NO_FATAL_FAILURE(c.make());
        EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() > before; }, kPatience));
    }
}

class FollowTheDiary : public ::testing::Test {
protected:
    void open()
    {
        window = folder.Open();
        ASSERT_NO_FATAL_FAILURE(showAndWait(*window));
        ASSERT_NE(diaryWatchOf(*window), nullptr);
        watched = std::make_unique<QSignalSpy>(diaryWatchOf(*window), &FileWatch::changed);
    }
    QString diary() const { return folder.Path(QStringLiteral("Datafile.txt")); }
    void markBoth()
    {
        Mark(ui(*window).picLongGraph);
        Mark(ui(*window).picShortGraph);
    }
    bool bothRedrawn() const { return !Marked(ui(*window).picLongGraph) && !Marked(ui(*window).picShortGraph); }

    ProgramFolder folder;
    std::unique_ptr<frmMain> window;
    // The window's own watch: once it has signalled, the window has looked.
    std::unique_ptr<QSignalSpy> watched;
};

// Whatever another program does to the diary, both graphs and the readouts
// show the new state, and what is typed in the fields stays as it was.
TEST_F(FollowTheDiary, ChangesByOtherProgramsRedrawBothGraphsAndTheReadouts)
{
    folder.Write(QStringLiteral("Datafile.txt"), line("26/12/12 07:00", 130, 85, 60));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(ui(*window).lblSys->text(), QStringLiteral("前回 12/12 07:00 130-85 60"));
    QLineEdit* high = ui(*window).txtAfter[frmMain::kHighField];
    QTest::keyClicks(high, QStringLiteral("14"));
    ASSERT_TRUE(window->Dirty());

    std::unique_ptr<QFile> heldOpen;
    const struct {
        const char* change;
        std::function<void()> make;
        const char* last; // the last-reading label afterwards
    } changes[] = {
        {"a line appended", [&] { append(diary(), line("26/12/12 20:00", 128, 80, 66)); },
         "前回 12/12 20:00 128-80 66"},
        {"replaced by a rename",
         [&] { replaceByRename(diary(), line("26/12/12 07:00", 130, 85, 60) + line("26/12/13 06:10", 141, 90, 70)); },
         "前回 12/13 06:10 141-90 70"},
        {"a line appended after the rename", [&] { append(diary(), line("26/12/13 08:00", 135, 88, 65)); },
         "前回 12/13 08:00 135-88 65"},
        {"replaced by an editor that keeps the old file open", [&] {
             heldOpen = std::make_unique<QFile>(diary());
             ASSERT_TRUE(heldOpen->open(QIODevice::ReadOnly));
             replaceByRename(diary(), line("26/12/13 06:10", 141, 90, 70));
         },
         "前回 12/13 06:10 141-90 70"},
        {"and then appended to", [&] { append(diary(), line("26/12/13 09:00", 126, 79, 63)); },
         "前回 12/13 09:00 126-79 63"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        markBoth();
        ASSERT_NO_FATAL_FAILURE(c.make());
        ASSERT_TRUE(QTest::qWaitFor([&] { return bothRedrawn(); }, kPatience));
        EXPECT_EQ(ui(*window).lblSys->text(), QString::fromUtf8(c.last));
        EXPECT_EQ(high->text(), QStringLiteral("14"));
        EXPECT_EQ(high->cursorPosition(), 2);
        EXPECT_EQ(QApplication::focusWidget(), high);
        EXPECT_TRUE(window->Dirty());
    }
}

// A first start before the diary exists (a sync client still bringing it):
// the diary is drawn when it arrives, and followed from then on.
TEST_F(FollowTheDiary, ADiaryThatAppearsLaterIsDrawnAndFollowed)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(ui(*window).lblSys->text().isEmpty());
    ASSERT_EQ(ui(*window).mnuStartSub.size(), 1u);

    // Brought by a sync client with readings from September on: the start-day
    // menu offers those months too, and the span menu stays as it was.
    markBoth();
    folder.Write(QStringLiteral("Datafile.txt"),
                 line("26/09/20 07:00", 140, 90, 70) + line("26/12/13 07:00", 132, 86, 61));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bothRedrawn(); }, kPatience));
    EXPECT_EQ(ui(*window).lblSys->text(), QStringLiteral("前回 12/13 07:00 132-86 61"));
    QStringList months;
    for (QAction* item : ui(*window).mnuStartSub)
        months << item->text();
    EXPECT_EQ(months, (QStringList{"26/12/01", "26/11/01", "26/10/01", "26/09/01"}));
    EXPECT_EQ(ui(*window).mnuShortSub.size(), 7u);

    markBoth();
    append(diary(), line("26/12/13 08:00", 127, 81, 64));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bothRedrawn(); }, kPatience));
    EXPECT_EQ(ui(*window).lblSys->text(), QStringLiteral("前回 12/13 08:00 127-81 64"));
}

// The program's own writes are seen by the watch too, and draw nothing more:
// a saved reading is drawn once, by the save; a stored option redraws the
// graph it concerns, not the other one.
TEST_F(FollowTheDiary, TheProgramsOwnWritesAreNotDrawnAgain)
{
    folder.Write(QStringLiteral("Datafile.txt"), line("26/12/12 07:00", 130, 85, 60));
    ASSERT_NO_FATAL_FAILURE(open());

    const int before = watched->count();
    markBoth();
    QLineEdit* pulse = ui(*window).txtAfter[frmMain::kPulseField];
    ui(*window).txtAfter[frmMain::kHighField]->setText(QStringLiteral("120"));
    ui(*window).txtAfter[frmMain::kLowField]->setText(QStringLiteral("80"));
    pulse->setText(QStringLiteral("65"));
    pulse->setFocus();
    QTest::keyClick(pulse, Qt::Key_Return);
    // Drawn by the save itself.
    ASSERT_TRUE(bothRedrawn());
    EXPECT_EQ(ui(*window).lblSys->text(), QStringLiteral("前回 12/13 09:30 120-80 65"));

    markBoth();
    ASSERT_TRUE(watched->wait(kPatience));
    EXPECT_EQ(watched->count(), before + 1);
    EXPECT_TRUE(Marked(ui(*window).picLongGraph));
    EXPECT_TRUE(Marked(ui(*window).picShortGraph));

    // The pulse box stores its state in the settings file beside the diary.
    QTest::mouseClick(ui(*window).chkPalse, Qt::LeftButton);
    ASSERT_EQ(folder.Read(QStringLiteral("Sanvelo.ini")).contains("Palse=0"), true);
    ASSERT_TRUE(watched->wait(kPatience));
    EXPECT_TRUE(Marked(ui(*window).picLongGraph));
}
