#pragma once

// Where a window opens when the placement stored for it no longer suits the
// desktop it opens on: a monitor unplugged since, a changed scale factor, a
// size too small for the window's controls. The stored placement is first
// worked out on paper (PlannedPlacement), then fitted, then given to the real
// window in one step.

#include <vector>

#include "platform/screen.h"
#include "settings/placement_window.h"

namespace sanvelo {

// A window in the normal state that is only a rectangle: the placement
// routines run on it as on a real window, and nothing moves on the screen.
class PlannedPlacement final : public PlacementWindow {
public:
    explicit PlannedPlacement(const TwipsRect& start) : m_rect(start) {}

    WindowState State() const override { return WindowState::Normal; }
    void ShowNormal() override {}
    double Left() const override { return m_rect.left; }
    double Top() const override { return m_rect.top; }
    double Width() const override { return m_rect.width; }
    double Height() const override { return m_rect.height; }
    void Move(double left, double top, double width, double height) override
    {
        m_rect = {left, top, width, height};
    }

    const TwipsRect& Rect() const { return m_rect; }

private:
    TwipsRect m_rect;
};

struct FittedPlacement {
    TwipsRect frame;         // the window's outer frame
    double leastWidth = 0;   // the window's least outer size: the one asked
    double leastHeight = 0;  // for, or the usable screen where that is smaller
    bool operator==(const FittedPlacement&) const = default;
};

// The placement a window opens at, given the one asked for (its outer frame),
// the least outer size its controls need and the desktop's screens, the
// primary first:
// - it is never smaller than the least size;
// - when it would lie wholly off every screen, it is centred on the primary
//   screen at its size;
// - when it is wider or higher than the usable area of the screen it lies on
//   most, it is shrunk to that area and moved into it along that side. On a
//   screen smaller than the least size, the least size gives way to the screen.
// Anything else, a window partly off its screen included, stays as asked.
FittedPlacement FitPlacement(const TwipsRect& asked, double leastWidth, double leastHeight,
                             const std::vector<ScreenArea>& screens);

} // namespace sanvelo
