#pragma once

// The pieces both graph frames share: the geometry measured on the canvas, the
// dotted reference lines at 130 and 85, and the pressure grid with its labels.
// Each frame calls them in its own order with its own width factor and colours.

#include <string>

#include "graphs/canvas.h"
#include "graphs/geometry.h"

namespace sanvelo {

inline constexpr float kFrameFontSize = 8.0f;
inline constexpr int kReferenceHigh = 130;
inline constexpr int kReferenceLow = 85;

// Sets the font size to 8 points and measures LeftMargin, Baseline, YScale and
// XScale for the canvas's current size (a zero range or days < 1 leave that
// scale 0, see AxisGeometry).
AxisGeometry MeasureFrame(Canvas& canvas, int rangeTop, int rangeBottom, double widthFactor, long long days);

// The width of the plot, days x 24 hours. With no day to show (days < 1) the
// grid still spans the room right of the labels, as it does for any day count.
float PlotWidth(const Canvas& canvas, const AxisGeometry& g, double widthFactor, long long days);

// CurrentX/CurrentY to (x, y), then Print: a text as it stands, a number with
// its blank before and after.
void PrintAt(Canvas& canvas, float x, float y, const std::string& text);
void PrintAt(Canvas& canvas, float x, float y, long long number);

// Dotted lines in the reference colour at 130, then 85, across the plot;
// leaves the canvas solid with the grid colour.
void DrawReferenceLines(Canvas& canvas, const AxisGeometry& g, int rangeBottom, float plotWidth, Colour referenceColor,
                        Colour gridColor);

// From RangeBottom up to RangeTop by gridStep: a grid line at each value but
// 130 (its reference line lies there), and the value right-aligned in five
// characters at the left edge, its top pixelSize x 4 above the line.
void DrawPressureGrid(Canvas& canvas, const AxisGeometry& g, int rangeTop, int rangeBottom, int gridStep,
                      float plotWidth, int pixelSize, Colour gridColor, Colour labelColor);

// The least canvas, in twips, on which a frame's labels stand clear of one
// another: the pressure labels of the usual range, 40 to 180 (a diary without
// a reading above 180), at least one text height apart, and `days` day labels
// of two digits with at least a blank between them. A wider range, or a
// long-term graph of many months, labels more closely at any size.
struct LabelRoom {
    double width = 0;
    double height = 0;
};
LabelRoom FrameLabelRoom(Canvas& canvas, double widthFactor, int days);

} // namespace sanvelo
