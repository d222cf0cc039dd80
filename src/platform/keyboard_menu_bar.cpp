#include "platform/keyboard_menu_bar.h"

#include <QAccessible>
#include <QActionEvent>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace sanvelo {

namespace {

bool isAltAlone(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
}

bool isF10(const QKeyEvent* key) { return key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier; }

QAction* firstEntry(const QMenu* menu)
{
    for (QAction* a : menu->actions())
        if (a->isVisible() && a->isEnabled() && !a->isSeparator())
            return a;
    return nullptr;
}

} // namespace

KeyboardMenuBar::KeyboardMenuBar(QWidget* parent) : QMenuBar(parent)
{
    // The keys that open the bar are watched before any control sees them, so
    // a field never gets them and the bar never misses them after a dialog
    // or a command has moved the focus about.
    qApp->installEventFilter(this);
}

KeyboardMenuBar::~KeyboardMenuBar()
{
    qApp->removeEventFilter(this);
    // The menus are deleted after this object's own part is gone; their
    // closing must not call back into it.
    for (QAction* a : actions())
        if (QMenu* menu = a->menu()) {
            menu->removeEventFilter(this);
            disconnect(menu, nullptr, this, nullptr);
        }
}

QAction* KeyboardMenuBar::Highlighted() const { return m_active ? m_highlighted.data() : nullptr; }

QList<QAction*> KeyboardMenuBar::reachable() const
{
    QList<QAction*> items;
    for (QAction* a : actions())
        if (a->isVisible() && a->isEnabled() && !a->isSeparator())
            items.push_back(a);
    return items;
}

void KeyboardMenuBar::EnterKeyboardMode()
{
    const QList<QAction*> items = reachable();
    if (m_active || items.isEmpty())
        return;
    // Taking the focus unselects a field's text; what it was is kept here and
    // given back on leaving.
    m_returnTo = QApplication::focusWidget();
    if (m_returnTo == this)
        m_returnTo = nullptr;
    m_selectionStart = -1;
    if (auto* field = qobject_cast<QLineEdit*>(m_returnTo.data())) {
        m_cursor = field->cursorPosition();
        m_selectionStart = field->selectionStart();
        m_selectionLength = static_cast<int>(field->selectedText().size());
    }
    m_active = true;
    setFocus(Qt::MenuBarFocusReason);
    highlight(items.front());
}

void KeyboardMenuBar::LeaveKeyboardMode()
{
    if (!m_active)
        return;
    m_active = false;
    m_menusOpen = false;
    m_highlighted = nullptr;
    if (m_openMenu) {
        m_movingOn = true;
        m_openMenu->hide();
        m_movingOn = false;
    }
    m_openMenu = nullptr;
    update();
    QPointer<QWidget> back = m_returnTo;
    m_returnTo = nullptr;
    if (!back)
        return;
    back->setFocus(Qt::MenuBarFocusReason);
    if (auto* field = qobject_cast<QLineEdit*>(back.data())) {
        if (m_selectionStart >= 0 && m_selectionLength > 0) {
            // The cursor stays at the end of the selection it stood at.
            if (m_cursor == m_selectionStart)
                field->setSelection(m_selectionStart + m_selectionLength, -m_selectionLength);
            else
                field->setSelection(m_selectionStart, m_selectionLength);
        } else {
            field->deselect();
            field->setCursorPosition(m_cursor);
        }
    }
}

void KeyboardMenuBar::highlight(QAction* item)
{
    m_highlighted = item;
    update();
    announceHighlight();
}

void KeyboardMenuBar::announceHighlight()
{
    if (!m_highlighted || !QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(static_cast<int>(actions().indexOf(m_highlighted.data())));
    QAccessible::updateAccessibility(&event);
}

void KeyboardMenuBar::step(int direction)
{
    const QList<QAction*> items = reachable();
    if (items.isEmpty())
        return;
    qsizetype at = items.indexOf(m_highlighted.data());
    if (at < 0)
        at = 0;
    else
        at = (at + direction + items.size()) % items.size();
    highlight(items[at]);
}

void KeyboardMenuBar::openMenu(QAction* item)
{
    QMenu* menu = item->menu();
    if (!menu)
        return;
    highlight(item);
    m_openMenu = menu;
    m_menusOpen = true;
    setActiveAction(item);
    if (QAction* first = firstEntry(menu))
        menu->setActiveAction(first);
}

void KeyboardMenuBar::act(QAction* item)
{
    if (!item)
        return;
    if (item->menu()) {
        openMenu(item);
        return;
    }
    // The focus goes back first, so the command and any dialog it opens
    // return to the field the keys came from.
    LeaveKeyboardMode();
    item->trigger();
}

void KeyboardMenuBar::keyPressEvent(QKeyEvent* event)
{
    if (!m_active) {
        QMenuBar::keyPressEvent(event);
        return;
    }
    // Every key is the bar's while it is active.
    event->accept();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Backtab:
    case Qt::Key_Right:
    case Qt::Key_Tab: {
        const bool back = event->key() == Qt::Key_Left || event->key() == Qt::Key_Backtab;
        step(back ? -1 : +1);
        if (m_menusOpen && m_highlighted && m_highlighted->menu())
            openMenu(m_highlighted);
        return;
    }
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (m_highlighted && m_highlighted->menu())
            openMenu(m_highlighted);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        act(m_highlighted);
        return;
    case Qt::Key_Escape:
        LeaveKeyboardMode();
        return;
    default:
        break;
    }
    // A letter chooses the item it is the mnemonic of ("終了(&X)" and X).
    const QString text = event->text();
    if (text.size() != 1 || !text.at(0).isLetterOrNumber())
        return;
    for (QAction* item : reachable()) {
        const QString caption = item->text();
        const qsizetype amp = caption.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < caption.size() &&
            caption.at(amp + 1).toCaseFolded() == text.at(0).toCaseFolded()) {
            highlight(item);
            act(item);
            return;
        }
    }
}

void KeyboardMenuBar::focusOutEvent(QFocusEvent* event)
{
    QMenuBar::focusOutEvent(event);
    if (!m_active || event->reason() == Qt::PopupFocusReason || m_openMenu)
        return;
    // The window lost the keyboard: it comes back to the field, not to a bar
    // that nobody sees as active.
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        LeaveKeyboardMode();
        return;
    }
    // The mouse went elsewhere: the focus is where the user put it.
    m_returnTo = nullptr;
    LeaveKeyboardMode();
}

void KeyboardMenuBar::mousePressEvent(QMouseEvent* event)
{
    // The mouse takes over: the field gets its focus back now, so a menu
    // opened by the click returns there when it closes.
    LeaveKeyboardMode();
    QMenuBar::mousePressEvent(event);
}

void KeyboardMenuBar::paintEvent(QPaintEvent* event)
{
    QMenuBar::paintEvent(event);
    if (!m_active || !m_highlighted || m_openMenu)
        return;
    QPainter painter(this);
    QStyleOptionMenuItem option;
    initStyleOption(&option, m_highlighted);
    option.rect = actionGeometry(m_highlighted);
    option.state |= QStyle::State_Selected | QStyle::State_Sunken | QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_MenuBarItem, &option, &painter, this);
}

void KeyboardMenuBar::actionEvent(QActionEvent* event)
{
    QMenuBar::actionEvent(event);
    if (event->type() != QEvent::ActionAdded)
        return;
    if (QMenu* menu = event->action()->menu()) {
        menu->installEventFilter(this);
        connect(menu, &QMenu::aboutToHide, this, [this, menu] {
            if (m_movingOn || menu != m_openMenu)
                return;
            // Closed by a command, a click elsewhere or the mouse: the bar is
            // done, and the focus is back before the command runs.
            m_openMenu = nullptr;
            LeaveKeyboardMode();
        });
    }
}

bool KeyboardMenuBar::menuKey(QMenu* menu, QKeyEvent* event)
{
    if (!m_active || menu != m_openMenu)
        return false;
    const int key = event->key();
    if (key == Qt::Key_Right && menu->activeAction() && menu->activeAction()->menu())
        return false; // a submenu opens as usual
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Escape)
        return false;
    m_movingOn = true;
    menu->hide();
    m_movingOn = false;
    m_openMenu = nullptr;
    setFocus(Qt::MenuBarFocusReason);
    if (key == Qt::Key_Escape) {
        m_menusOpen = false;
        highlight(m_highlighted);
        return true;
    }
    step(key == Qt::Key_Left ? -1 : +1);
    // Along the bar with a menu open, the next menu opens too.
    if (m_highlighted && m_highlighted->menu())
        openMenu(m_highlighted);
    return true;
}

bool KeyboardMenuBar::isOurWindowsTurn() const
{
    if (QApplication::activeModalWidget())
        return false;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup == m_openMenu;
    return QApplication::activeWindow() == window();
}

bool KeyboardMenuBar::applicationKey(QObject*, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::WindowDeactivate) {
        m_altAlone = false;
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isOurWindowsTurn())
        return false;

    if (isF10(key)) {
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
            if (m_active)
                LeaveKeyboardMode();
            else
                EnterKeyboardMode();
        }
        return true;
    }
    if (isAltAlone(key)) {
        if (type == QEvent::KeyPress && !key->isAutoRepeat())
            m_altAlone = true;
        if (type == QEvent::KeyRelease && m_altAlone) {
            m_altAlone = false;
            if (m_active)
                LeaveKeyboardMode();
            else
                EnterKeyboardMode();
        }
        return true;
    }
    if (type == QEvent::KeyPress)
        m_altAlone = false;
    return false;
}

bool KeyboardMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && menuKey(menu, static_cast<QKeyEvent*>(event)))
            return true;
    return applicationKey(watched, event) || QMenuBar::eventFilter(watched, event);
}

} // namespace sanvelo
