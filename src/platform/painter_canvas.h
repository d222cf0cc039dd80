#pragma once

// The graphs on paper: a canvas that paints through a QPainter into a
// rectangle of its device, at the device's own resolution, so a printed graph
// is drawn by the same graph code as the window's, at 600 or 1200 dots to the
// inch instead of 96. Twips stay twips; the rectangle's size in twips is the
// canvas size the graphs measure their scales from.
//
// The graphs count their small offsets and pen widths in screen pixels; here
// a pixel is what it is on a 96 dpi screen, 15 twips (1/96 inch), so labels
// keep their distance to their lines and a line is as thick as on the screen.
//
// The window's colours are made for its dark green ground. On white paper a
// yellow line cannot be seen and the grey of the reference lines fades into
// the paper, so each is printed in a paper colour of its own (PaperColour).

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <string>

#include "graphs/canvas.h"

class QPainter;

namespace sanvelo {

class PainterCanvas final : public Canvas {
public:
    // What the graphs ask for as the system's button face, the colour of
    // their dotted reference lines at 130 and 85.
    static constexpr Colour ReferenceOnPaper = 0x000000B4; // dark red
    // Twips of a screen pixel, the graphs' unit of offsets and pen widths.
    static constexpr double kPixelTwips = 15.0;

    // area: device pixels of the painter's device. The painter keeps its
    // state: the canvas saves it, clips to the area, and restores it when it
    // goes. font: the face of every text; the graphs set its size.
    PainterCanvas(QPainter& painter, const QRectF& area, const QFont& font);
    ~PainterCanvas() override;
    PainterCanvas(const PainterCanvas&) = delete;
    PainterCanvas& operator=(const PainterCanvas&) = delete;

    // The colour a graph colour prints in: the window's yellow as black, its
    // olive grid as a light grey that stays behind the data, its bright green
    // pulse as a darker green, the dark green ground as white; any other
    // colour as it is.
    static QColor PaperColour(Colour c);

    void Cls() override;
    void SetFontSize(float points) override;
    float TextWidth(const std::string& text) const override;
    float TextHeight(const std::string& text) const override;
    float Width() const override;
    float Height() const override;
    void SetForeColor(Colour c) override { m_colour = c; }
    void SetDrawStyle(DrawStyle s) override { m_style = s; }
    void SetDrawWidth(int pixels) override { m_drawWidth = pixels; }
    void SetCurrentX(float x) override { m_x = x; }
    void SetCurrentY(float y) override { m_y = y; }
    float CurrentX() const override { return m_x; }
    float CurrentY() const override { return m_y; }
    Colour ButtonFaceColor() const override { return ReferenceOnPaper; }
    void PSet(float x, float y) override;
    void LineTo(float x2, float y2) override;
    void Line(float x1, float y1, float x2, float y2) override;
    void Print(const std::string& text) override;

    // Device pixels of a point given in twips.
    QPointF ToDevice(float x, float y) const;
    double DotsPerInchX() const { return m_dpiX; }
    double DotsPerInchY() const { return m_dpiY; }

private:
    // The pen width of DrawWidth screen pixels, in device pixels.
    double penWidth() const;

    QPainter& m_painter;
    QRectF m_area;
    double m_dpiX;
    double m_dpiY;
    QFont m_font;
    QFontMetricsF m_metrics;
    Colour m_colour = 0;
    DrawStyle m_style = DrawStyle::Solid;
    int m_drawWidth = 1;
    float m_x = 0, m_y = 0;
};

} // namespace sanvelo
