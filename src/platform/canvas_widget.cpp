#include "platform/canvas_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "platform/screen.h"

namespace sanvelo {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kMetresPerInch = 0.0254;
// Pixel coordinates beyond this are far off any canvas; lines that reach so far
// are cut to the image's neighbourhood before they are handed to the painter.
constexpr double kFarPixels = 1 << 20;
// How far outside the image a cut line still runs, so its ends never show.
constexpr double kClipMargin = 16.0;

// Cuts the segment to the rectangle (Liang-Barsky); false when nothing is left.
// The coordinate of the edge a cut end lies on is set exactly: with ends
// millions of pixels away, x1 + t * dx would lose the pixel in rounding.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax, double ymax)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
    const double edge[4] = {xmin, xmax, ymin, ymax};
    double t0 = 0.0, t1 = 1.0;
    int edge0 = -1, edge1 = -1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t0) {
                t0 = t;
                edge0 = i;
            }
        } else if (t < t1) {
            t1 = t;
            edge1 = i;
        }
        if (t0 > t1)
            return false;
    }
    const double ox = x1, oy = y1;
    auto place = [&](double t, int e, double& x, double& y) {
        x = ox + t * dx;
        y = oy + t * dy;
        if (e == 0 || e == 1)
            x = edge[e];
        else
            y = edge[e];
    };
    if (edge0 >= 0)
        place(t0, edge0, x1, y1);
    if (edge1 >= 0)
        place(t1, edge1, x2, y2);
    return true;
}

bool near(double px) { return std::isfinite(px) && std::fabs(px) < kFarPixels; }

// The step of a line's minor coordinate per pixel of its major one, in 16.16
// fixed point, cut towards zero as the raster engine cuts it.
int fixedStep(int minor, int major)
{
    return static_cast<int>((static_cast<std::int64_t>(minor) * 65536) / major);
}

// The pixel a line starts from on its minor axis, in 16.16: the engine lengthens
// the line by half a pixel at both ends (square caps), steps back half a step
// for it and then rounds the first pixel centre differently for rising and
// falling lines.
int firstMinor(int start, int step)
{
    return static_cast<int>(static_cast<unsigned>(start) << 16) - (step >> 1) + (((step > 0 ? 64 : 32) * step) >> 6);
}

} // namespace

CanvasWidget::CanvasWidget(const Screen& screen, QWidget* parent)
    : QWidget(parent),
      m_tppX(screen.TwipsPerPixelX() > 0 ? screen.TwipsPerPixelX() : 15.0),
      m_tppY(screen.TwipsPerPixelY() > 0 ? screen.TwipsPerPixelY() : 15.0),
      m_metricsDevice(1, 1, QImage::Format_RGB32),
      m_font(QApplication::font()),
      m_metrics(m_font)
{
    setResolution(m_metricsDevice);
    m_font.setPointSizeF(8.0);
    m_metrics = QFontMetricsF(m_font, &m_metricsDevice);
    stateChanged();

    // The image covers the whole widget and is the only thing painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(BackColour));
    setPalette(pal);
    setAutoFillBackground(false);
    setMouseTracking(true);
}

CanvasWidget::~CanvasWidget() { settle(); }

QColor CanvasWidget::toQColor(Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

Colour CanvasWidget::fromQColor(const QColor& c)
{
    return static_cast<Colour>(c.red()) | (static_cast<Colour>(c.green()) << 8) | (static_cast<Colour>(c.blue()) << 16);
}

void CanvasWidget::setResolution(QImage& image) const
{
    // Points become pixels at the screen's resolution, as on the widget itself.
    image.setDotsPerMeterX(static_cast<int>(std::lround(kTwipsPerInch / m_tppX / kMetresPerInch)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(kTwipsPerInch / m_tppY / kMetresPerInch)));
}

// ---- The image and the painter ----------------------------------------------

QPainter* CanvasWidget::painter()
{
    fitImage();
    if (m_image.isNull())
        return nullptr;
    if (!m_painter.isActive()) {
        m_painter.begin(&m_image);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setFont(m_font);
        m_penChanged = true;
    }
    if (m_penChanged) {
        QPen pen(toQColor(m_colour));
        pen.setCosmetic(true);
        pen.setWidth(std::max(1, m_drawWidth));
        pen.setCapStyle(Qt::SquareCap);
        if (m_style == DrawStyle::Dotted)
            pen.setDashPattern({1.0, 1.0}); // one pixel on, one off
        m_painter.setPen(pen);
        m_penChanged = false;
    }
    return &m_painter;
}

void CanvasWidget::settle() const
{
    flushSpan();
    if (m_painter.isActive())
        m_painter.end();
    // A copy handed out shares the pixels; the next direct drawing asks for
    // them again, which gives this image its own.
    m_bits = nullptr;
}

const QImage& CanvasWidget::image() const
{
    fitImage();
    settle();
    return m_image;
}

void CanvasWidget::changed()
{
    // Once per paint: a redraw of thousands of lines asks for one repaint, not
    // thousands. A widget that is not shown gets a full paint when it is.
    if (m_updateRequested)
        return;
    m_updateRequested = true;
    update();
}

void CanvasWidget::fitImage() const
{
    // A hidden widget gets its resize event only when it is shown; drawing
    // before that must already go into an image of the widget's size.
    const QSize size = this->size();
    if (m_image.size() == size || (size.isEmpty() && m_image.isNull()))
        return;
    settle();
    QImage next;
    if (!size.isEmpty()) {
        next = QImage(size, QImage::Format_RGB32);
        setResolution(next);
        next.fill(toQColor(BackColour));
        if (!m_image.isNull()) {
            QPainter copy(&next);
            copy.drawImage(0, 0, m_image);
        }
    }
    m_image = next;
}

// ---- Twips to pixels ----------------------------------------------------------

// Twips become whole pixels by rounding, not by cutting: the graphs compute
// their coordinates in single precision, and a line meant for 1500 twips that
// arrives as 1499.9998 must land on pixel 100 like its neighbours, not on 99.
// Every operation converts by the same rule, so a point set by PSet and the end
// of a line drawn to the same twips meet on the same pixel.
double CanvasWidget::wholeBelow(double v)
{
    // std::floor is a library call on the baseline x86-64 target. From 2^52
    // on every double is whole already, and NaN and the infinities come back
    // as they are.
    if (!(std::fabs(v) < 4503599627370496.0))
        return v;
    const double cut = static_cast<double>(static_cast<long long>(v));
    return cut > v ? cut - 1.0 : cut;
}

float CanvasWidget::firstTwipsOf(int pixel, double twipsPerPixel)
{
    auto reaches = [&](float twips) { return wholeBelow(static_cast<double>(twips) / twipsPerPixel + 0.5) >= pixel; };
    // The boundary lies where twips / twipsPerPixel + 0.5 is `pixel`; in
    // single precision it is a few steps from there at most.
    float at = static_cast<float>(twipsPerPixel * (pixel - 0.5));
    constexpr float kDown = -std::numeric_limits<float>::infinity();
    constexpr float kUp = std::numeric_limits<float>::infinity();
    if (reaches(at)) {
        while (reaches(std::nextafter(at, kDown)))
            at = std::nextafter(at, kDown);
    } else {
        do
            at = std::nextafter(at, kUp);
        while (!reaches(at));
    }
    return at;
}

int CanvasWidget::newColumn(float x)
{
    const double px = toPixelX(x);
    if (!near(px))
        return kNone;
    const int column = static_cast<int>(px);
    m_column = column;
    m_columnFrom = columnStart(column);
    m_columnTo = columnStart(column + 1);
    return column;
}

float CanvasWidget::columnStart(int column)
{
    // Columns far outside any image are not kept.
    constexpr int kKept = 1 << 16;
    if (column < 0 || column >= kKept)
        return firstTwipsOf(column, m_tppX);
    const auto at = static_cast<std::size_t>(column);
    if (at >= m_columnStarts.size())
        m_columnStarts.resize(at + 1, std::numeric_limits<float>::quiet_NaN());
    float& start = m_columnStarts[at];
    if (std::isnan(start))
        start = firstTwipsOf(column, m_tppX);
    return start;
}

int CanvasWidget::newRow(float y, std::uint32_t bits)
{
    const double py = toPixelY(y);
    if (!near(py))
        return kNone;
    m_rows[(bits * 2654435761u) >> 24] = {bits, static_cast<int>(py), true};
    return static_cast<int>(py);
}

// ---- Drawing straight into the image -----------------------------------------

bool CanvasWidget::startDirect()
{
    fitImage();
    if (m_bits)
        return true;
    // The engine's whole-pixel arithmetic holds coordinates below 2^15.
    if (m_image.isNull() || m_image.width() >= 32768 || m_image.height() >= 32768)
        return false;
    m_bits = reinterpret_cast<QRgb*>(m_image.bits());
    m_stride = m_image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    m_imageWidth = m_image.width();
    m_imageHeight = m_image.height();
    return true;
}

void CanvasWidget::flushSpan() const
{
    if (!m_spanOpen)
        return;
    m_spanOpen = false;
    if (!m_bits)
        return;
    const QRgb pixel = m_pixel;
    const qsizetype stride = m_stride;
    QRgb* p = m_bits + m_span.top * stride + m_span.x;
    for (int n = m_span.bottom - m_span.top; n >= 0; --n, p += stride)
        *p = pixel;
}

void CanvasWidget::directSpan(int x, int top, int bottom)
{
    if (top > bottom)
        std::swap(top, bottom);
    // Pixels in one column that touch or overlap make one run; all of them
    // have the fore colour, so setting the run once sets the same pixels.
    if (m_spanOpen && m_span.x == x && top <= m_span.bottom + 1 && bottom >= m_span.top - 1) {
        m_span.top = std::min(m_span.top, top);
        m_span.bottom = std::max(m_span.bottom, bottom);
        return;
    }
    flushSpan();
    m_span = {x, top, bottom};
    m_spanOpen = true;
    changed();
}

// The pixels QPainter's raster engine sets for a one-pixel cosmetic line with
// square caps and without antialiasing between two whole pixels inside the
// image, where nothing of it is clipped: every pixel of the major axis from end
// to end, the minor coordinate stepped in 16.16 fixed point.
void CanvasWidget::directLine(Pixel a, Pixel b)
{
    if (a.x == b.x) {
        directSpan(a.x, a.y, b.y);
        return;
    }
    changed();
    const int dx = b.x - a.x;
    const int dy = b.y - a.y;
    if (std::abs(dx) < std::abs(dy)) {
        if (a.y > b.y)
            std::swap(a, b);
        const int step = fixedStep(b.x - a.x, b.y - a.y);
        int x = firstMinor(a.x, step);
        QRgb* row = m_bits + a.y * m_stride;
        for (int y = a.y; y <= b.y; ++y, row += m_stride, x += step)
            row[x >> 16] = m_pixel;
    } else {
        if (a.x > b.x)
            std::swap(a, b);
        if (a.y == b.y) {
            std::fill(m_bits + a.y * m_stride + a.x, m_bits + a.y * m_stride + b.x + 1, m_pixel);
            return;
        }
        const int step = fixedStep(b.y - a.y, b.x - a.x);
        int y = firstMinor(a.y, step);
        for (int x = a.x; x <= b.x; ++x, y += step)
            m_bits[(y >> 16) * m_stride + x] = m_pixel;
    }
}

// ---- The drawing state --------------------------------------------------------

void CanvasWidget::stateChanged()
{
    // What is pending was drawn in the old state.
    flushSpan();
    m_pixel = toQColor(m_colour).rgb();
    m_directPen = m_style == DrawStyle::Solid && m_drawWidth <= 1;
    m_penChanged = true;
}

void CanvasWidget::SetFontSize(float points)
{
    if (!(points > 0) || m_font.pointSizeF() == points)
        return;
    m_font.setPointSizeF(points);
    m_metrics = QFontMetricsF(m_font, &m_metricsDevice);
    m_labels.clear();
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

float CanvasWidget::TextWidth(const std::string& text) const
{
    return static_cast<float>(m_metrics.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))) *
                              m_tppX);
}

float CanvasWidget::TextHeight(const std::string&) const { return static_cast<float>(m_metrics.height() * m_tppY); }

float CanvasWidget::Width() const { return static_cast<float>(width() * m_tppX); }
float CanvasWidget::Height() const { return static_cast<float>(height() * m_tppY); }

void CanvasWidget::SetForeColor(Colour c)
{
    if (c == m_colour)
        return;
    m_colour = c;
    stateChanged();
}

void CanvasWidget::SetDrawStyle(DrawStyle s)
{
    if (s == m_style)
        return;
    m_style = s;
    stateChanged();
}

void CanvasWidget::SetDrawWidth(int pixels)
{
    if (pixels == m_drawWidth)
        return;
    m_drawWidth = pixels;
    stateChanged();
}

Colour CanvasWidget::ButtonFaceColor() const { return fromQColor(palette().color(QPalette::Button)); }

// ---- The operations -----------------------------------------------------------

void CanvasWidget::Cls()
{
    // Whatever is pending lies under the fill.
    m_spanOpen = false;
    if (beginDirect()) {
        m_image.fill(toQColor(BackColour).rgb());
        changed();
    }
    m_x = m_y = 0;
}

void CanvasWidget::PSet(float x, float y)
{
    m_x = x;
    m_y = y;
    const Pixel at = pixelOf(x, y);
    m_endX = x;
    m_endY = y;
    m_endPixel = at;
    if (!at.known())
        return; // far off every canvas
    // One pixel, where the engine puts a point of a one-pixel pen.
    if (m_directPen && beginDirect() && inside(at)) {
        directSpan(at.x, at.y, at.y);
        return;
    }
    flushSpan();
    if (QPainter* p = painter()) {
        p->drawPoint(QPointF(at.x, at.y));
        changed();
    }
}

void CanvasWidget::LineTo(float x2, float y2) { Line(m_x, m_y, x2, y2); }

void CanvasWidget::Line(float x1, float y1, float x2, float y2)
{
    m_x = x2;
    m_y = y2;
    const Pixel a = startPixelOf(x1, y1);
    const Pixel b = pixelOf(x2, y2);
    m_endX = x2;
    m_endY = y2;
    m_endPixel = b;
    // inside() is false for a point without a pixel.
    if (m_directPen && beginDirect() && inside(a) && inside(b)) {
        // The common case first: one more step inside the column of the open
        // run, which only makes the run longer.
        if (a.x == b.x && m_spanOpen && m_span.x == a.x) {
            const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
            if (top <= m_span.bottom + 1 && bottom >= m_span.top - 1) {
                m_span.top = std::min(m_span.top, top);
                m_span.bottom = std::max(m_span.bottom, bottom);
                return;
            }
        }
        directLine(a, b);
        return;
    }
    flushSpan();
    if (a.known() && b.known())
        drawPixelLine(a.x, a.y, b.x, b.y);
    else
        drawPixelLine(toPixelX(x1), toPixelY(y1), toPixelX(x2), toPixelY(y2));
}

void CanvasWidget::drawPixelLine(double x1, double y1, double x2, double y2)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    QPainter* p = painter();
    if (!p)
        return;
    if (!near(x1) || !near(y1) || !near(x2) || !near(y2)) {
        if (!clipSegment(x1, y1, x2, y2, -kClipMargin, -kClipMargin, m_image.width() + kClipMargin,
                         m_image.height() + kClipMargin))
            return;
    }
    p->drawLine(QLineF(x1, y1, x2, y2));
    changed();
}

const CanvasWidget::Label& CanvasWidget::label(const std::string& text)
{
    auto found = m_labels.find(text);
    if (found != m_labels.end())
        return found->second;
    // Texts the graphs print come from a small set; anything else must not
    // make the cache grow without end.
    if (m_labels.size() >= 1024)
        m_labels.clear();
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    Label made;
    made.text = QStaticText(s);
    made.text.setTextFormat(Qt::PlainText);
    made.text.setPerformanceHint(QStaticText::AggressiveCaching);
    made.advance = m_metrics.horizontalAdvance(s);
    return m_labels.emplace(text, std::move(made)).first->second;
}

void CanvasWidget::Print(const std::string& text)
{
    const Label& shown = label(text);
    const double px = toPixelX(m_x), py = toPixelY(m_y);
    if (near(px) && near(py)) {
        flushSpan();
        if (QPainter* p = painter()) {
            // The text's top-left corner at the current position, where
            // drawText would put it; the background behind it stays.
            p->drawStaticText(QPointF(px, py), shown.text);
            changed();
        }
    }
    m_x = static_cast<float>(m_x + shown.advance * m_tppX);
}

// ---- The widget ---------------------------------------------------------------

void CanvasWidget::paintEvent(QPaintEvent* event)
{
    fitImage();
    settle();
    m_updateRequested = false;
    QPainter p(this);
    const QRect r = event->rect();
    if (m_image.isNull())
        p.fillRect(r, toQColor(BackColour));
    else
        p.drawImage(r, m_image, r);
}

void CanvasWidget::resizeEvent(QResizeEvent* event)
{
    fitImage();
    QWidget::resizeEvent(event);
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    emit mouseMovedTwips(static_cast<float>(pos.x() * m_tppX), static_cast<float>(pos.y() * m_tppY));
    QWidget::mouseMoveEvent(event);
}

} // namespace sanvelo
