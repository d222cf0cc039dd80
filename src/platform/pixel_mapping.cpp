#include "platform/pixel_mapping.h"

namespace sanvelo {

PixelMapping::PixelMapping(double twipsPerPixelX, double twipsPerPixelY)
    : m_tppX(twipsPerPixelX), m_tppY(twipsPerPixelY)
{
}

double PixelMapping::wholeBelow(double v)
{
    // From 2^52 on every double is whole already (its 52 fraction bits are all
    // spent above the point), and NaN and the infinities come back as they are.
    constexpr double kAllWhole = 4503599627370496.0;
    if (!(std::fabs(v) < kAllWhole))
        return v;
    const double cut = static_cast<double>(static_cast<long long>(v));
    return cut > v ? cut - 1.0 : cut;
}

float PixelMapping::firstTwipsOf(int pixel, double twipsPerPixel)
{
    auto reaches = [&](float twips) { return wholeBelow(static_cast<double>(twips) / twipsPerPixel + 0.5) >= pixel; };
    // The boundary lies where twips / twipsPerPixel + 0.5 is `pixel`; in
    // single precision it is a few steps from there at most.
    float at = static_cast<float>(twipsPerPixel * (pixel - 0.5));
    constexpr float kDown = -std::numeric_limits<float>::infinity();
    constexpr float kUp = std::numeric_limits<float>::infinity();
    if (reaches(at)) {
        while (reaches(std::nextafter(at, kDown)))
            at = std::nextafter(at, kDown);
    } else {
        do
            at = std::nextafter(at, kUp);
        while (!reaches(at));
    }
    return at;
}

int PixelMapping::newColumn(float x)
{
    const double px = toPixelX(x);
    if (!near(px))
        return kNone;
    const int column = static_cast<int>(px);
    m_column = column;
    m_columnFrom = columnStart(column);
    m_columnTo = columnStart(column + 1);
    return column;
}

float PixelMapping::columnStart(int column)
{
    if (column < 0 || column >= kKeptColumns)
        return firstTwipsOf(column, m_tppX);
    const auto at = static_cast<std::size_t>(column);
    if (at >= m_columnStarts.size())
        m_columnStarts.resize(at + 1, std::numeric_limits<float>::quiet_NaN());
    float& start = m_columnStarts[at];
    if (std::isnan(start))
        start = firstTwipsOf(column, m_tppX);
    return start;
}

int PixelMapping::newRow(float y, std::uint32_t bits)
{
    const double py = toPixelY(y);
    if (!near(py))
        return kNone;
    m_rows[slotOf(bits)] = {bits, static_cast<int>(py), true};
    return static_cast<int>(py);
}

} // namespace sanvelo
