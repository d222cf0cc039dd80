#pragma once

// The plainest canvas that can draw the graphs: a QImage and one QPainter
// call per operation (drawLine per Line, drawPoint per PSet, drawText per
// Print), with the twips-to-pixel rule, pen and font of the window's canvas.
// It is the yardstick the fast canvas must match pixel for pixel, and the
// speed it must beat.

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>

#include "graphs/canvas.h"

namespace sanvelo::test {

class ReferenceCanvas final : public Canvas {
public:
    // An image of width x height pixels at twipsPerPixel both ways; the
    // button face is the colour the reference lines get.
    ReferenceCanvas(int width, int height, double twipsPerPixel, Colour buttonFace);
    ~ReferenceCanvas() override;

    void Cls() override;
    void SetFontSize(float points) override;
    float TextWidth(const std::string& text) const override;
    float TextHeight(const std::string& text) const override;
    float Width() const override;
    float Height() const override;
    void SetForeColor(Colour c) override;
    void SetDrawStyle(DrawStyle s) override;
    void SetDrawWidth(int pixels) override;
    void SetCurrentX(float x) override { m_x = x; }
    void SetCurrentY(float y) override { m_y = y; }
    float CurrentX() const override { return m_x; }
    float CurrentY() const override { return m_y; }
    Colour ButtonFaceColor() const override { return m_buttonFace; }
    void PSet(float x, float y) override;
    void LineTo(float x2, float y2) override;
    void Line(float x1, float y1, float x2, float y2) override;
    void Print(const std::string& text) override;

    // The image as drawn so far.
    const QImage& image();

private:
    double toPixel(float twips) const;
    void updatePen();

    double m_tpp;
    Colour m_buttonFace;
    QImage m_image;
    QPainter m_painter;
    QImage m_metricsDevice;
    QFont m_font;
    QFontMetricsF m_metrics;
    Colour m_colour = 0;
    DrawStyle m_style = DrawStyle::Solid;
    int m_drawWidth = 1;
    float m_x = 0, m_y = 0;
};

} // namespace sanvelo::test
