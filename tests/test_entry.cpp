// Typing a reading with the keyboard alone, the minute spinner, and what a
// save leaves behind, on the offscreen platform.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "readings/diary_snapshot.h"
#include "support/program_folder.h"
#include "support/window_controls.h"

using namespace sanvelo;
using sanvelo::test::ProgramFolder;
using sanvelo::test::ui;

namespace {

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = folder.Open();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QApplication::processEvents();
    }

    QLineEdit* field(int i) const { return ui(*window).txtAfter[static_cast<std::size_t>(i)]; }
    QWidget* focused() const { return QApplication::focusWidget(); }
    // Keys go to whatever has the focus, as they would from the keyboard; the
    // queued Tab of "move on" is handled before the next key.
    void type(const QString& text)
    {
        for (QChar c : text) {
            QWidget* target = focused();
            if (c == QLatin1Char('\n'))
                QTest::keyClick(target, Qt::Key_Return);
            else
                QTest::keyClick(target, c.toLatin1());
            QApplication::processEvents();
        }
    }
    QByteArray dataFile() const { return folder.Read(QStringLiteral("Datafile.txt")); }

    ProgramFolder folder;
    std::unique_ptr<frmMain> window;
};

} // namespace

TEST_F(EntryTest, PlusAndEnterTypeAWholeReading)
{
    ASSERT_EQ(focused(), field(2));
    type(QStringLiteral("120+80+65\n"));

    EXPECT_EQ(dataFile(), QByteArray("26/12/13 09:30\t 120\t  80\t  65\t\r\n"));
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(field(i)->text().isEmpty()) << i;
    EXPECT_EQ(field(0)->text(), QStringLiteral("26/12/13"));
    EXPECT_EQ(field(1)->text(), QStringLiteral("09:30"));
    EXPECT_EQ(focused(), field(2));
    EXPECT_EQ(ui(*window).lblstatus->text(), QStringLiteral("OK"));
    EXPECT_FALSE(window->Dirty());
    EXPECT_TRUE(folder.dialogs.asked.isEmpty());
    // Both graphs and the readouts show the new reading.
    EXPECT_EQ(window->Snapshot().LongReadings.size(), 1u);
    EXPECT_EQ(ui(*window).lblSys->text(), QStringLiteral("前回 12/13 09:30 120-80 65"));

    // After a save, closing does not ask.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(folder.dialogs.asked.isEmpty());
}

// Keys typed at once after the start can reach the fields before the window
// is active, while the application has no focus widget at all.
TEST_F(EntryTest, KeysTypedBeforeTheWindowIsActiveStillMoveOn)
{
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_FALSE(window->isActiveWindow());
    ASSERT_EQ(window->focusWidget(), field(2));

    // The window hands its keys to its own focus widget.
    for (QChar c : QStringLiteral("120+80+65\n")) {
        QWidget* target = window->focusWidget();
        if (c == QLatin1Char('\n'))
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::keyClick(target, c.toLatin1());
        QApplication::processEvents();
    }
    EXPECT_EQ(dataFile(), QByteArray("26/12/13 09:30\t 120\t  80\t  65\t\r\n"));
    EXPECT_EQ(window->focusWidget(), field(2));
}

TEST_F(EntryTest, EnterAndDownMoveOnWithoutSaving)
{
    type(QStringLiteral("130\n"));
    EXPECT_EQ(focused(), field(3));
    EXPECT_EQ(field(2)->text(), QStringLiteral("130"));

    // Down moves on from every field, in the tab order, the time field to the
    // minute spinner; Up does nothing.
    const int order[] = {3, 4, 0, 1};
    for (std::size_t k = 0; k < std::size(order); ++k) {
        ASSERT_EQ(focused(), field(order[k]));
        QTest::keyClick(focused(), Qt::Key_Up);
        QApplication::processEvents();
        EXPECT_EQ(focused(), field(order[k]));
        QTest::keyClick(focused(), Qt::Key_Down);
        QApplication::processEvents();
        QWidget* next = k + 1 < std::size(order) ? static_cast<QWidget*>(field(order[k + 1])) : ui(*window).VScroll1;
        EXPECT_EQ(focused(), next);
    }
    // The spinner steps the time with the arrow keys while it has the focus:
    // Up one minute later, Down one earlier. Tab goes on to the pulse box.
    QTest::keyClick(focused(), Qt::Key_Up);
    EXPECT_EQ(field(1)->text(), QStringLiteral("09:31"));
    QTest::keyClick(focused(), Qt::Key_Down);
    QTest::keyClick(focused(), Qt::Key_Down);
    EXPECT_EQ(field(1)->text(), QStringLiteral("09:29"));
    EXPECT_EQ(ui(*window).VScroll1->value(), 0);
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), ui(*window).chkPalse);
    EXPECT_FALSE(folder.Exists(QStringLiteral("Datafile.txt")));
    EXPECT_TRUE(window->Dirty());

    // And after typing, closing asks.
    folder.dialogs.answers = {false};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(folder.dialogs.asked.size(), 1);
}

TEST_F(EntryTest, EmptyFieldsAskOnceEachAndNoStopsAtOnce)
{
    // Enter in the pulse field saves even with the other fields empty.
    field(4)->setFocus();
    QApplication::processEvents();
    folder.dialogs.answers = {true, false};
    type(QStringLiteral("70\n"));
    EXPECT_EQ(folder.dialogs.asked.size(), 2);
    EXPECT_EQ(folder.dialogs.asked[0], QStringLiteral("データが揃っていません。このまま続けますか？"));
    EXPECT_FALSE(folder.Exists(QStringLiteral("Datafile.txt")));
    EXPECT_EQ(field(4)->text(), QStringLiteral("70"));
    EXPECT_TRUE(window->Dirty());

    folder.dialogs.answers = {true, true};
    type(QStringLiteral("\n"));
    EXPECT_EQ(folder.dialogs.asked.size(), 4);
    EXPECT_EQ(dataFile(), QByteArray("26/12/13 09:30\t   0\t   0\t  70\t\r\n"));
}

TEST_F(EntryTest, TheMinuteSpinner)
{
    const struct {
        const char* before;
        int action; // a QAbstractSlider::SliderAction
        const char* after;
    } cases[] = {
        {"23:59", QAbstractSlider::SliderSingleStepSub, "00:00"},
        {"00:00", QAbstractSlider::SliderSingleStepAdd, "23:59"},
        {"7:5", QAbstractSlider::SliderSingleStepSub, "07:06"},
        {"12:00", QAbstractSlider::SliderPageStepSub, "12:01"},
        {"ab", QAbstractSlider::SliderSingleStepSub, "ab"},
        {"24:00", QAbstractSlider::SliderSingleStepAdd, "24:00"},
        {"7:05:00", QAbstractSlider::SliderSingleStepSub, "7:05:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        ui(*window).VScroll1->setValue(0);
        field(1)->setText(QString::fromLatin1(c.before));
        ui(*window).VScroll1->triggerAction(static_cast<QAbstractSlider::SliderAction>(c.action));
        EXPECT_EQ(field(1)->text(), QString::fromLatin1(c.after));
        EXPECT_EQ(field(0)->text(), QStringLiteral("26/12/13"));
    }

    // A step that could not read the time leaves the spinner out of rest; the
    // way back brings it to 0 and rewrites a time that reads by then.
    ui(*window).VScroll1->setValue(0);
    field(1)->setText(QStringLiteral("x"));
    ui(*window).VScroll1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(ui(*window).VScroll1->value(), -1);
    field(1)->setText(QStringLiteral("8:5"));
    ui(*window).VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(ui(*window).VScroll1->value(), 0);
    EXPECT_EQ(field(1)->text(), QStringLiteral("08:05"));
    EXPECT_TRUE(window->Dirty());
}

TEST_F(EntryTest, AFailedSaveLosesNothingTyped)
{
    // A folder where the data file cannot be written: a directory stands in
    // its place, which no user, root included, can replace by a file.
    ASSERT_TRUE(QDir(folder.AppDir()).mkdir(QStringLiteral("Datafile.txt")));
    type(QStringLiteral("141+92+77\n"));

    EXPECT_EQ(folder.dialogs.told, QStringList{QStringLiteral("Datafile.txt が書けません。")});
    EXPECT_EQ(field(2)->text(), QStringLiteral("141"));
    EXPECT_EQ(field(3)->text(), QStringLiteral("92"));
    EXPECT_EQ(field(4)->text(), QStringLiteral("77"));
    EXPECT_TRUE(ui(*window).lblstatus->text().isEmpty());
    EXPECT_TRUE(window->Dirty());
    EXPECT_TRUE(QFileInfo(folder.Path(QStringLiteral("Datafile.txt"))).isDir());
}

// A field holds one line without TABs whatever is pasted into it, and what the
// date and time fields hold goes into the diary as code page 932 text.
TEST_F(EntryTest, PastedTextKeepsTheDiaryWhole)
{
    const struct {
        const char* before;
        int cursor;
        const char* pasted;
        const char* after;
    } cases[] = {
        {"", 0, "02/01/14\r\n08:30\t 120", "02/01/14"},
        {"abc", 2, "x\ny", "abxc"},
        {"abc", 1, "x\ry\r\nz", "axbc"},
        {"abc", 3, "\r\n", "abc"},
        // A TAB would shift the fields of the saved line; it and the other
        // control characters are dropped, the text around them kept.
        {"", 0, "02/01/14\t08:30", "02/01/1408:30"},
        {"ab", 1, "\x01x\x1f\x7fy\x9f", "axyb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        field(0)->setText(QString::fromLatin1(c.before));
        field(0)->setCursorPosition(c.cursor);
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        field(0)->paste();
        EXPECT_EQ(field(0)->text(), QString::fromLatin1(c.after));
    }

    // An unreadable date kept as typed, in code page 932: the full-width
    // digits as ASCII, a character the code page lacks as "?", and those after
    // it as themselves ("年").
    field(0)->setText(QStringLiteral("１４\U0001F600年"));
    field(1)->setText(QStringLiteral("9:30"));
    field(4)->setFocus();
    folder.dialogs.answers = {true, true, true};
    type(QStringLiteral("70\n"));
    EXPECT_EQ(dataFile(), QByteArray("14?\x94\x4e" "09:30\t   0\t   0\t  70\t\r\n"));
}
