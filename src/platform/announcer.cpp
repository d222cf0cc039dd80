#include "platform/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace sanvelo {

namespace {

// Long enough for a reader busy with a focus change to come to it.
constexpr int kShownFor = 2000; // ms

// A notification whose name is the text said.
class NotificationAccessible final : public QAccessibleWidget {
public:
    explicit NotificationAccessible(Announcer* a) : QAccessibleWidget(a, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const Announcer*>(widget())->Text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Never a place for the keyboard, even for a moment.
        s.focusable = false;
        return s;
    }
};

QAccessibleInterface* announcerAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(Announcer::staticMetaObject.className()) && object->isWidgetType())
        return new NotificationAccessible(static_cast<Announcer*>(object));
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget* parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(announcerAccessible);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One pixel that paints nothing: it has to be on screen to be shown, and
    // a reader ignores objects that are never visible.
    setGeometry(0, 0, 1, 1);
    hide();
    m_expiry.setSingleShot(true);
    m_expiry.setInterval(kShownFor);
    connect(&m_expiry, &QTimer::timeout, this, &QWidget::hide);
}

void Announcer::Say(const QString& text)
{
    m_text = text;
    // Shown again, the notification is news again: a reader speaks an
    // appearance, not a changed name.
    hide();
    {
        QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&nameChanged);
    }
    show();
    raise();
    m_expiry.start();
    emit said(text);
}

} // namespace sanvelo
