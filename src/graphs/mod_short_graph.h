#pragma once

// The short-term graph: the last ShortSpan calendar days, one hour every XScale
// twips, high and low pressure as yellow bands closed per day, the pulse as a
// green line while the pulse box is ticked, and the readout of the reading
// under the mouse pointer. It draws a diary snapshot onto a canvas passed in,
// on the axis range of the snapshot's long-term load; it computes no range of
// its own.

#include <cstdint>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "graphs/canvas.h"
#include "graphs/geometry.h"
#include "readings/diary_snapshot.h"
#include "readings/reading.h"

namespace sanvelo {

class Clock;
class Screen;

class modShortGraph {
public:
    static constexpr std::int16_t DefaultSpan = 3;
    static constexpr std::int16_t MinSpan = 1;
    static constexpr std::int16_t MaxSpan = 7;
    static constexpr double WidthFactor = 1.2;

    // screen gives PixelSize; clock gives today.
    modShortGraph(const Clock& clock, const Screen& screen);

    // A stored span as the settings file holds it, taken to the nearest whole
    // number; anything outside 1 to 7 (a hand-edited 0, -1, 1000, or no
    // number at all) would divide by zero or walk backwards, so it becomes 3.
    static std::int16_t ValidSpan(double storedValue);
    // The span of the next redraws, as the window hands it over (through
    // ValidSpan); a span below 1 draws the frame alone.
    void SetShortSpan(std::int16_t span) { m_shortSpan = span; }

    // Clears the canvas and draws the grid, labels, reference lines and hour
    // ticks of ShortSpan days from ShortStart; leaves the geometry for the data
    // and the readout. Does nothing at all while the range is unset (either
    // end 0): the old image and the old geometry stay.
    void DrawShortFrame(Canvas& canvas, AxisRange range);

    // ShortStart from today, the frame on the snapshot's range, then the low,
    // high and (while ticked) pulse passes over its ShortReadings.
    void RedrawShort(Canvas& canvas, const DiarySnapshot& diary, bool pulseTicked);

    // "mm/dd hh:mm " High "-" Low of the first reading of the snapshot's
    // ShortReadings, in list order, at or after the minute under the pointer's
    // X (twips); empty when there is none or while no frame has measured the
    // scale. The window hands in the snapshot of the last redraw.
    std::string ShortReadout(const DiarySnapshot& diary, float X) const;

    std::int16_t ShortSpan() const { return m_shortSpan; }
    // What the last redraw and frame worked out.
    const DateTime& ShortStart() const { return m_shortStart; }
    std::int16_t PixelSize() const { return m_pixelSize; }
    Colour ReferenceColor() const { return m_referenceColor; }
    const AxisGeometry& Geometry() const { return m_geometry; }

private:
    // The plot's width: ShortSpan days of 24 hours.
    float plotWidth(const Canvas& canvas) const;
    // Day labels, hour ticks and the closing line.
    void drawTicks(Canvas& canvas, AxisRange range);
    // One pass over the readings from the first day on (`shown`, in list
    // order); `value` picks the series. The high pass closes the band at first-
    // and last-of-day readings.
    void drawPass(Canvas& canvas, const std::vector<Reading>& list, const std::vector<std::size_t>& shown,
                  std::int16_t Reading::*value, bool closeDays, int rangeBottom);

    const Clock& m_clock;
    const Screen& m_screen;

    std::int16_t m_shortSpan = DefaultSpan;
    DateTime m_shortStart;
    std::int16_t m_pixelSize = 15;
    Colour m_referenceColor = 0;
    AxisGeometry m_geometry;

    // The places in ShortReadings of the readings the passes draw; kept so
    // that its storage serves every redraw.
    std::vector<std::size_t> m_shown;
};

} // namespace sanvelo
