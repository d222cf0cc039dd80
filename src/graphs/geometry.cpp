/*
 * Turns the canvas size, label metrics, pressure range and day count into one scale per axis. The
 * inline placers and MinutesAtX then map values and times to canvas positions through those
 * scales, and a scale left at 0 marks the geometry as unusable.
 */
#include "graphs/geometry.h"

#include <cmath>

namespace sanvelo {

AxisGeometry AxisGeometry::Compute(double marginWidth, double textHeight, double canvasWidth, double canvasHeight,
                                   int rangeTop, int rangeBottom, double widthFactor, long long days)
{
    AxisGeometry g;
    g.LeftMargin = static_cast<float>(marginWidth);
    g.Baseline = static_cast<float>(canvasHeight - 2.0 * textHeight);
    const double range = static_cast<double>(rangeTop) - rangeBottom;
    if (range != 0.0)
        g.YScale = static_cast<float>((canvasHeight - 2.5 * textHeight) / range);
    if (days >= 1)
        g.XScale = static_cast<float>((canvasWidth - widthFactor * marginWidth) / static_cast<double>(days) / 24.0);
    return g;
}

bool AxisGeometry::usable() const
{
    return std::isfinite(YScale) && std::isfinite(XScale) && YScale != 0.0f && XScale != 0.0f;
}

std::optional<double> AxisGeometry::MinutesAtX(float x) const
{
    if (XScale == 0.0f)
        return std::nullopt;
    const double minutes = (static_cast<double>(x) - LeftMargin) * 60.0 / static_cast<double>(XScale);
    if (!std::isfinite(minutes))
        return std::nullopt;
    return minutes;
}

float AxisGeometry::FullHeight(int rangeTop, int rangeBottom) const
{
    return static_cast<float>(-(static_cast<double>(rangeTop) - rangeBottom) * static_cast<double>(YScale));
}

} // namespace sanvelo
