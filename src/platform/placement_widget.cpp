#include "platform/placement_widget.h"

#include "platform/screen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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
    const Qt::WindowStates s = m_window.windowState();
    if (!(s & kNotNormal))
        return;
    const QSize before = m_window.size();
    m_window.setWindowState(s & ~kNotNormal);
    if (!m_window.isVisible())
        return;
    // The window system reports the restored geometry (and the window lays
    // itself out) through queued events; the caller reads the normal placement
    // right after this, so let them arrive now. User input stays queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // A window manager restores a maximized window in its own time, and until
    // it has, the window still measures as large as the screen. Wait for the
    // new size, for a second at most.
    if ((s & (Qt::WindowMaximized | Qt::WindowFullScreen)) && m_window.size() == before) {
        QEventLoop wait;
        QTimer::singleShot(1000, &wait, &QEventLoop::quit);
        m_restoring = &wait;
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        m_restoring = nullptr;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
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
    applyOuter(QRect(toPixels(left, tx, frame.x()), toPixels(top, ty, frame.y()),
                     std::max(0, toPixels(width, tx, frame.width())),
                     std::max(0, toPixels(height, ty, frame.height()))));
}

void QWidgetPlacement::WhenFramed(std::function<void()> again)
{
    m_whenFramed = std::move(again);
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
    const QEvent::Type type = event->type();
    if (watched == &m_window && type == QEvent::Resize && m_restoring)
        m_restoring->quit();
    // An X window manager reports the frame only when it maps the window, and
    // that brings the window its first exposure but no move or resize.
    if (watched == &m_window && type == QEvent::Show && m_whenFramed && m_window.windowHandle())
        m_window.windowHandle()->installEventFilter(this);
    const bool mayBeFramed = watched == &m_window
                                 ? type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize
                                 : type == QEvent::Expose;
    if (mayBeFramed && m_whenFramed && m_window.isVisible() && !(m_window.windowState() & kNotNormal) &&
        m_window.frameGeometry() != m_window.geometry()) {
        if (QWindow* handle = m_window.windowHandle())
            handle->removeEventFilter(this);
        auto again = std::move(m_whenFramed);
        m_whenFramed = nullptr;
        again();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace sanvelo
