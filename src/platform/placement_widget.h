#pragma once

#include "settings/placement_window.h"

#include <QObject>
#include <QRect>

#include <functional>

class QEventLoop;
class QWidget;

namespace sanvelo {

class Screen;

// The placement face over a real top-level widget. Outer values are the
// widget's frame geometry (client area plus the window manager's frame),
// converted with the screen's twips per pixel.
class QWidgetPlacement final : public QObject, public PlacementWindow {
public:
    // window and screen must outlive this object.
    QWidgetPlacement(QWidget& window, const Screen& screen);

    WindowState State() const override;
    void ShowNormal() override;

    double Left() const override;
    double Top() const override;
    double Width() const override;
    double Height() const override;
    void Move(double left, double top, double width, double height) override;

    // A window manager puts its frame around a window only when it first
    // shows it, so a placement made before that measured the window without
    // one. again runs once, as soon as the window is shown in the normal state
    // inside a frame, to place it anew with the frame counted. Where no frame
    // comes (no window manager), it never runs and needs not.
    void WhenFramed(std::function<void()> again);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOuter(const QRect& outer);

    QWidget& m_window;
    const Screen& m_screen;
    std::function<void()> m_whenFramed;
    // The wait of ShowNormal for the window manager's restored geometry.
    QEventLoop* m_restoring = nullptr;
};

} // namespace sanvelo
