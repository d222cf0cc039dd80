#pragma once

// The drawing surface of both graphs, in twips (1/1440 inch, y growing
// downwards). The window implements it over a kept image; tests implement it
// as a recorder.

#include <cstdint>
#include <limits>
#include <string>

namespace sanvelo {

// 24-bit colour as 0x00BBGGRR.
using Colour = std::uint32_t;

inline constexpr Colour LabelColor = 0x0000FFFF;     // yellow
inline constexpr Colour GridColorValue = 0x00008080; // olive: red 128, green 128, blue 0
inline constexpr Colour PulseColor = 0x0000FF00;     // green
inline constexpr Colour BackColour = 0x00004000;     // dark green, the window's too

enum class DrawStyle { Solid = 0, Dotted = 2 };

class Canvas {
public:
    virtual ~Canvas() = default;

    // Fills the kept image with the background colour; current position (0, 0).
    virtual void Cls() = 0;
    virtual void SetFontSize(float points) = 0;
    virtual float TextWidth(const std::string& text) const = 0;
    virtual float TextHeight(const std::string& text) const = 0;
    virtual float Width() const = 0;
    virtual float Height() const = 0;
    virtual void SetForeColor(Colour c) = 0;
    virtual void SetDrawStyle(DrawStyle s) = 0;
    virtual void SetDrawWidth(int pixels) = 0;
    virtual void SetCurrentX(float x) = 0;
    virtual void SetCurrentY(float y) = 0;
    virtual float CurrentX() const = 0;
    virtual float CurrentY() const = 0;
    // The system's button-face colour, for the reference lines.
    virtual Colour ButtonFaceColor() const = 0;

    // One point of the pen's width; current position (x, y).
    virtual void PSet(float x, float y) = 0;
    // From the current position to (x2, y2).
    virtual void LineTo(float x2, float y2) = 0;
    // Between two points; current position (x2, y2).
    virtual void Line(float x1, float y1, float x2, float y2) = 0;
    // From (x1, y1) by the offset (dx, dy).
    void LineBy(float x1, float y1, float dx, float dy) { Line(x1, y1, x1 + dx, y1 + dy); }

    // What the pixels are, for drawing no more than they can show. A canvas
    // that sets a line of its current pen as whole pixels, every pixel of the
    // column between the two ends of a line that stays in one column, answers
    // with the column x lies in; every other canvas (paper, a recorder, a
    // dotted or wider pen) with kNoColumn, and is then given every segment.
    static constexpr int kNoColumn = std::numeric_limits<int>::min();
    virtual int PixelColumn(float x) const
    {
        (void)x;
        return kNoColumn;
    }
    // True when (x, y) lands on a pixel inside the picture, where lines whose
    // ends all lie in one column set, together, that column's pixels from the
    // highest end to the lowest, whatever their order. Never for a canvas
    // without columns.
    virtual bool PixelInside(float x, float y) const
    {
        (void)x;
        (void)y;
        return false;
    }

    // Text drawn with its top-left corner at the current position; x advances
    // by the width drawn.
    virtual void Print(const std::string& text) = 0;
    // A number prints as its digits with one blank before (the sign's place)
    // and one after.
    void PrintNumber(long long number)
    {
        const unsigned long long magnitude =
            number < 0 ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
        std::string text(1, number < 0 ? '-' : ' ');
        text += std::to_string(magnitude);
        text += ' ';
        Print(text);
    }
};

} // namespace sanvelo
