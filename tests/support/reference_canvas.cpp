/*
 * Draws each graph operation straight onto an RGB32 QImage through one long-lived QPainter. Twips
 * become pixels by rounding to the nearest, and text is measured with the 8-point application font
 * at the same resolution. Each pen change rebuilds a cosmetic, square-capped pen. image() ends
 * painting so the pixels can be read, and the next drawing call begins the painter again through
 * updatePen. The current position follows every call, even when a non-finite coordinate stops it
 * from drawing.
 */
#include "support/reference_canvas.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

namespace sanvelo::test {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kMetresPerInch = 0.0254;

// Colour keeps red in its low byte and blue in bits 16 to 23, so 0x0000FF is pure red.
QColor toQColor(Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void setResolution(QImage& image, double tpp)
{
    // Matches the image's resolution to twipsPerPixel so font points become the same pixels: 15
    // twips per pixel is 96 dpi, or 3780 dots per metre after rounding.
    const int dpm = static_cast<int>(std::lround(kTwipsPerInch / tpp / kMetresPerInch));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
}

} // namespace

ReferenceCanvas::ReferenceCanvas(int width, int height, double twipsPerPixel, Colour buttonFace)
    : m_tpp(twipsPerPixel),
      m_buttonFace(buttonFace),
      m_image(width, height, QImage::Format_RGB32),
      m_metricsDevice(1, 1, QImage::Format_RGB32),
      m_font(QApplication::font()),
      m_metrics(m_font)
{
    setResolution(m_image, m_tpp);
    // Text is measured on a 1x1 image of the same resolution, so measuring works whether or not
    // the painter on m_image is active.
    setResolution(m_metricsDevice, m_tpp);
    m_image.fill(toQColor(BackColour));
    m_font.setPointSizeF(8.0);
    // m_metrics was first built from the default font in the initialiser list; it is rebuilt here
    // for the 8-point size at the set resolution.
    m_metrics = QFontMetricsF(m_font, &m_metricsDevice);
    m_painter.begin(&m_image);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setFont(m_font);
    updatePen();
}

ReferenceCanvas::~ReferenceCanvas()
{
    if (m_painter.isActive())
        m_painter.end();
}

const QImage& ReferenceCanvas::image()
{
    // Ending the painter flushes every pending stroke into the image; any later drawing call
    // begins a new painter.
    if (m_painter.isActive())
        m_painter.end();
    return m_image;
}

double ReferenceCanvas::toPixel(float twips) const { return std::floor(static_cast<double>(twips) / m_tpp + 0.5); }

void ReferenceCanvas::updatePen()
{
    QPen pen(toQColor(m_colour));
    pen.setCosmetic(true);
    // A width of zero or less is drawn one pixel wide, and a cosmetic pen's width is always in
    // pixels.
    pen.setWidth(std::max(1, m_drawWidth));
    pen.setCapStyle(Qt::SquareCap);
    if (m_style == DrawStyle::Dotted)
        pen.setDashPattern({1.0, 1.0});
    // This is also where a painter ended by image() begins again, with the same settings the
    // constructor used.
    if (!m_painter.isActive()) {
        m_painter.begin(&m_image);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setFont(m_font);
    }
    m_painter.setPen(pen);
}

void ReferenceCanvas::Cls()
{
    updatePen();
    m_painter.fillRect(m_image.rect(), toQColor(BackColour));
    m_x = m_y = 0;
}

void ReferenceCanvas::SetFontSize(float points)
{
    // Zero, negative and NaN sizes are ignored and keep the previous font.
    if (!(points > 0))
        return;
    m_font.setPointSizeF(points);
    m_metrics = QFontMetricsF(m_font, &m_metricsDevice);
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

float ReferenceCanvas::TextWidth(const std::string& text) const
{
    // The advance is in pixels of the metrics device, so it is scaled back to twips.
    return static_cast<float>(m_metrics.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))) *
                              m_tpp);
}

float ReferenceCanvas::TextHeight(const std::string&) const { return static_cast<float>(m_metrics.height() * m_tpp); }
float ReferenceCanvas::Width() const { return static_cast<float>(m_image.width() * m_tpp); }
float ReferenceCanvas::Height() const { return static_cast<float>(m_image.height() * m_tpp); }

void ReferenceCanvas::SetForeColor(Colour c)
{
    m_colour = c;
    updatePen();
}

void ReferenceCanvas::SetDrawStyle(DrawStyle s)
{
    m_style = s;
    updatePen();
}

void ReferenceCanvas::SetDrawWidth(int pixels)
{
    m_drawWidth = pixels;
    updatePen();
}

void ReferenceCanvas::PSet(float x, float y)
{
    m_x = x;
    m_y = y;
    const double px = toPixel(x), py = toPixel(y);
    if (!std::isfinite(px) || !std::isfinite(py))
        return;
    if (!m_painter.isActive())
        updatePen();
    m_painter.drawPoint(QPointF(px, py));
}

void ReferenceCanvas::LineTo(float x2, float y2) { Line(m_x, m_y, x2, y2); }

void ReferenceCanvas::Line(float x1, float y1, float x2, float y2)
{
    m_x = x2;
    m_y = y2;
    const double px1 = toPixel(x1), py1 = toPixel(y1), px2 = toPixel(x2), py2 = toPixel(y2);
    if (!std::isfinite(px1) || !std::isfinite(py1) || !std::isfinite(px2) || !std::isfinite(py2))
        return;
    if (!m_painter.isActive())
        updatePen();
    m_painter.drawLine(QLineF(px1, py1, px2, py2));
}

void ReferenceCanvas::Print(const std::string& text)
{
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const double px = toPixel(m_x), py = toPixel(m_y);
    if (std::isfinite(px) && std::isfinite(py)) {
        if (!m_painter.isActive())
            updatePen();
        // drawText places the baseline, so the ascent is added to put the top of the text at the
        // current position.
        m_painter.drawText(QPointF(px, py + m_metrics.ascent()), s);
    }
    // The position moves by the advance even when the text was not drawn.
    m_x = static_cast<float>(m_x + m_metrics.horizontalAdvance(s) * m_tpp);
}

} // namespace sanvelo::test
