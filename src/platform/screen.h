#pragma once

#include <vector>

namespace sanvelo {

// A rectangle of the desktop in twips.
struct TwipsRect {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool operator==(const TwipsRect&) const = default;
};

// One screen of the desktop: its whole area and the part of it that windows
// may use (without panels and docks).
struct ScreenArea {
    TwipsRect whole;
    TwipsRect available;
};

// The primary screen as the program measures it: its whole size (not the work
// area) and its twips per pixel (1440 twips to the inch).
class Screen {
public:
    virtual ~Screen() = default;
    virtual double TwipsPerPixelX() const = 0;
    virtual double TwipsPerPixelY() const = 0;
    virtual double WidthTwips() const = 0;
    virtual double HeightTwips() const = 0;
    // Every screen of the desktop, the primary one first. A desktop of one
    // screen without panels unless told otherwise.
    virtual std::vector<ScreenArea> Areas() const
    {
        const TwipsRect primary{0, 0, WidthTwips(), HeightTwips()};
        return {{primary, primary}};
    }
};

// The real primary screen through QGuiApplication.
class QtScreen final : public Screen {
public:
    double TwipsPerPixelX() const override;
    double TwipsPerPixelY() const override;
    double WidthTwips() const override;
    double HeightTwips() const override;
    std::vector<ScreenArea> Areas() const override;
};

} // namespace sanvelo
