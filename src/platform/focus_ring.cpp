#include "platform/focus_ring.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace sanvelo {

FocusRing::FocusRing(QWidget* panel) : QObject(panel), m_panel(panel) { panel->installEventFilter(this); }

void FocusRing::Watch(QWidget* control)
{
    control->installEventFilter(this);
    if (control->hasFocus())
        moveTo(control);
}

QRect FocusRing::ringRect() const
{
    if (!m_control || !m_control->isVisible())
        return {};
    // Kept inside the panel: a control at its edge would otherwise lose that
    // side of its ring, which is then drawn under the control's own border.
    return m_control->geometry().adjusted(-Width, -Width, Width, Width).intersected(m_panel->rect());
}

void FocusRing::moveTo(QWidget* control)
{
    // The panel repaints the old place without the ring and the new one with it.
    m_panel->update(ringRect());
    m_control = control;
    m_panel->update(ringRect());
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel) {
        // The panel's background is painted by now and its children are
        // painted after it: the ring shows around the control, never over it.
        if (event->type() == QEvent::Paint && !ringRect().isEmpty()) {
            const QRect r = ringRect();
            QPainter p(m_panel);
            const QColor c = Colour();
            p.fillRect(QRect(r.left(), r.top(), r.width(), Width), c);
            p.fillRect(QRect(r.left(), r.bottom() - Width + 1, r.width(), Width), c);
            p.fillRect(QRect(r.left(), r.top(), Width, r.height()), c);
            p.fillRect(QRect(r.right() - Width + 1, r.top(), Width, r.height()), c);
        }
        return false;
    }

    auto* control = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        moveTo(control);
        break;
    case QEvent::FocusOut:
        // Also when the window loses the focus to another one: the keys no
        // longer go here.
        if (m_control == control)
            moveTo(nullptr);
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (m_control == control) {
            // The old place is only known as the panel's whole area by now.
            m_panel->update();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace sanvelo
