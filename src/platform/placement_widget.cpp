#include "platform/placement_widget.h"

#include "platform/screen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace sanvelo {

namespace {

constexpr Qt::WindowStates kNotNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// Twips to whole pixels, nearest. A hand-edited placement may hold any number;
// it is applied as it stands, only kept within what a widget can take.
int toPixels(double twips, double twipsPerPixel, int current)
{
    if (std::isnan(twips) || !(twipsPerPixel > 0))
        return current;
    double px = std::clamp(twips / twipsPerPixel, -double(QWIDGETSIZE_MAX), double(QWIDGETSIZE_MAX));
    return static_cast<int>(std::lround(px));
}

} // namespace

QWidgetPlacement::QWidgetPlacement(QWidget& window, const Screen& screen)
    : m_window(window), m_screen(screen)
{
    m_window.installEventFilter(this);
}

WindowState QWidgetPlacement::State() const
{
    Qt::WindowStates s = m_window.windowState();
    if (s & Qt::WindowMinimized)
        return WindowState::Minimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return WindowState::Maximized;
    return WindowState::Normal;
}

void QWidgetPlacement::ShowNormal()
{
    Qt::WindowStates s = m_window.windowState();
    if (!(s & kNotNormal))
        return;
    m_window.setWindowState(s & ~kNotNormal);
    // The window system reports the restored geometry (and the window lays
    // itself out) through queued events; the caller reads the normal placement
    // right after this, so let them arrive now. User input stays queued.
    if (m_window.isVisible())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

double QWidgetPlacement::Left() const { return m_window.frameGeometry().x() * m_screen.TwipsPerPixelX(); }
double QWidgetPlacement::Top() const { return m_window.frameGeometry().y() * m_screen.TwipsPerPixelY(); }
double QWidgetPlacement::Width() const { return m_window.frameGeometry().width() * m_screen.TwipsPerPixelX(); }
double QWidgetPlacement::Height() const { return m_window.frameGeometry().height() * m_screen.TwipsPerPixelY(); }

void QWidgetPlacement::Move(double left, double top, double width, double height)
{
    const QRect frame = m_window.frameGeometry();
    const double tx = m_screen.TwipsPerPixelX();
    const double ty = m_screen.TwipsPerPixelY();
    QRect outer(toPixels(left, tx, frame.x()), toPixels(top, ty, frame.y()),
                std::max(0, toPixels(width, tx, frame.width())),
                std::max(0, toPixels(height, ty, frame.height())));
    // Before its first showing a window has no frame yet; what is asked for
    // now is asked for again once the frame is known. A move that keeps the
    // size (centring a window at its design size) keeps the client size then,
    // so the frame comes around the design size instead of eating into it.
    if (m_window.isVisible()) {
        m_pendingOuter.reset();
    } else {
        m_pendingOuter = outer;
        m_pendingKeepsSize = outer.size() == frame.size();
    }
    applyOuter(outer);
}

void QWidgetPlacement::applyOuter(const QRect& outer)
{
    const QRect frame = m_window.frameGeometry();
    const QRect client = m_window.geometry();
    const int left = client.left() - frame.left();
    const int top = client.top() - frame.top();
    const int right = frame.right() - client.right();
    const int bottom = frame.bottom() - client.bottom();
    // One setGeometry: the window is moved and resized (and laid out) once.
    m_window.setGeometry(outer.x() + left, outer.y() + top, std::max(0, outer.width() - left - right),
                         std::max(0, outer.height() - top - bottom));
}

bool QWidgetPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && m_pendingOuter && m_window.isVisible() &&
        !(m_window.windowState() & kNotNormal)) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window.frameGeometry() != m_window.geometry()) {
                QRect outer = *m_pendingOuter;
                m_pendingOuter.reset();
                if (m_pendingKeepsSize)
                    m_window.move(outer.topLeft());
                else
                    applyOuter(outer);
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace sanvelo
