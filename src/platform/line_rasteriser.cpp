#include "platform/line_rasteriser.h"

#include <cstdlib>
#include <utility>

namespace sanvelo {

namespace {

// The minor coordinate is carried in 16.16 fixed point, as the engine carries it.
constexpr int kFixedShift = 16;
constexpr std::int64_t kFixedOne = std::int64_t{1} << kFixedShift;
// The engine takes the end points in 26.6 fixed point (64ths of a pixel) and
// works out the first pixel centre in those units; whole pixel ends make the
// fraction a whole or a half pixel.
constexpr int kSubpixelShift = 6;
constexpr int kWholePixel = 1 << kSubpixelShift;
constexpr int kHalfPixel = kWholePixel / 2;

static_assert((std::int64_t{LineRasteriser::kMaxSide - 1} << kFixedShift) <= INT32_MAX,
              "every pixel coordinate must fit in 16.16 in an int");

// The step of a line's minor coordinate per pixel of its major one, in 16.16,
// cut towards zero as the engine's integer division cuts it. |minor| <= |major|,
// so the step lies within one pixel either way.
int fixedStep(int minor, int major)
{
    return static_cast<int>((static_cast<std::int64_t>(minor) * kFixedOne) / major);
}

// The minor coordinate, in 16.16, of the first pixel of a line starting at
// whole pixel `start`: the square cap moves the start half a pixel back along
// the major axis, so the minor coordinate goes back half a step; moving on to
// the centre of the first pixel adds half a pixel's worth of step, and the
// engine rounds that up by another half pixel for a rising line. (In 16.16 it
// comes to start plus half the step, rounded up, for a rising line, and to
// start exactly for a falling one.)
int firstMinor(int start, int step)
{
    const int onward = step > 0 ? kHalfPixel + kHalfPixel : kHalfPixel;
    return static_cast<int>(static_cast<unsigned>(start) << kFixedShift) - (step >> 1) +
           ((onward * step) >> kSubpixelShift);
}

} // namespace

bool LineRasteriser::attach(std::uint32_t* bits, int width, int height, std::ptrdiff_t bytesPerLine)
{
    m_open = false;
    m_bits = nullptr;
    if (!bits || !fits(width, height))
        return false;
    m_bits = bits;
    m_stride = bytesPerLine / static_cast<std::ptrdiff_t>(sizeof(std::uint32_t));
    m_width = width;
    m_height = height;
    return true;
}

void LineRasteriser::setRun()
{
    m_open = false;
    if (!m_bits)
        return;
    const std::uint32_t pixel = m_pixel;
    const std::ptrdiff_t stride = m_stride;
    std::uint32_t* p = m_bits + m_run.top * stride + m_run.x;
    for (int n = m_run.bottom - m_run.top; n >= 0; --n, p += stride)
        *p = pixel;
}

void LineRasteriser::startRun(int x, int top, int bottom)
{
    flush();
    m_run = {x, top, bottom};
    m_open = true;
}

void LineRasteriser::slopedLine(int x1, int y1, int x2, int y2)
{
    // Set at once, even beside a collected run: every pixel drawn until the
    // colour changes has the same colour, so the order does not matter.
    const std::ptrdiff_t stride = m_stride;
    const std::uint32_t pixel = m_pixel;
    if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
        // Steep: one pixel a row, from the top.
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int step = fixedStep(x2 - x1, y2 - y1);
        int x = firstMinor(x1, step);
        std::uint32_t* row = m_bits + y1 * stride;
        for (int y = y1; y <= y2; ++y, row += stride, x += step)
            row[x >> kFixedShift] = pixel;
        return;
    }
    // Shallow or diagonal: one pixel a column, from the left.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 == y2) {
        std::uint32_t* row = m_bits + y1 * stride;
        std::fill(row + x1, row + x2 + 1, pixel);
        return;
    }
    const int step = fixedStep(y2 - y1, x2 - x1);
    int y = firstMinor(y1, step);
    for (int x = x1; x <= x2; ++x, y += step)
        m_bits[(y >> kFixedShift) * stride + x] = pixel;
}

} // namespace sanvelo
