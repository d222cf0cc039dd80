/*
 * Walks both images row by row and compares raw pixel values. It counts every difference and
 * records the first one in scan order, top row first and left to right.
 */
#include "support/image_difference.h"

#include <cstdio>

namespace sanvelo::test {

std::string ImageDifference(const QImage& fast, const QImage& plain)
{
    if (fast.size() != plain.size())
        return "sizes differ";
    int differing = 0;
    std::string first;
    for (int y = 0; y < fast.height(); ++y) {
        // Each row is read as QRgb words, so both images need a 32-bit-per-pixel format.
        const auto* rowA = reinterpret_cast<const QRgb*>(fast.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        for (int x = 0; x < fast.width(); ++x) {
            const QRgb a = rowA[x], b = rowB[x];
            if (a == b)
                continue;
            // Only the first difference is formatted. For example, three differing pixels give "3
            // pixels differ, first at (x, y): aarrggbb instead of aarrggbb".
            if (differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, " first at (%d, %d): %08x instead of %08x", x, y, a, b);
                first = text;
            }
        }
    }
    return differing == 0 ? std::string() : std::to_string(differing) + " pixels differ," + first;
}

} // namespace sanvelo::test
