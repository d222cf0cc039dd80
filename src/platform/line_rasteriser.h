#pragma once

// One-pixel solid lines set straight into 32-bit scanlines, pixel for pixel
// where QPainter's raster engine sets them, without a painter.
//
// What it matches: QPainter::drawLine on a QImage of 32-bit pixels with a
// cosmetic pen one pixel wide (width 0 or 1) in an opaque colour,
// Qt::SolidLine, the default Qt::SquareCap, no antialiasing and no
// transformation, between two points with whole pixel coordinates that both
// lie inside the image. The raster engine hands such a line to its cosmetic
// stroker, which
//  - steps along the major axis (x when |dx| >= |dy|, so a 45-degree line
//    steps in x) from the end with the smaller major coordinate, whichever end
//    the line was drawn from, so a line and its reverse set the same pixels;
//  - lengthens the line by half a pixel at both ends for the square caps,
//    which makes it set every pixel of the major axis from end to end, both
//    ends included (a flat cap would leave the far end off);
//  - carries the minor coordinate in 16.16 fixed point: the step is the minor
//    difference over the major one, cut towards zero, and the first value is
//    the start moved back half a step for the cap and then on to the centre of
//    the first pixel, rounded up for rising lines; each pixel's minor
//    coordinate is that value shifted down, so the cut-off fractions add up
//    along a long line exactly as the engine's do;
//  - sets a single pixel for a line whose ends are the same point.
// Every one of those pixels is set to the colour as it is, as the engine sets
// an opaque colour; a translucent one it would blend, and this would not.
//
// What it leaves to QPainter, and why: anything but the case above. A line
// with an end outside the image is first clipped by the engine, in floating
// point, to a rectangle a pixel or two larger than the image, and its stepping
// then starts from the cut point, not from a whole pixel (a line with both
// ends inside is never cut). Dotted pens carry a dash offset from pixel to
// pixel; wider pens are filled as polygons; text is glyphs; a side of kMaxSide
// or more does not fit the fixed point. None of them is frequent in a redraw,
// so matching them would buy nothing.
//
// Vertical runs inside one pixel column are collected and set once when
// they touch or overlap (a long diary draws many steps in each column): all
// of them have the same colour, so the pixels set are the same. What is
// collected is set before the colour changes and on flush(); until then the
// scanlines may lack the last run.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace sanvelo {

class LineRasteriser {
public:
    // Sides from here on are refused: a pixel coordinate moved into the
    // integer part of 16.16 fixed point must fit in an int.
    static constexpr int kMaxSide = 1 << 15;
    static bool fits(int width, int height)
    {
        return width > 0 && height > 0 && width < kMaxSide && height < kMaxSide;
    }

    // Draws into `height` scanlines of `width` pixels, `bytesPerLine` bytes
    // apart (a multiple of four, as QImage keeps them), from now on. Anything
    // collected for the pixels before is dropped, not set. False, and nothing
    // to draw into, when a side is empty or too large for the stepping.
    bool attach(std::uint32_t* bits, int width, int height, std::ptrdiff_t bytesPerLine);
    // Sets what is collected and lets go of the pixels.
    void detach()
    {
        flush();
        m_bits = nullptr;
    }
    bool attached() const { return m_bits != nullptr; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // False too for a coordinate of a point that has no pixel at all (INT_MIN).
    bool contains(int x, int y) const
    {
        return static_cast<unsigned>(x) < static_cast<unsigned>(m_width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(m_height);
    }

    // The pixel value of everything drawn from now on, as the scanlines hold
    // it (0xAARRGGBB for QImage's 32-bit formats). What is collected is set
    // first, in the colour it was drawn in.
    void setColour(std::uint32_t pixel)
    {
        flush();
        m_pixel = pixel;
    }

    // The line between two pixels, both inside the scanlines (contains()),
    // as the engine draws it.
    void line(int x1, int y1, int x2, int y2)
    {
        if (x1 == x2)
            span(x1, y1, y2);
        else
            slopedLine(x1, y1, x2, y2);
    }
    // The pixels of column x from y1 to y2 (either order), both inside.
    void span(int x, int y1, int y2)
    {
        const int top = std::min(y1, y2), bottom = std::max(y1, y2);
        // The common case of a long diary: one more step inside the column of
        // the collected run, which only makes the run longer.
        if (m_open && m_run.x == x && top <= m_run.bottom + 1 && bottom >= m_run.top - 1) {
            m_run.top = std::min(m_run.top, top);
            m_run.bottom = std::max(m_run.bottom, bottom);
            return;
        }
        startRun(x, top, bottom);
    }
    // Sets what is collected.
    void flush()
    {
        if (m_open)
            setRun();
    }
    // Forgets what is collected without setting it, for pixels about to be
    // filled over anyway.
    void discard() { m_open = false; }

private:
    void slopedLine(int x1, int y1, int x2, int y2);
    void startRun(int x, int top, int bottom);
    void setRun();

    std::uint32_t* m_bits = nullptr; // the first pixel; null while detached
    std::ptrdiff_t m_stride = 0;     // pixels from one scanline to the next
    int m_width = 0;
    int m_height = 0;
    std::uint32_t m_pixel = 0xFF000000;
    // A vertical run of pixels in the current colour not yet set.
    struct Run {
        int x = 0, top = 0, bottom = 0;
    };
    Run m_run;
    bool m_open = false;
};

} // namespace sanvelo
