#pragma once

namespace sanvelo {

// The primary screen as the program measures it: its whole size (not the work
// area) and its twips per pixel (1440 twips to the inch).
class Screen {
public:
    virtual ~Screen() = default;
    virtual double TwipsPerPixelX() const = 0;
    virtual double TwipsPerPixelY() const = 0;
    virtual double WidthTwips() const = 0;
    virtual double HeightTwips() const = 0;
};

// The real primary screen through QGuiApplication.
class QtScreen final : public Screen {
public:
    double TwipsPerPixelX() const override;
    double TwipsPerPixelY() const override;
    double WidthTwips() const override;
    double HeightTwips() const override;
};

} // namespace sanvelo
