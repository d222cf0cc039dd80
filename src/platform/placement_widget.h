#pragma once

#include "settings/placement_window.h"

#include <QObject>
#include <QRect>

#include <optional>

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOuter(const QRect& outer);

    QWidget& m_window;
    const Screen& m_screen;
    // An outer rectangle asked for while the window had no frame yet; it is
    // applied again once the frame is known, so the frame does not come on top
    // of the stored size (which would grow the window by its frame every run).
    std::optional<QRect> m_pendingOuter;
    bool m_pendingKeepsSize = false;
};

} // namespace sanvelo
