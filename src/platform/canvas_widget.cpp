#include "platform/canvas_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPen>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "platform/screen.h"

namespace sanvelo {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kMetresPerInch = 0.0254;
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

// A canvas is a chart to assistive tools, not an empty pane, and describes
// what it shows.
class ChartAccessible final : public QAccessibleWidget {
public:
    explicit ChartAccessible(CanvasWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Chart) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return static_cast<const CanvasWidget*>(widget())->Description();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* chartAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(CanvasWidget::staticMetaObject.className()) && object->isWidgetType())
        return new ChartAccessible(static_cast<CanvasWidget*>(object));
    return nullptr;
}

} // namespace

CanvasWidget::CanvasWidget(const Screen& screen, QWidget* parent)
    : QWidget(parent),
      m_tppX(screen.TwipsPerPixelX() > 0 ? screen.TwipsPerPixelX() : 15.0),
      m_tppY(screen.TwipsPerPixelY() > 0 ? screen.TwipsPerPixelY() : 15.0),
      m_map(m_tppX, m_tppY),
      m_metricsDevice(1, 1, QImage::Format_RGB32),
      m_font(QApplication::font()),
      m_metrics(m_font)
{
    // Texts are measured in the widget's pixels, whatever the screen's are.
    setResolution(m_metricsDevice, m_tppX, m_tppY);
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

    // Before any tool asks for this canvas's interface, which is then kept.
    static const bool chartInstalled = [] {
        QAccessible::installFactory(chartAccessible);
        return true;
    }();
    (void)chartInstalled;
}

CanvasWidget::~CanvasWidget() { settle(); }

QColor CanvasWidget::toQColor(Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

Colour CanvasWidget::fromQColor(const QColor& c)
{
    return static_cast<Colour>(c.red()) | (static_cast<Colour>(c.green()) << 8) | (static_cast<Colour>(c.blue()) << 16);
}

// ---- The widget: the kept image, shown as it stands -------------------------

void CanvasWidget::paintEvent(QPaintEvent* event)
{
    fitImage();
    settle();
    m_updateRequested = false;
    QPainter p(this);
    const QRect r = event->rect();
    if (m_image.isNull()) {
        p.fillRect(r, toQColor(BackColour));
    } else {
        // One image pixel to one screen pixel; the painter keeps to the
        // region that needs painting.
        p.drawImage(QRectF(0, 0, m_image.width() / m_ratio, m_image.height() / m_ratio), m_image);
    }

    // Over the image: the keyboard's cursor, one screen pixel wide like the
    // graphs' lines, and the focus frame.
    if (m_cursorX) {
        const double x = std::round(*m_cursorX / m_map.twipsPerPixelX());
        p.fillRect(QRectF(x / m_ratio, 0, 1 / m_ratio, height()), CursorColour());
    }
    if (hasFocus()) {
        const QColor c = FocusColour();
        const int w = FocusWidth;
        p.fillRect(QRect(0, 0, width(), w), c);
        p.fillRect(QRect(0, height() - w, width(), w), c);
        p.fillRect(QRect(0, 0, w, height()), c);
        p.fillRect(QRect(width() - w, 0, w, height()), c);
    }
}

void CanvasWidget::SetDescription(std::function<QString()> describe)
{
    m_describe = std::move(describe);
    m_description.reset();
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

QString CanvasWidget::Description() const
{
    if (!m_describe)
        return accessibleDescription();
    if (!m_description)
        m_description = m_describe();
    return *m_description;
}

void CanvasWidget::SetKeyboardCursor(std::optional<float> xTwips)
{
    if (m_cursorX == xTwips)
        return;
    m_cursorX = xTwips;
    update();
}

void CanvasWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            break;
        // Escape with no cursor shown is left to the window.
        if (event->key() == Qt::Key_Escape && !m_cursorX)
            break;
        emit cursorKeyPressed(event->key());
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void CanvasWidget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
    emit focusChanged(true);
}

void CanvasWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
    emit focusChanged(false);
}

void CanvasWidget::resizeEvent(QResizeEvent* event)
{
    fitImage();
    QWidget::resizeEvent(event);
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    emit mouseMovedTwips(static_cast<float>(pos.x() * twipsPerPixelX()),
                         static_cast<float>(pos.y() * twipsPerPixelY()));
    QWidget::mouseMoveEvent(event);
}

const QImage& CanvasWidget::image() const
{
    fitImage();
    settle();
    return m_image;
}

QSize CanvasWidget::imageSize(double ratio) const
{
    // Every screen pixel the widget covers, a part of one included.
    auto cover = [ratio](int pixels) { return static_cast<int>(std::ceil(pixels * ratio - 1e-9)); };
    return QSize(cover(width()), cover(height()));
}

void CanvasWidget::fitImage() const
{
    // A hidden widget gets its resize event only when it is shown; drawing
    // before that must already go into an image of the widget's size.
    const double shown = devicePixelRatioF();
    const double ratio = shown > 0 && std::isfinite(shown) ? shown : 1.0;
    const QSize size = imageSize(ratio);
    m_fitted = this->size();
    if (ratio == m_ratio && (m_image.size() == size || (size.isEmpty() && m_image.isNull())))
        return;
    settle();
    const double oldRatio = m_ratio;
    if (ratio != m_ratio) {
        m_ratio = ratio;
        m_map = PixelMapping(m_tppX / ratio, m_tppY / ratio);
    }
    QImage next;
    if (!size.isEmpty()) {
        next = QImage(size, QImage::Format_RGB32);
        setResolution(next, m_map.twipsPerPixelX(), m_map.twipsPerPixelY());
        next.fill(toQColor(BackColour));
        if (!m_image.isNull()) {
            // Moved to a screen of another ratio, the old drawing stands in
            // at its size until the next redraw.
            QPainter copy(&next);
            copy.drawImage(QRectF(0, 0, m_image.width() * ratio / oldRatio, m_image.height() * ratio / oldRatio),
                           m_image);
        }
    }
    m_image = next;
}

void CanvasWidget::setResolution(QImage& image, double twipsPerPixelX, double twipsPerPixelY)
{
    // Points become pixels at the resolution of the pixels drawn.
    image.setDotsPerMeterX(static_cast<int>(std::lround(kTwipsPerInch / twipsPerPixelX / kMetresPerInch)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(kTwipsPerInch / twipsPerPixelY / kMetresPerInch)));
}

void CanvasWidget::settle() const
{
    // A copy handed out shares the pixels; the next direct drawing asks for
    // them again, which gives this image its own.
    m_raster.detach();
    if (m_painter.isActive())
        m_painter.end();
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

// ---- Where drawing goes: the rasteriser or the painter -----------------------

bool CanvasWidget::startDirect()
{
    fitImage();
    if (m_raster.attached())
        return true;
    if (m_image.isNull() || !LineRasteriser::fits(m_image.width(), m_image.height()))
        return false;
    // bits() gives the image pixels of its own, should a copy share them.
    return m_raster.attach(reinterpret_cast<std::uint32_t*>(m_image.bits()), m_image.width(), m_image.height(),
                           m_image.bytesPerLine());
}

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

// ---- The drawing state --------------------------------------------------------

void CanvasWidget::stateChanged()
{
    // What the rasteriser holds back was drawn in the old state.
    m_raster.setColour(toQColor(m_colour).rgb());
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
                              twipsPerPixelX());
}

float CanvasWidget::TextHeight(const std::string&) const
{
    return static_cast<float>(m_metrics.height() * twipsPerPixelY());
}

float CanvasWidget::Width() const { return static_cast<float>(width() * twipsPerPixelX()); }
float CanvasWidget::Height() const { return static_cast<float>(height() * twipsPerPixelY()); }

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
    // Whatever is held back lies under the fill. A redraw begins here: the
    // image follows the widget to a screen of another pixel ratio.
    m_raster.discard();
    fitImage();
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
    const Pixel at = m_map.endOf(x, y);
    if (!at.known())
        return; // far off every canvas
    // One pixel, where the engine puts a point of a one-pixel pen.
    if (m_directPen && beginDirect() && m_raster.contains(at.x, at.y)) {
        changed();
        m_raster.span(at.x, at.y, at.y);
        return;
    }
    m_raster.flush();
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
    const Pixel a = m_map.startOf(x1, y1);
    const Pixel b = m_map.endOf(x2, y2);
    // contains() is false for a point without a pixel.
    if (m_directPen && beginDirect() && m_raster.contains(a.x, a.y) && m_raster.contains(b.x, b.y)) {
        changed();
        m_raster.line(a.x, a.y, b.x, b.y);
        return;
    }
    m_raster.flush();
    if (a.known() && b.known())
        drawPixelLine(a.x, a.y, b.x, b.y);
    else
        drawPixelLine(m_map.toPixelX(x1), m_map.toPixelY(y1), m_map.toPixelX(x2), m_map.toPixelY(y2));
}

void CanvasWidget::drawPixelLine(double x1, double y1, double x2, double y2)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    QPainter* p = painter();
    if (!p)
        return;
    if (!PixelMapping::near(x1) || !PixelMapping::near(y1) || !PixelMapping::near(x2) || !PixelMapping::near(y2)) {
        if (!clipSegment(x1, y1, x2, y2, -kClipMargin, -kClipMargin, m_image.width() + kClipMargin,
                         m_image.height() + kClipMargin))
            return;
    }
    p->drawLine(QLineF(x1, y1, x2, y2));
    changed();
}

// ---- The pixels, for the graphs' drawing bounded by them ---------------------

int CanvasWidget::PixelColumn(float x) const
{
    // The rasteriser sets the lines between inside pixels of a one-pixel
    // solid pen: a line in one column is every pixel between its ends.
    // The ratio is looked at once a redraw, in Cls; here only the size.
    if (size() != m_fitted)
        fitImage();
    if (!m_directPen || !LineRasteriser::fits(m_image.width(), m_image.height()))
        return kNoColumn;
    const double px = m_map.toPixelX(x);
    return PixelMapping::near(px) ? static_cast<int>(px) : kNoColumn;
}

bool CanvasWidget::PixelInside(float x, float y) const
{
    // The ratio is looked at once a redraw, in Cls; here only the size.
    if (size() != m_fitted)
        fitImage();
    if (!m_directPen || !LineRasteriser::fits(m_image.width(), m_image.height()))
        return false;
    const double px = m_map.toPixelX(x), py = m_map.toPixelY(y);
    // False for NaN too.
    return px >= 0.0 && px < m_image.width() && py >= 0.0 && py < m_image.height();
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
    const double px = m_map.toPixelX(m_x), py = m_map.toPixelY(m_y);
    if (PixelMapping::near(px) && PixelMapping::near(py)) {
        m_raster.flush();
        if (QPainter* p = painter()) {
            // The text's top-left corner at the current position, where
            // drawText would put it; the background behind it stays.
            p->drawStaticText(QPointF(px, py), shown.text);
            changed();
        }
    }
    m_x = static_cast<float>(m_x + shown.advance * twipsPerPixelX());
}

} // namespace sanvelo
