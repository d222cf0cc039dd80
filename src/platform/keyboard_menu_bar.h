#pragma once

// A menu bar that the keyboard reaches the same way every time: F10, or Alt
// pressed and released alone, highlights its first item; Left and Right move
// over every item, wrapping, the ones that act at once included; Enter acts or
// opens, Down opens; Escape leaves and gives the focus back to the control
// that had it, text and selection untouched. While it is active no key
// reaches that control. Letters choose the item whose mnemonic they are.

#include <QMenuBar>
#include <QPointer>

class QLineEdit;

namespace sanvelo {

class KeyboardMenuBar final : public QMenuBar {
public:
    explicit KeyboardMenuBar(QWidget* parent);
    ~KeyboardMenuBar() override;

    bool InKeyboardMode() const { return m_active; }
    // The highlighted item while the bar is active, nullptr otherwise.
    QAction* Highlighted() const;

    void EnterKeyboardMode();
    void LeaveKeyboardMode();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void actionEvent(QActionEvent* event) override;

private:
    // The items the keys move over: visible and enabled, in bar order.
    QList<QAction*> reachable() const;
    void highlight(QAction* item);
    void step(int direction);
    // Enter on an item: opens its menu with the first entry chosen, or
    // leaves the bar and runs the command.
    void act(QAction* item);
    void openMenu(QAction* item);
    // Keys inside an open menu of the bar: Left and Right go on along the
    // bar, Escape comes back to it.
    bool menuKey(QMenu* menu, QKeyEvent* event);
    // The keys that open and close the bar, seen before any control.
    bool applicationKey(QObject* watched, QEvent* event);
    bool isOurWindowsTurn() const;
    void announceHighlight();

    bool m_active = false;
    QPointer<QAction> m_highlighted;
    // The menu opened from the bar, while it is open.
    QPointer<QMenu> m_openMenu;
    // A menu was opened from the bar and not closed by Escape: moving along
    // the bar opens the next menu, past the commands without one.
    bool m_menusOpen = false;
    // Set while a menu is closed to go on along the bar, so that its closing
    // does not end the keyboard mode.
    bool m_movingOn = false;
    // Alt went down with nothing else since.
    bool m_altAlone = false;

    // The control the keys came from, and its text state, given back on
    // leaving.
    QPointer<QWidget> m_returnTo;
    int m_cursor = 0;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
};

} // namespace sanvelo
