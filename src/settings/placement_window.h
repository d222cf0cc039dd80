#pragma once

namespace sanvelo {

enum class WindowState { Normal, Minimized, Maximized };

// A top-level window as the placement code sees it: its state and its outer
// frame (caption and borders included) in twips. The settings code stores and
// restores placements through this face only, so it needs no widget and tests
// hand it a plain fake.
class PlacementWindow {
public:
    virtual ~PlacementWindow() = default;

    virtual WindowState State() const = 0;
    // Returns a minimized or maximized window to the normal state; by the time
    // this returns, Left/Top/Width/Height report the normal placement.
    virtual void ShowNormal() = 0;

    virtual double Left() const = 0;
    virtual double Top() const = 0;
    virtual double Width() const = 0;
    virtual double Height() const = 0;
    // Position and size of the outer frame in one step, so the window is
    // resized (and laid out) once, not once per edge.
    virtual void Move(double left, double top, double width, double height) = 0;
};

} // namespace sanvelo
