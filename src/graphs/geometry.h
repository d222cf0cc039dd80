#pragma once

// The axis geometry of a graph as a plain value: where a pressure value and a
// time lie on the canvas. Computed in double precision, held in single.

#include <cstdint>
#include <optional>

#include "common/calendar.h"

namespace sanvelo {

struct AxisGeometry {
    float LeftMargin = 0; // width of the pressure labels; x of the first day
    float Baseline = 0;   // y of RangeBottom
    float YScale = 0;     // twips per unit of pressure
    float XScale = 0;     // twips per hour

    // marginWidth: TextWidth("00000") at 8 points; textHeight: TextHeight("H").
    // A range of zero height or a day count below 1 has no scale: that scale is
    // left 0 and usable() is false, so the caller draws the frame alone.
    static AxisGeometry Compute(double marginWidth, double textHeight, double canvasWidth, double canvasHeight,
                                int rangeTop, int rangeBottom, double widthFactor, long long days);

    // Both scales finite and non-zero: the data can be placed.
    bool usable() const;

    // The places below are worked out for every reading of every redraw, so
    // they are inline.

    // x of the time `minutes` whole minutes after 00:00 of the first day.
    float XAtMinutes(long long minutes) const
    {
        return static_cast<float>(static_cast<double>(LeftMargin) +
                                  static_cast<double>(XScale) * static_cast<double>(minutes) / 60.0);
    }
    float XAt(const DateTime& start, const DateTime& t) const { return XAtMinutes(MinuteDiff(start, t)); }
    // x of `hours` whole hours after 00:00 of the first day (day i begins at 24 * i).
    float XAtHours(long long hours) const
    {
        return static_cast<float>(static_cast<double>(LeftMargin) + static_cast<double>(hours) * XScale);
    }
    float YAt(double value, int rangeBottom) const
    {
        return static_cast<float>(static_cast<double>(Baseline) - (value - rangeBottom) * static_cast<double>(YScale));
    }
    // The way back from x to time, as the readout under the mouse needs it:
    // the minutes after 00:00 of the first day at x, not yet whole. Nothing
    // while there is no time scale.
    std::optional<double> MinutesAtX(float x) const;
    // The upward offset from the baseline to the top of the plot.
    float FullHeight(int rangeTop, int rangeBottom) const;
};

} // namespace sanvelo
