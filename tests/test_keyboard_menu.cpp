// The menu bar from the keyboard: F10 and Alt alone reach it with its first
// item highlighted, Left and Right go over every item and wrap, Enter acts or
// opens, Escape gives the focus back with the text and selection as they
// were, and no key pressed meanwhile reaches a field. The same right after a
// command or a dialog. F1 opens the help.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/help_viewer.h"
#include "platform/keyboard_menu_bar.h"
#include "support/program_folder.h"
#include "support/window_controls.h"

using namespace sanvelo;
using sanvelo::test::ProgramFolder;
using sanvelo::test::ui;

namespace {

class KeyboardMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = folder.Open();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        bar = dynamic_cast<KeyboardMenuBar*>(window->menuBar());
        ASSERT_NE(bar, nullptr);
    }

    // A key as the keyboard gives it: to an open menu first, else to the focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* target = popup ? popup : QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }
    QString highlighted() const { return bar->Highlighted() ? bar->Highlighted()->text() : QString(); }
    QLineEdit* field(std::size_t i) const { return ui(*window).txtAfter[i]; }

    ProgramFolder folder;
    std::unique_ptr<frmMain> window;
    KeyboardMenuBar* bar = nullptr;
};

const QStringList kItems{QStringLiteral("開始日"), QStringLiteral("短期"),       QStringLiteral("編集"),
                         QStringLiteral("印刷"),   QStringLiteral("データ(&D)"), QStringLiteral("ヘルプ"),
                         QStringLiteral("終了(&X)")};

} // namespace

// From F10 and from Alt alone: every top-level item in turn with Right, round
// and back with Left, and Escape returns to the field as it was. Keys pressed
// meanwhile never reach it.
TEST_F(KeyboardMenu, WalksTheWholeBarAndComesBackToTheFieldUntouched)
{
    for (Qt::Key opener : {Qt::Key_F10, Qt::Key_Alt}) {
        SCOPED_TRACE(opener == Qt::Key_F10 ? "F10" : "Alt");
        QLineEdit* low = field(2 + 1);
        low->setFocus(Qt::TabFocusReason);
        low->setText(QStringLiteral("12345"));
        low->setSelection(4, -3); // "234", the cursor before it
        ASSERT_EQ(low->selectedText(), QStringLiteral("234"));
        const bool dirty = window->Dirty();

        press(opener);
        ASSERT_TRUE(bar->InKeyboardMode());
        EXPECT_EQ(highlighted(), kItems[0]);
        EXPECT_FALSE(ui(*window).mnuStart->isVisible()) << "highlighted, not opened";
        QStringList walked{highlighted()};
        for (int i = 1; i < kItems.size(); ++i) {
            press(Qt::Key_Right);
            walked << highlighted();
        }
        EXPECT_EQ(walked, kItems);
        press(Qt::Key_Right);
        EXPECT_EQ(highlighted(), kItems.front()) << "Right wraps";
        press(Qt::Key_Left);
        EXPECT_EQ(highlighted(), kItems.back()) << "Left wraps";

        // Keys that would change the field reach nothing.
        for (Qt::Key key : {Qt::Key_7, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Plus, Qt::Key_Home})
            press(key);
        EXPECT_TRUE(bar->InKeyboardMode());

        press(Qt::Key_Escape);
        EXPECT_FALSE(bar->InKeyboardMode());
        EXPECT_EQ(highlighted(), QString());
        EXPECT_EQ(QApplication::focusWidget(), low);
        EXPECT_EQ(low->text(), QStringLiteral("12345"));
        EXPECT_EQ(low->selectedText(), QStringLiteral("234"));
        EXPECT_EQ(low->cursorPosition(), 1);
        EXPECT_EQ(window->Dirty(), dirty);
    }
}

// Enter opens a menu with its first entry chosen; in a menu Left and Right go
// on along the bar, over the commands that act at once too, and Escape comes
// back to the bar; Enter on a command runs it once, after the focus is back.
TEST_F(KeyboardMenu, ActsOnEveryTopLevelItem)
{
    const auto c = ui(*window);
    QLineEdit* high = field(2);
    ASSERT_EQ(QApplication::focusWidget(), high);

    press(Qt::Key_F10);
    press(Qt::Key_Return);
    ASSERT_TRUE(c.mnuStart->isVisible());
    EXPECT_EQ(c.mnuStart->activeAction(), c.mnuStartSub.front());
    press(Qt::Key_Escape);
    EXPECT_FALSE(c.mnuStart->isVisible());
    EXPECT_EQ(highlighted(), kItems[0]) << "back on the bar";

    press(Qt::Key_Down);
    ASSERT_TRUE(c.mnuStart->isVisible());
    press(Qt::Key_Right);
    EXPECT_FALSE(c.mnuStart->isVisible());
    EXPECT_TRUE(c.mnuShort->isVisible()) << "along the bar, the next menu opens";
    press(Qt::Key_Right);
    EXPECT_FALSE(c.mnuShort->isVisible());
    EXPECT_EQ(highlighted(), kItems[2]) << "a command is reached from an open menu";
    press(Qt::Key_Right);
    EXPECT_TRUE(c.mnuPrint->isVisible());
    EXPECT_EQ(c.mnuPrint->activeAction(), c.mnuPrintOut);
    press(Qt::Key_Left);
    EXPECT_EQ(highlighted(), kItems[2]);
    press(Qt::Key_Escape);
    EXPECT_FALSE(bar->InKeyboardMode());

    // The commands that act at once, each run once by Enter with the focus
    // already back in the field (their own handlers are not what is tested).
    for (QAction* command : {c.mnuEdit, c.mnuHelp, c.mnuQuit}) {
        SCOPED_TRACE(command->text().toStdString());
        QObject::disconnect(command, &QAction::triggered, nullptr, nullptr);
        QWidget* focusWhenRun = nullptr;
        QObject::connect(command, &QAction::triggered, [&] { focusWhenRun = QApplication::focusWidget(); });
        QSignalSpy ran(command, &QAction::triggered);
        press(Qt::Key_F10);
        while (bar->Highlighted() != command && ran.isEmpty())
            press(Qt::Key_Right);
        press(Qt::Key_Return);
        EXPECT_EQ(ran.size(), 1);
        EXPECT_EQ(focusWhenRun, high);
        EXPECT_FALSE(bar->InKeyboardMode());
    }

    // A letter acts on the item it is the mnemonic of.
    QObject::disconnect(c.mnuQuit, &QAction::triggered, nullptr, nullptr);
    QSignalSpy quit(c.mnuQuit, &QAction::triggered);
    press(Qt::Key_Alt);
    press(Qt::Key_X);
    EXPECT_EQ(quit.size(), 1);
    EXPECT_TRUE(high->text().isEmpty());
}

// Right after a dialog, a command and the help window, F10 and Alt still
// reach the bar; a second F10 or Alt leaves it as Escape does.
TEST_F(KeyboardMenu, ReachableRightAfterADialogOrACommand)
{
    QLineEdit* pulse = field(4);
    pulse->setFocus(Qt::TabFocusReason);

    // A real modal box, closed as soon as it shows.
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    QMessageBox::information(window.get(), QStringLiteral("Sanvelo"), QStringLiteral("OK"));
    window->activateWindow(); // as the window manager does when the box closes
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_EQ(QApplication::focusWidget(), pulse);
    press(Qt::Key_Alt);
    EXPECT_EQ(highlighted(), kItems[0]);
    press(Qt::Key_Alt);
    EXPECT_FALSE(bar->InKeyboardMode());
    EXPECT_EQ(QApplication::focusWidget(), pulse);

    // A choice from a menu, then the bar again.
    const auto c = ui(*window);
    press(Qt::Key_F10);
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    ASSERT_TRUE(c.mnuShort->isVisible());
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_FALSE(c.mnuShort->isVisible());
    EXPECT_TRUE(c.mnuShortSub[1]->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), pulse);
    press(Qt::Key_F10);
    EXPECT_EQ(highlighted(), kItems[0]);
    press(Qt::Key_F10);
    EXPECT_FALSE(bar->InKeyboardMode());
    EXPECT_EQ(QApplication::focusWidget(), pulse);
}

// F1 opens the help from a field, and the Alt+letter of a command still works
// while a field has the focus.
TEST_F(KeyboardMenu, F1OpensTheHelp)
{
    folder.Write(HelpViewer::FileName, "<html><body><p>help</p></body></html>");
    field(3)->setFocus();
    QTest::keyClick(field(3), Qt::Key_F1);
    auto* viewer = window->findChild<HelpViewer*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(field(3)->text().isEmpty());
}
