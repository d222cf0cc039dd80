/*
 * Swaps the accessible interfaces Qt would build for the entry field, the status strip and its
 * labels, the minute spinner and described menu items for ones that report values, descriptions
 * and actions of their own. Each Make or Describe function registers its interface through
 * replaceAccessible, and the matching Changed function afterwards tells tools that what they read
 * has moved. Status labels and menu items carry their extra text in dynamic properties that the
 * interfaces read back on every query, so changing a property needs no new interface. The
 * spinner's value is the time text from the caller's callback, turned into minutes by
 * MinutesOfDay.
 */
#include "platform/accessible_controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>

namespace sanvelo {

namespace {

// Names of the dynamic properties that MakeStatusLabel and DescribeMenuItem set and that the
// interfaces below read on each query.
const char* const kWhatItShows = "sanveloWhatItShows";
const char* const kSpoken = "sanveloSpoken";

// The interface Qt made for the object, if any, is dropped and `iface` is the
// one every tool gets from now on.
void replaceAccessible(QObject* object, QAccessibleInterface* iface)
{
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    // Once registered, the interface belongs to Qt's accessibility cache, so callers hand in a
    // fresh object and keep no pointer to delete.
    QAccessible::registerAccessibleInterface(iface);
}

// ---- The entry field --------------------------------------------------------

class EntryFieldAccessible final : public QAccessibleWidget,
                                   public QAccessibleTextInterface,
                                   public QAccessibleEditableTextInterface {
public:
    explicit EntryFieldAccessible(QLineEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    // Tools reach the text and editing methods below only through this cast; every other type
    // falls back to the widget's own interfaces.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        // The field's content is its value, so a reader speaks what was typed and keeps the name
        // for the label.
        if (t == QAccessible::Value)
            return field()->text();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        // On a read-only field a value write falls through to the widget, which leaves the text as
        // it is.
        if (t == QAccessible::Value && !field()->isReadOnly())
            field()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !field()->isReadOnly();
        s.readOnly = field()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    // Selection.
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        // Both ends are zeroed first, so a query for any index but 0, or with nothing selected,
        // gets the empty range 0 to 0; "120" with "20" selected gives 1 to 3.
        if (index == 0 && field()->hasSelectedText()) {
            *start = field()->selectionStart();
            *end = *start + static_cast<int>(field()->selectedText().size());
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { field()->deselect(); }
    // Qt hands in two ends, the field takes a start and a length: start 2, end 5 selects three
    // characters.
    void setSelection(int, int start, int end) override { field()->setSelection(start, end - start); }

    // The caret and the text.
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        const QString t = field()->text();
        // An end below 0 or past the text means the text's end; "08:30" asked for 1 to -1 gives
        // "8:30", and a start at or after the end gives nothing.
        if (end < 0 || end > t.size())
            end = static_cast<int>(t.size());
        return start < 0 || start >= end ? QString() : t.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(field()->text().size()); }
    // The text is placed as if centred in the contents rectangle: width 100, text 40 and a prefix
    // advance of 14 put the character 44 pixels in, then the rectangle is mapped to screen
    // coordinates; an offset outside the text gives an empty rectangle.
    QRect characterRect(int offset) const override
    {
        // The caret's place before the character, one character wide.
        const QFontMetrics m(field()->font());
        const QString t = field()->text();
        if (offset < 0 || offset >= t.size())
            return {};
        const QRect r = field()->contentsRect();
        const int textWidth = m.horizontalAdvance(t);
        const int left = r.left() + (r.width() - textWidth) / 2 + m.horizontalAdvance(t.left(offset));
        const QRect local(left, r.top(), m.horizontalAdvance(t.at(offset)), r.height());
        return QRect(field()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // The point comes in screen coordinates and is mapped back into the field before asking
        // for the caret place under it.
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int end) override { field()->setCursorPosition(end); }
    // One run without attributes over the whole text.
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Editing, as typing would do it.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    // Insertions and deletions go through here; start is clamped into the text and end between
    // start and the text's end, so "120" with 5 to 1 and "9" becomes "1209". A read-only field
    // ignores every edit.
    void replaceText(int start, int end, const QString& text) override
    {
        if (field()->isReadOnly())
            return;
        QString t = field()->text();
        start = std::clamp(start, 0, static_cast<int>(t.size()));
        end = std::clamp(end, start, static_cast<int>(t.size()));
        field()->setText(t.replace(start, end - start, text));
    }

private:
    QLineEdit* field() const { return static_cast<QLineEdit*>(widget()); }
};

// ---- The status strip -------------------------------------------------------

class StatusLabelAccessible final : public QAccessibleWidget {
public:
    explicit StatusLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    // Name is the shown text, falling back to what the label shows while it is empty, so a reader
    // speaks the content first and the purpose as the description.
    QString text(QAccessible::Text t) const override
    {
        const QString shown = static_cast<QLabel*>(widget())->text();
        const QString what = widget()->property(kWhatItShows).toString();
        switch (t) {
        case QAccessible::Name:
            return shown.isEmpty() ? what : shown;
        case QAccessible::Value:
            return shown;
        case QAccessible::Description:
            return what;
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

// ---- The minute spinner -----------------------------------------------------

class SpinnerAccessible final : public QAccessibleWidget,
                                public QAccessibleValueInterface,
                                public QAccessibleTextInterface {
public:
    // The callback gives the spinner's time text; every value and text query calls it afresh.
    SpinnerAccessible(QScrollBar* spinner, std::function<QString()> timeText)
        : QAccessibleWidget(spinner, QAccessible::SpinBox), m_timeText(std::move(timeText))
    {
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return time();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    // Names other than the two actions do nothing.
    void doAction(const QString& name) override
    {
        // Up is a minute later: the bar's step towards its top.
        if (name == increaseAction())
            spinner()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (name == decreaseAction())
            spinner()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }

    // The value: minutes of the day of the time it steps.
    QVariant currentValue() const override
    {
        // "07:05" gives 425; text that MinutesOfDay cannot read gives an empty variant.
        const int m = MinutesOfDay(time());
        return m < 0 ? QVariant() : QVariant(m);
    }
    void setCurrentValue(const QVariant& value) override
    {
        // Stepped towards the value one minute at a time, as the user would.
        const int target = value.toInt();
        // The guard caps the walk at one day of steps, so a target the bar never reaches, or a
        // step that no longer moves the time, ends the loop; from 425 to 428 takes three increase
        // actions. Unreadable time text returns at once.
        for (int guard = 0; guard < 24 * 60; ++guard) {
            const int now = MinutesOfDay(time());
            if (now < 0 || now == target)
                return;
            doAction(now < target ? increaseAction() : decreaseAction());
        }
    }
    // 0 to 1439, the range MinutesOfDay returns for a valid time.
    QVariant maximumValue() const override { return 24 * 60 - 1; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

    // The text: the time, read only.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        const QString t = time();
        if (end < 0 || end > t.size())
            end = static_cast<int>(t.size());
        return start < 0 || start >= end ? QString() : t.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(time().size()); }
    // No screen places are offered for the characters: an empty rectangle and offset -1.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QScrollBar* spinner() const { return static_cast<QScrollBar*>(widget()); }
    // Without a callback the time is empty, so the value is empty and setCurrentValue returns at
    // once.
    QString time() const { return m_timeText ? m_timeText() : QString(); }
    std::function<QString()> m_timeText;
};

// ---- A menu item with its spoken form ---------------------------------------

class MenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // A QAction is not a widget, so this interface is built whole; the guarded pointers make
    // isValid false once the item or its menu is destroyed.
    MenuItemAccessible(QAction* item, QMenu* menu) : m_item(item), m_menu(menu) {}

    bool isValid() const override { return m_item && m_menu; }
    QObject* object() const override { return m_item; }
    QWindow* window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Tools walking up from the item reach the menu's interface.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_menu); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // Only the press action is offered; other interface types give null.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!m_item)
            return {};
        switch (t) {
        case QAccessible::Name:
            // Mnemonic ampersands are dropped from the name: "&Open" is read as "Open".
            return QString(m_item->text()).remove(QLatin1Char('&'));
        case QAccessible::Description:
            // The spoken form stored by DescribeMenuItem, read on each query.
            return m_item->property(kSpoken).toString();
        case QAccessible::Accelerator:
            return m_item->shortcut().toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        // Only a shown menu has places; the item's geometry is mapped from the menu into screen
        // coordinates.
        if (!isValid() || !m_menu->isVisible())
            return {};
        const QRect r = m_menu->actionGeometry(m_item);
        return QRect(m_menu->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        // Hidden when either the item or its menu is hidden, and then counted as offscreen too.
        s.invisible = !m_item->isVisible() || !m_menu->isVisible();
        s.offscreen = s.invisible;
        s.disabled = !m_item->isEnabled();
        // The menu's highlighted action counts as focused and hot-tracked.
        if (m_menu->activeAction() == m_item) {
            s.focused = true;
            s.hotTracked = true;
        }
        s.checkable = m_item->isCheckable();
        s.checked = m_item->isChecked();
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Ignored for an invalid or disabled item.
        if (name == pressAction() && isValid() && m_item->isEnabled()) {
            // As a click on the item: the menu closes and the item acts.
            m_menu->setActiveAction(m_item);
            m_item->trigger();
            m_menu->close();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QAction> m_item;
    QPointer<QMenu> m_menu;
};

} // namespace

// Trims, then needs exactly one colon, hours 0 to 23 and minutes 0 to 59: " 08:30 " gives 510,
// "7:5" gives 425, "24:00" and "8.30" give -1.
int MinutesOfDay(const QString& hhmm)
{
    const QStringList parts = hhmm.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2)
        return -1;
    bool okH = false, okM = false;
    const int h = parts[0].toInt(&okH);
    const int m = parts[1].toInt(&okM);
    if (!okH || !okM || h < 0 || h > 23 || m < 0 || m > 59)
        return -1;
    return h * 60 + m;
}

// Calling it again for the same field drops the first interface and registers a new one.
void MakeEntryField(QLineEdit* field)
{
    replaceAccessible(field, new EntryFieldAccessible(field));
    // Qt reports the caret's first move into an empty field as a move, also
    // when it stays at 0; a reader that hears it just as the field gets the
    // focus takes it for the focus change and names no field. Settled here,
    // the caret of an untouched field has nowhere to move from.
    field->setCursorPosition(field->cursorPosition());
}

// The strip gets a plain widget interface with the status bar role so tools group the labels under
// it.
void MakeStatusBar(QWidget* strip) { replaceAccessible(strip, new QAccessibleWidget(strip, QAccessible::StatusBar)); }

void MakeStatusLabel(QLabel* label, const QString& whatItShows)
{
    // Set before the interface exists, so its first query already finds the text.
    label->setProperty(kWhatItShows, whatItShows);
    label->setAccessibleName(QString());
    label->setAccessibleDescription(QString());
    replaceAccessible(label, new StatusLabelAccessible(label));
}

void StatusLabelChanged(QLabel* label)
{
    // Both events go out because the name switches between the shown text and the stored purpose
    // when the text empties or fills; call after each text change.
    for (QAccessible::Event e : {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
        QAccessibleEvent event(label, e);
        QAccessible::updateAccessibility(&event);
    }
}

void MakeMinuteSpinner(QScrollBar* spinner, std::function<QString()> timeText)
{
    replaceAccessible(spinner, new SpinnerAccessible(spinner, std::move(timeText)));
}

void SpinnerTimeChanged(QScrollBar* spinner)
{
    // Without an interface that offers a value, no event is sent.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(spinner);
    if (!iface || !iface->valueInterface())
        return;
    // The event carries the minutes from currentValue, empty when the time text cannot be read.
    QAccessibleValueChangeEvent event(spinner, iface->valueInterface()->currentValue());
    QAccessible::updateAccessibility(&event);
}

void DescribeMenuItem(QAction* item, const QString& spoken)
{
    // Only the first call for an item can install the interface, and only when the item's parent
    // is a QMenu; later calls change just the spoken text, which the interface reads live.
    const bool described = item->property(kSpoken).isValid();
    item->setProperty(kSpoken, spoken);
    auto* menu = qobject_cast<QMenu*>(item->parent());
    if (!described && menu)
        replaceAccessible(item, new MenuItemAccessible(item, menu));
}

} // namespace sanvelo
