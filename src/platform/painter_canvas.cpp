#include "platform/painter_canvas.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace sanvelo {

namespace {

constexpr double kTwipsPerInch = 1440.0;

QString toQString(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

bool finite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

// Cuts the line to the rectangle (Liang-Barsky); false when nothing of it is
// left. A value of tens of thousands lies millions of device pixels away, and
// the paint engines are not made for coordinates so large.
bool clipLine(QPointF& a, QPointF& b, const QRectF& r)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    double t0 = 0.0, t1 = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF from = a;
    a = from + QPointF(t0 * dx, t0 * dy);
    b = from + QPointF(t1 * dx, t1 * dy);
    return true;
}

} // namespace

PainterCanvas::PainterCanvas(QPainter& painter, const QRectF& area, const QFont& font)
    : m_painter(painter),
      m_area(area),
      m_dpiX(painter.device() ? painter.device()->logicalDpiX() : 96),
      m_dpiY(painter.device() ? painter.device()->logicalDpiY() : 96),
      m_font(font),
      m_metrics(font, painter.device())
{
    m_painter.save();
    // A value far below the baseline or a month tick right of the plot stays
    // inside the graph's box and never runs into the rest of the page.
    m_painter.setClipRect(area, Qt::IntersectClip);
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setFont(m_font);
}

PainterCanvas::~PainterCanvas() { m_painter.restore(); }

QColor PainterCanvas::PaperColour(Colour c)
{
    switch (c) {
    case LabelColor:
        return Qt::black;
    case GridColorValue:
        return QColor(190, 190, 190);
    case PulseColor:
        return QColor(0, 130, 0);
    case BackColour:
        return Qt::white;
    default:
        return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                      static_cast<int>((c >> 16) & 0xFF));
    }
}

QPointF PainterCanvas::ToDevice(float x, float y) const
{
    return {m_area.left() + static_cast<double>(x) * m_dpiX / kTwipsPerInch,
            m_area.top() + static_cast<double>(y) * m_dpiY / kTwipsPerInch};
}

double PainterCanvas::penWidth() const { return std::max(1, m_drawWidth) * kPixelTwips * m_dpiY / kTwipsPerInch; }

void PainterCanvas::Cls()
{
    m_painter.fillRect(m_area, PaperColour(BackColour));
    m_x = m_y = 0;
}

void PainterCanvas::SetFontSize(float points)
{
    if (!(points > 0) || m_font.pointSizeF() == points)
        return;
    m_font.setPointSizeF(points);
    m_metrics = QFontMetricsF(m_font, m_painter.device());
    m_painter.setFont(m_font);
}

float PainterCanvas::TextWidth(const std::string& text) const
{
    return static_cast<float>(m_metrics.horizontalAdvance(toQString(text)) * kTwipsPerInch / m_dpiX);
}

float PainterCanvas::TextHeight(const std::string&) const
{
    return static_cast<float>(m_metrics.height() * kTwipsPerInch / m_dpiY);
}

float PainterCanvas::Width() const { return static_cast<float>(m_area.width() * kTwipsPerInch / m_dpiX); }
float PainterCanvas::Height() const { return static_cast<float>(m_area.height() * kTwipsPerInch / m_dpiY); }

void PainterCanvas::PSet(float x, float y)
{
    m_x = x;
    m_y = y;
    if (!finite(x, y))
        return;
    // One dot of the pen's width, centred on the point.
    const double w = penWidth();
    const QPointF at = ToDevice(x, y);
    if (!m_area.adjusted(-w, -w, w, w).contains(at))
        return; // wholly under the clip
    m_painter.fillRect(QRectF(at.x() - w / 2, at.y() - w / 2, w, w), PaperColour(m_colour));
}

void PainterCanvas::LineTo(float x2, float y2) { Line(m_x, m_y, x2, y2); }

void PainterCanvas::Line(float x1, float y1, float x2, float y2)
{
    m_x = x2;
    m_y = y2;
    if (!finite(x1, y1) || !finite(x2, y2))
        return;
    QPen pen(PaperColour(m_colour));
    pen.setWidthF(penWidth());
    if (m_style == DrawStyle::Dotted) {
        // One pixel on, one off, as on the screen; flat ends, or each dot
        // would grow into the gap beside it.
        pen.setDashPattern({1.0, 1.0});
        pen.setCapStyle(Qt::FlatCap);
    } else {
        // Square ends: the segments of a polyline meet without a notch.
        pen.setCapStyle(Qt::SquareCap);
    }
    QPointF a = ToDevice(x1, y1);
    QPointF b = ToDevice(x2, y2);
    // Cut to the area with a pen's width to spare, so the cut ends lie under
    // the clip and never show.
    const double spare = 2 * penWidth();
    if (!clipLine(a, b, m_area.adjusted(-spare, -spare, spare, spare)))
        return;
    m_painter.setPen(pen);
    m_painter.drawLine(a, b);
}

void PainterCanvas::Print(const std::string& text)
{
    const QString s = toQString(text);
    // A text that starts farther off than the area is large cannot reach
    // into it.
    const QRectF reach = m_area.adjusted(-m_area.width(), -m_area.height(), m_area.width(), m_area.height());
    if (finite(m_x, m_y) && reach.contains(ToDevice(m_x, m_y))) {
        // The text's top-left corner at the current position.
        const QPointF at = ToDevice(m_x, m_y);
        m_painter.setPen(PaperColour(m_colour));
        m_painter.drawText(QPointF(at.x(), at.y() + m_metrics.ascent()), s);
    }
    m_x = static_cast<float>(m_x + m_metrics.horizontalAdvance(s) * kTwipsPerInch / m_dpiX);
}

} // namespace sanvelo
