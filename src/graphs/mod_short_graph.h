#pragma once

// The short-term graph: the last ShortSpan calendar days, one hour every XScale
// twips, high and low pressure as yellow bands closed per day, the pulse as a
// green line while the pulse box is ticked, and the readout of the reading
// under the mouse pointer.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "graphs/canvas.h"
#include "graphs/geometry.h"
#include "readings/data_file.h"
#include "readings/reading.h"

namespace sanvelo {

class Clock;
class Screen;

// The pressure-axis range, as the last long-term load left it.
struct AxisRange {
    std::int16_t top = 0;
    std::int16_t bottom = 0;
};

class modShortGraph {
public:
    // The short-term graph computes no range of its own: it asks the long-term
    // graph's last load for it on every frame.
    using RangeSource = std::function<AxisRange()>;

    static constexpr std::int16_t DefaultSpan = 3;
    static constexpr std::int16_t MinSpan = 1;
    static constexpr std::int16_t MaxSpan = 7;
    static constexpr double WidthFactor = 1.2;

    modShortGraph(QString dataPath, const Clock& clock, const Screen& screen, RangeSource range);
    // Wires the range to two variables that outlive this object (the long-term
    // graph's RangeTop and RangeBottom).
    modShortGraph(QString dataPath, const Clock& clock, const Screen& screen, const std::int16_t& rangeTop,
                  const std::int16_t& rangeBottom);

    // A stored span as the settings file holds it, taken to the nearest whole
    // number; anything outside 1 to 7 (a hand-edited 0, -1, 1000, or no
    // number at all) would divide by zero or walk backwards, so it becomes 3.
    static std::int16_t ValidSpan(double storedValue);
    void SetShortSpan(double storedValue) { ShortSpan = ValidSpan(storedValue); }

    // Reloads ShortReadings/ShortCount from the data file and marks the days;
    // when the file cannot be opened the list stays as it was.
    void LoadShortReadings();
    // Clears the canvas and draws the grid, labels, reference lines and hour
    // ticks; leaves the geometry for the data and the readout. Does nothing
    // at all while the range is unset (RangeTop or RangeBottom 0).
    void DrawShortFrame(Canvas& canvas);
    // Day labels, hour ticks and the closing line, on the canvas of the last frame.
    void DrawShortTicks();
    void PrintAt(float x, float y, const std::string& text);
    void PrintAt(float x, float y, long long number);

    // Reload, frame, then the low, high and (while ticked) pulse passes.
    void RedrawShort(Canvas& canvas, bool pulseTicked);

    // "mm/dd hh:mm " High "-" Low of the first reading in list order at or
    // after the minute under the pointer's X (twips); empty when there is none
    // or while no frame has measured the scale.
    std::string ShortReadout(float X) const;

    std::vector<Reading> ShortReadings;
    int ShortCount = 0;
    std::int16_t ShortSpan = DefaultSpan;
    DateTime ShortStart;
    std::int16_t PixelSize = 15;
    std::int16_t GridStep = 10;
    Colour LabelColor = sanvelo::LabelColor;
    Colour GridColor = GridColorValue;
    Colour ReferenceColor = 0;
    AxisGeometry Geometry;

private:
    AxisRange currentRange() const { return m_range ? m_range() : AxisRange{}; }
    // The plot's width: ShortSpan days of 24 hours.
    float plotWidth() const;
    // One pass over the readings from the first day on (`shown`, in list
    // order); `value` picks the series. The high pass closes the band at first-
    // and last-of-day readings.
    void drawPass(Canvas& canvas, const std::vector<std::size_t>& shown, std::int16_t Reading::*value,
                  bool closeDays, int rangeBottom);

    QString m_dataPath;
    LoadMemo m_loadMemo; // for ShortReadings
    const Clock& m_clock;
    const Screen& m_screen;
    RangeSource m_range;
    // The canvas the last frame drew on; the ticks and PrintAt draw there.
    Canvas* m_canvas = nullptr;
    // The places in ShortReadings of the readings the passes draw.
    std::vector<std::size_t> m_shown;
};

} // namespace sanvelo
