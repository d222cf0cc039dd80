#pragma once

#include "platform/screen.h"

namespace sanvelo::test {

// A screen of fixed size and resolution: 1920 x 1080 pixels at 96 dpi
// (15 twips per pixel) unless a test asks for another.
class FixedScreen final : public Screen {
public:
    explicit FixedScreen(double widthTwips = 1920 * 15.0, double heightTwips = 1080 * 15.0,
                         double twipsPerPixel = 15.0)
        : widthTwips(widthTwips), heightTwips(heightTwips), twipsPerPixel(twipsPerPixel)
    {
    }
    double TwipsPerPixelX() const override { return twipsPerPixel; }
    double TwipsPerPixelY() const override { return twipsPerPixel; }
    double WidthTwips() const override { return widthTwips; }
    double HeightTwips() const override { return heightTwips; }
    // The screens a test lays out; none: the one screen above, without panels.
    std::vector<ScreenArea> Areas() const override { return areas.empty() ? Screen::Areas() : areas; }

    double widthTwips;
    double heightTwips;
    double twipsPerPixel;
    std::vector<ScreenArea> areas;
};

} // namespace sanvelo::test
