#pragma once

// The canvas behind picLongGraph and picShortGraph: a widget that keeps an
// image of its size, draws into it in twips, and only shows that image when it
// paints, so what is on screen is always the result of the last redraw.
//
// The image has the screen's own pixels: at 150 % a widget 100 pixels wide
// keeps an image 150 pixels wide, drawn with two thirds of the twips to a
// pixel, and shown one to one. A line is then one screen pixel wide all along;
// an image of the widget's size stretched by one and a half would show it one
// and two pixels wide by turns.
//
// A redraw of a long diary is tens of thousands of one-pixel solid lines, most
// of them a few pixels long and many inside one pixel column. Those go to the
// line rasteriser, which sets them straight into the image's scanlines where
// QPainter would set them. Everything else (text, dotted or wider pens, lines
// reaching outside the image) goes through QPainter.

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "graphs/canvas.h"
#include "platform/line_rasteriser.h"
#include "platform/pixel_mapping.h"

namespace sanvelo {

class Screen;

class CanvasWidget final : public QWidget, public Canvas {
    Q_OBJECT
public:
    // Twips per pixel (of the widget's own, device-independent pixels) are
    // taken from the screen once, here.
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
    // Columns of the image while the pen is the rasteriser's.
    int PixelColumn(float x) const override;
    bool PixelInside(float x, float y) const override;

    // The kept image as it stands (for tests and screenshots), in the
    // screen's pixels.
    const QImage& image() const;
    // Twips per pixel of the widget (device-independent) and of its image.
    double twipsPerPixelX() const { return m_tppX; }
    double twipsPerPixelY() const { return m_tppY; }
    double twipsPerImagePixelX() const { return m_map.twipsPerPixelX(); }
    double twipsPerImagePixelY() const { return m_map.twipsPerPixelY(); }

    static QColor toQColor(Colour c);
    static Colour fromQColor(const QColor& c);

    // What a screen reader hears as the graph's description, worked out only
    // when one asks: it goes over every reading shown, which a diary of a
    // million readings should not pay for at every redraw nobody listens to.
    // Setting it tells assistive tools the description changed.
    void SetDescription(std::function<QString()> describe);
    QString Description() const;

    // The keyboard's cursor over the graph: a line across it at x (twips),
    // or none. It is shown over the kept image, never drawn into it, so the
    // image stays the graph the last redraw drew.
    void SetKeyboardCursor(std::optional<float> xTwips);
    std::optional<float> KeyboardCursor() const { return m_cursorX; }
    // The colours of the focus frame and of the cursor, clear on the graph's
    // dark green.
    static QColor FocusColour() { return QColor(0xFF, 0xD8, 0x00); }
    static QColor CursorColour() { return QColor(0xFF, 0xFF, 0xFF); }
    static constexpr int FocusWidth = 2;

signals:
    // The mouse position in twips, for the short-term graph's readout.
    void mouseMovedTwips(float x, float y);
    // A key that moves the keyboard's cursor (Left, Right, Home, End, Page Up,
    // Page Down) or takes it away (Escape), pressed while the graph has the
    // focus.
    void cursorKeyPressed(int key);
    // The graph got (true) or lost the keyboard focus.
    void focusChanged(bool in);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    using Pixel = PixelMapping::Pixel;

    // The image in the widget's size in the screen's pixels, the old drawing
    // kept at the top left.
    void fitImage() const;
    // The widget's size in the screen's pixels, at the ratio the image is
    // drawn for.
    QSize imageSize(double ratio) const;
    static void setResolution(QImage& image, double twipsPerPixelX, double twipsPerPixelY);
    // Sets what the rasteriser holds back, closes the painter and lets go of
    // the pixels: the image is complete and may be shown, copied or replaced.
    void settle() const;
    // Asks for one repaint for everything drawn until the next paint.
    void changed();
    // The drawing state changed: the rasteriser's colour now, the painter's
    // pen when the painter is next needed.
    void stateChanged();

    // True when the rasteriser draws into the current image.
    bool beginDirect()
    {
        if (m_raster.attached() && size() == m_fitted)
            return true;
        return startDirect();
    }
    bool startDirect();

    // The painter on the image, with the current pen and font; null when
    // there is no image.
    QPainter* painter();
    void drawPixelLine(double x1, double y1, double x2, double y2);

    // Twips per device-independent pixel, from the screen.
    double m_tppX;
    double m_tppY;
    // Screen pixels per widget pixel the image is drawn for, and the mapping
    // of twips to the image's pixels at that ratio. They change together,
    // only when the image is replaced.
    mutable double m_ratio = 1.0;
    mutable PixelMapping m_map;
    // The widget's size the image was made for.
    mutable QSize m_fitted;
    // The pixels of the image for one-pixel solid lines; detached while the
    // image may be shared with a copy handed out.
    mutable LineRasteriser m_raster;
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
    // Solid and one pixel wide: lines may go to the rasteriser.
    bool m_directPen = true;
    bool m_updateRequested = false;
    Colour m_colour = 0;
    DrawStyle m_style = DrawStyle::Solid;
    int m_drawWidth = 1;
    float m_x = 0, m_y = 0;
    std::optional<float> m_cursorX;
    std::function<QString()> m_describe;
    mutable std::optional<QString> m_description;
};

} // namespace sanvelo
