#include "graphs/frame_common.h"

#include "common/numbers.h"

namespace sanvelo {

AxisGeometry MeasureFrame(Canvas& canvas, int rangeTop, int rangeBottom, double widthFactor, long long days)
{
    canvas.SetFontSize(kFrameFontSize);
    return AxisGeometry::Compute(canvas.TextWidth("00000"), canvas.TextHeight("H"), canvas.Width(), canvas.Height(),
                                 rangeTop, rangeBottom, widthFactor, days);
}

float PlotWidth(const Canvas& canvas, const AxisGeometry& g, double widthFactor, long long days)
{
    if (days < 1)
        return static_cast<float>(static_cast<double>(canvas.Width()) - widthFactor * g.LeftMargin);
    return static_cast<float>(static_cast<double>(days) * 24.0 * g.XScale);
}

void PrintAt(Canvas& canvas, float x, float y, const std::string& text)
{
    canvas.SetCurrentX(x);
    canvas.SetCurrentY(y);
    canvas.Print(text);
}

void PrintAt(Canvas& canvas, float x, float y, long long number)
{
    canvas.SetCurrentX(x);
    canvas.SetCurrentY(y);
    canvas.PrintNumber(number);
}

void DrawReferenceLines(Canvas& canvas, const AxisGeometry& g, int rangeBottom, float plotWidth, Colour referenceColor,
                        Colour gridColor)
{
    canvas.SetDrawStyle(DrawStyle::Dotted);
    canvas.SetForeColor(referenceColor);
    for (int v : {kReferenceHigh, kReferenceLow})
        canvas.LineBy(g.LeftMargin, g.YAt(v, rangeBottom), plotWidth, 0.0f);
    canvas.SetDrawStyle(DrawStyle::Solid);
    canvas.SetForeColor(gridColor);
}

void DrawPressureGrid(Canvas& canvas, const AxisGeometry& g, int rangeTop, int rangeBottom, int gridStep,
                      float plotWidth, int pixelSize, Colour gridColor, Colour labelColor)
{
    if (gridStep < 1)
        return; // a step that never advances would never end
    // In long long: a range from -32768 to 32767 plus one step still fits.
    const long long span = static_cast<long long>(rangeTop) - rangeBottom;
    const float labelRaise = 4.0f * static_cast<float>(pixelSize);
    for (long long t = 0; t <= span; t += gridStep) {
        const long long v = rangeBottom + t;
        const float y = g.YAt(static_cast<double>(v), rangeBottom);
        if (v != kReferenceHigh) {
            canvas.SetForeColor(gridColor);
            canvas.LineBy(g.LeftMargin, y, plotWidth, 0.0f);
        }
        canvas.SetForeColor(labelColor);
        PrintAt(canvas, 0.0f, y - labelRaise, RightAlign(NumberText(static_cast<double>(v)), 5));
    }
}

LabelRoom FrameLabelRoom(Canvas& canvas, double widthFactor, int days)
{
    constexpr int usualTop = 180;
    constexpr int usualBottom = 40;
    constexpr int gridStep = 10;
    canvas.SetFontSize(kFrameFontSize);
    const double textHeight = canvas.TextHeight("H");
    // The plot stands 2.5 text heights shorter than the canvas (AxisGeometry);
    // its grid steps must each be a text height at least.
    const double height = textHeight * (2.5 + double(usualTop - usualBottom) / gridStep);
    // Day i's label prints " dd " from the start of day i: the digits of one
    // end where the next one's blank begins when a day is " dd" wide.
    const double width = widthFactor * canvas.TextWidth("00000") + days * double(canvas.TextWidth(" 00"));
    return {width, height};
}

} // namespace sanvelo
