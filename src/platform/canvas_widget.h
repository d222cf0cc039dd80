#pragma once

// The canvas behind picLongGraph and picShortGraph: a widget that keeps an
// image of its size, draws into it in twips, and only shows that image when it
// paints, so what is on screen is always the result of the last redraw.
//
// A redraw of a long diary is tens of thousands of one-pixel solid lines, most
// of them a few pixels long and many inside one pixel column. Those are set
// straight into the image's scanlines, pixel for pixel where QPainter's raster
// engine would set them, and runs of them inside one column are joined into
// one vertical span first. Everything else (text, dotted or wider pens, lines
// reaching outside the image) goes through QPainter.

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QWidget>

#include "graphs/canvas.h"

namespace sanvelo {

class Screen;

class CanvasWidget : public QWidget, public Canvas {
    Q_OBJECT
public:
    // Twips per pixel are taken from the screen once, here.
    explicit CanvasWidget(const Screen& screen, QWidget* parent = nullptr);
    ~CanvasWidget() override;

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
    Colour ButtonFaceColor() const override;
    void PSet(float x, float y) override;
    void LineTo(float x2, float y2) override;
    void Line(float x1, float y1, float x2, float y2) override;
    void Print(const std::string& text) override;

    // The kept image as it stands (for tests and screenshots).
    const QImage& image() const;
    double twipsPerPixelX() const { return m_tppX; }
    double twipsPerPixelY() const { return m_tppY; }

    static QColor toQColor(Colour c);
    static Colour fromQColor(const QColor& c);

signals:
    // The mouse position in twips, for the short-term graph's readout.
    void mouseMovedTwips(float x, float y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPainter* painter();
    // Draws the pending span, closes the painter and lets go of the pixels:
    // the image is complete and may be shown, copied or replaced.
    void settle() const;
    // The image's pixels for direct drawing; false when there is no image.
    bool beginDirect();
    bool insideImage(double px, double py) const
    {
        return px >= 0.0 && py >= 0.0 && px < m_imageWidth && py < m_imageHeight;
    }
    // A solid one-pixel line between two pixels of the image.
    void directLine(int x1, int y1, int x2, int y2);
    // The pixels x, top..bottom in the fore colour, joined with the pending
    // span when they touch it in the same column.
    void directSpan(int x, int top, int bottom);
    void flushSpan() const;
    // Asks for one repaint for everything drawn until the next paint.
    void changed();
    void updatePen();
    void setResolution(QImage& image) const;
    void fitImage() const;
    double toPixelX(float twips) const;
    double toPixelY(float twips) const;
    void drawPixelLine(double x1, double y1, double x2, double y2);

    double m_tppX;
    double m_tppY;
    // The painter stays open on the image between drawing calls and is closed
    // before the image is shown, copied or replaced.
    mutable QImage m_image;
    mutable QPainter m_painter;
    // A 1x1 image at the screen's resolution: text is measured on it, so the
    // sizes hold even while the widget has no size of its own.
    QImage m_metricsDevice;
    QFont m_font;
    QFontMetricsF m_metrics;
    QPen m_pen;
    // Solid and one pixel wide: lines may be drawn directly.
    bool m_directPen = true;
    // The first pixel of the image while drawing directly; null while the
    // image may be shared with a copy handed out.
    mutable QRgb* m_bits = nullptr;
    qsizetype m_stride = 0; // pixels from one scanline to the next
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    QRgb m_pixel = 0xFF000000; // the fore colour as the image stores it
    // A vertical run of pixels in the fore colour not yet set.
    struct Span {
        int x = 0, top = 0, bottom = 0;
    };
    mutable Span m_span;
    mutable bool m_spanOpen = false;
    bool m_updateRequested = false;
    Colour m_colour = 0;
    DrawStyle m_style = DrawStyle::Solid;
    int m_drawWidth = 1;
    float m_x = 0, m_y = 0;
};

} // namespace sanvelo
