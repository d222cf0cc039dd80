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
#include <QStaticText>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphs/canvas.h"

namespace sanvelo {

class Screen;

class CanvasWidget final : public QWidget, public Canvas {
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
    // A pixel, both coordinates whole; x is kNone where a point has no pixel.
    // (No std::optional: its flag byte, stored alone and read with the pixel,
    // stalls the read on every line.)
    struct Pixel {
        int x = 0, y = 0;
        bool known() const { return x != kNone; }
    };
    static constexpr int kNone = std::numeric_limits<int>::min();

    // The painter on the image, with the current pen and font.
    QPainter* painter();
    // Draws the pending span, closes the painter and lets go of the pixels:
    // the image is complete and may be shown, copied or replaced.
    void settle() const;
    // The image's pixels for direct drawing; false when there is no image.
    bool beginDirect()
    {
        if (m_bits && width() == m_imageWidth && height() == m_imageHeight)
            return true;
        return startDirect();
    }
    bool startDirect();
    bool inside(Pixel p) const
    {
        return static_cast<unsigned>(p.x) < static_cast<unsigned>(m_imageWidth) &&
               static_cast<unsigned>(p.y) < static_cast<unsigned>(m_imageHeight);
    }
    // A solid one-pixel line between two pixels of the image.
    void directLine(Pixel a, Pixel b);
    // The pixels x, top..bottom in the fore colour, joined with the pending
    // span when they touch it in the same column.
    void directSpan(int x, int top, int bottom);
    void flushSpan() const;
    // Asks for one repaint for everything drawn until the next paint.
    void changed();
    // The drawing state changed: the direct colour now, the painter's pen
    // when the painter is next needed.
    void stateChanged();
    void setResolution(QImage& image) const;
    void fitImage() const;

    // Twips become whole pixels: floor(twips / twipsPerPixel + 0.5).
    double toPixelX(float twips) const { return wholeBelow(static_cast<double>(twips) / m_tppX + 0.5); }
    double toPixelY(float twips) const { return wholeBelow(static_cast<double>(twips) / m_tppY + 0.5); }
    static double wholeBelow(double v);
    // The pixel of a point by the rule, by way of two memories of earlier
    // points: the span of twips that makes up the last pixel column (the rule
    // never goes down as x grows, so every x inside it lies in that column),
    // and the rows of the last few hundred heights (a graph's values are
    // whole numbers, so its points share a few hundred heights). The rule's
    // division is worked out once a column and once a height, not once a point.
    // x is kNone when the point is no number or lies too far off for a pixel.
    Pixel pixelOf(float x, float y)
    {
        const int column = x >= m_columnFrom && x < m_columnTo ? m_column : newColumn(x);
        if (column == kNone)
            return Pixel{kNone, 0};
        std::uint32_t bits;
        std::memcpy(&bits, &y, sizeof bits);
        const RowMemory& row = m_rows[(bits * 2654435761u) >> 24];
        if (row.used && row.bits == bits)
            return Pixel{column, row.row};
        const int r = newRow(y, bits);
        return Pixel{r == kNone ? kNone : column, r};
    }
    int newColumn(float x);
    // firstTwipsOf(column, m_tppX), worked out once for each column.
    float columnStart(int column);
    int newRow(float y, std::uint32_t bits);
    // The smallest float whose pixel by the rule is at least `pixel`.
    static float firstTwipsOf(int pixel, double twipsPerPixel);
    // The pixel of a line's start: usually the end of the line before.
    Pixel startPixelOf(float x, float y)
    {
        if (x == m_endX && y == m_endY)
            return m_endPixel;
        return pixelOf(x, y);
    }
    void drawPixelLine(double x1, double y1, double x2, double y2);

    double m_tppX;
    double m_tppY;
    // The twips from m_columnFrom up to m_columnTo are pixel column m_column
    // (empty until the first point).
    float m_columnFrom = 1.0f;
    float m_columnTo = 0.0f;
    int m_column = 0;
    // The first twips of every column met so far (NaN: not yet worked out);
    // they depend on nothing but the column and the twips per pixel.
    std::vector<float> m_columnStarts;
    struct RowMemory {
        std::uint32_t bits = 0; // of the float y
        int row = 0;
        bool used = false;
    };
    std::array<RowMemory, 256> m_rows{};
    // The last end point drawn to and its pixel, when it has one.
    float m_endX = std::numeric_limits<float>::quiet_NaN();
    float m_endY = 0;
    Pixel m_endPixel{kNone, 0};
    // The painter stays open on the image between drawing calls and is closed
    // before the image is shown, copied or replaced.
    mutable QImage m_image;
    mutable QPainter m_painter;
    // A 1x1 image at the screen's resolution: text is measured on it, so the
    // sizes hold even while the widget has no size of its own.
    QImage m_metricsDevice;
    QFont m_font;
    QFontMetricsF m_metrics;
    // Every text printed in the current font, laid out once: the graphs print
    // the same few dozen labels on every redraw.
    struct Label {
        QStaticText text;
        double advance = 0; // pixels
    };
    std::unordered_map<std::string, Label> m_labels;
    const Label& label(const std::string& text);
    // The painter's pen lags behind the drawing state until the painter is used.
    bool m_penChanged = true;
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
