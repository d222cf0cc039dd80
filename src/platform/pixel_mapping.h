#pragma once

// Twips become whole pixels on the canvas by one rule,
// floor(twips / twipsPerPixel + 0.5), for every operation, so that a point set
// by PSet and the end of a line drawn to the same twips meet on one pixel.
// Rounding, not cutting: the graphs compute in single precision, and a line
// meant for 1500 twips that arrives as 1499.9998 must land on pixel 100 like
// its neighbours, not on 99.
//
// A redraw maps tens of thousands of points, so the division is remembered:
// the span of twips that makes up the last pixel column (the rule never goes
// down as x grows, so every x inside it lies in that column), the rows of the
// last few hundred heights (a graph's values are whole numbers, so its points
// share a few hundred heights), and the last end point drawn to, which is
// usually where the next line starts.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace sanvelo {

class PixelMapping {
public:
    // x is kNone where a point has no pixel: no number, or too far off.
    // (No std::optional: its flag byte, stored alone and read with the pixel,
    // stalls the read on every line.)
    struct Pixel {
        int x = 0, y = 0;
        bool known() const { return x != kNone; }
    };
    static constexpr int kNone = std::numeric_limits<int>::min();
    // Pixel coordinates from here on lie far off any canvas (a screen is a few
    // thousand pixels). A point so far out gets no pixel, which keeps every
    // pixel coordinate well inside an int; a line reaching so far is cut near
    // the image before the painter sees it, so the course of its visible part
    // survives the rounding of coordinates that large.
    static constexpr double kFarPixels = 1 << 20;
    static bool near(double px) { return std::isfinite(px) && std::fabs(px) < kFarPixels; }

    PixelMapping(double twipsPerPixelX, double twipsPerPixelY);

    double twipsPerPixelX() const { return m_tppX; }
    double twipsPerPixelY() const { return m_tppY; }
    // The rule itself, for coordinates that may have no pixel.
    double toPixelX(float twips) const { return wholeBelow(static_cast<double>(twips) / m_tppX + 0.5); }
    double toPixelY(float twips) const { return wholeBelow(static_cast<double>(twips) / m_tppY + 0.5); }

    // The pixel of a point by the rule, by way of the column and row memories.
    Pixel pixelOf(float x, float y)
    {
        const int column = x >= m_columnFrom && x < m_columnTo ? m_column : newColumn(x);
        if (column == kNone)
            return Pixel{kNone, 0};
        std::uint32_t bits;
        std::memcpy(&bits, &y, sizeof bits);
        const RowMemory& row = m_rows[slotOf(bits)];
        if (row.used && row.bits == bits)
            return Pixel{column, row.row};
        const int r = newRow(y, bits);
        return Pixel{r == kNone ? kNone : column, r};
    }
    // The pixel of a line's start: usually the end of the line before.
    Pixel startOf(float x, float y)
    {
        if (x == m_endX && y == m_endY)
            return m_endPixel;
        return pixelOf(x, y);
    }
    // The pixel of a line's end or of a point, kept for the next start.
    Pixel endOf(float x, float y)
    {
        const Pixel at = pixelOf(x, y);
        m_endX = x;
        m_endY = y;
        m_endPixel = at;
        return at;
    }

private:
    // floor(v) for the rule; std::floor is a library call on the baseline
    // x86-64 target.
    static double wholeBelow(double v);
    // The smallest float whose pixel by the rule is at least `pixel`.
    static float firstTwipsOf(int pixel, double twipsPerPixel);
    int newColumn(float x);
    // firstTwipsOf(column, m_tppX), worked out once for each column.
    float columnStart(int column);
    int newRow(float y, std::uint32_t bits);

    // Heights are remembered in a table of 2^kRowSlotBits rows, the slot
    // picked by Knuth's multiplicative hash of the float's bits: 2^32 over the
    // golden ratio spreads nearby floats, which differ in their low bits, over
    // the top bits that choose the slot.
    static constexpr int kRowSlotBits = 8;
    static constexpr std::uint32_t kGoldenRatioHash = 2654435761u;
    static std::size_t slotOf(std::uint32_t bits) { return (bits * kGoldenRatioHash) >> (32 - kRowSlotBits); }
    // Columns from here on are far outside any image and not kept.
    static constexpr int kKeptColumns = 1 << 16;

    double m_tppX;
    double m_tppY;
    // The twips from m_columnFrom up to m_columnTo are pixel column m_column
    // (empty until the first point).
    float m_columnFrom = 1.0f;
    float m_columnTo = 0.0f;
    int m_column = 0;
    // The first twips of every column met so far (NaN: not yet worked out);
    // they depend on nothing but the column and the twips per pixel.
    std::vector<float> m_columnStarts;
    struct RowMemory {
        std::uint32_t bits = 0; // of the float y
        int row = 0;
        bool used = false;
    };
    std::array<RowMemory, std::size_t{1} << kRowSlotBits> m_rows{};
    // The last end point drawn to and its pixel, when it has one.
    float m_endX = std::numeric_limits<float>::quiet_NaN();
    float m_endY = 0;
    Pixel m_endPixel{kNone, 0};
};

} // namespace sanvelo
