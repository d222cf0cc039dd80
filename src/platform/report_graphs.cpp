#include "platform/report_graphs.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <optional>
#include <vector>

#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "platform/clock.h"
#include "platform/painter_canvas.h"
#include "platform/screen.h"
#include "report/paper_axes.h"
#include "report/report_request.h"

namespace sanvelo {

namespace {

const QColor kGridColour(205, 205, 205);
const QColor kMajorTickColour(130, 130, 130);
const QColor kMarkColour(180, 0, 0);
constexpr double kLabelPoints = 7.0;

// The graphs see the period's last day as today: the short-term graph ends
// there, and the long-term graph's early-morning line is dotted or solid by
// the period's length.
class PeriodClock final : public Clock {
public:
    explicit PeriodClock(const DateTime& lastDay) : m_lastDay(lastDay) {}
    DateTime Now() const override { return m_lastDay; }

private:
    DateTime m_lastDay;
};

// A pixel of the graphs' offsets is a 96 dpi screen's on every paper.
class PaperScreen final : public Screen {
public:
    double TwipsPerPixelX() const override { return PainterCanvas::kPixelTwips; }
    double TwipsPerPixelY() const override { return PainterCanvas::kPixelTwips; }
    double WidthTwips() const override { return 0; }
    double HeightTwips() const override { return 0; }
};

// Hands the graph code's drawing to the paper canvas, but only its readings:
// the frame the graph code draws first (its grid, ticks and labels, all lines
// and texts before the first point of a series) is left out for the paper's
// own. Measuring goes through, so the geometry is the graph code's. With
// `series` false everything drawn is left out and only the geometry is
// measured.
//
// The graph code draws a value of 0 (a pulse not measured, a field left
// empty) at 0, far under the paper's range: the short-term graph always, the
// long-term one where a day begins with it. On paper such a value leaves a
// gap instead, so the line neither dives to the edge nor reads as a reading.
// `zeroY` is where the graph code places 0.
class SeriesCanvas final : public Canvas {
public:
    SeriesCanvas(PainterCanvas& inner, bool series, std::optional<float> zeroY = std::nullopt)
        : m_inner(inner), m_series(series), m_zeroY(zeroY)
    {
    }

    void Cls() override {}
    void SetFontSize(float points) override { m_inner.SetFontSize(points); }
    float TextWidth(const std::string& text) const override { return m_inner.TextWidth(text); }
    float TextHeight(const std::string& text) const override { return m_inner.TextHeight(text); }
    float Width() const override { return m_inner.Width(); }
    float Height() const override { return m_inner.Height(); }
    void SetForeColor(Colour c) override
    {
        m_inner.SetForeColor(c);
        // The pulse is dotted, so it tells from the pressures on a printer
        // without colour as well.
        if (c == PulseColor)
            m_inner.SetDrawStyle(DrawStyle::Dotted);
    }
    void SetDrawStyle(DrawStyle s) override { m_inner.SetDrawStyle(s); }
    void SetDrawWidth(int pixels) override { m_inner.SetDrawWidth(pixels); }
    void SetCurrentX(float x) override { m_inner.SetCurrentX(x); }
    void SetCurrentY(float y) override { m_inner.SetCurrentY(y); }
    float CurrentX() const override { return m_inner.CurrentX(); }
    float CurrentY() const override { return m_inner.CurrentY(); }
    Colour ButtonFaceColor() const override { return m_inner.ButtonFaceColor(); }
    void PSet(float x, float y) override
    {
        m_inSeries = m_series;
        m_gap = isZero(y);
        if (m_inSeries && !m_gap)
            m_inner.PSet(x, y);
        else
            place(x, y);
    }
    void LineTo(float x2, float y2) override
    {
        m_inSeries = m_series;
        if (!m_inSeries || isZero(y2)) {
            m_gap = m_gap || isZero(y2);
            place(x2, y2);
        } else if (m_gap) {
            // The line starts anew after a value of 0.
            m_gap = false;
            m_inner.PSet(x2, y2);
        } else {
            m_inner.LineTo(x2, y2);
        }
    }
    void Line(float x1, float y1, float x2, float y2) override
    {
        if (m_inSeries && !isZero(y1) && !isZero(y2))
            m_inner.Line(x1, y1, x2, y2);
        else
            place(x2, y2);
    }
    void Print(const std::string&) override {}

private:
    bool isZero(float y) const { return m_zeroY && y == *m_zeroY; }
    void place(float x, float y)
    {
        m_inner.SetCurrentX(x);
        m_inner.SetCurrentY(y);
    }

    PainterCanvas& m_inner;
    bool m_series;
    std::optional<float> m_zeroY;
    bool m_inSeries = false;
    bool m_gap = false;
};

// The diary the graphs draw: up to the period's last day (a reading after it
// would lie right of the graphs' end), on the paper's range.
DiarySnapshot graphDiary(const DiarySnapshot& diary, const DateTime& lastDay, AxisRange range)
{
    DiarySnapshot cut = diary;
    auto after = [&](const Reading& r) { return DayDiff(lastDay, r.TakenAt) > 0; };
    std::erase_if(cut.LongReadings, after);
    std::erase_if(cut.ShortReadings, after);
    cut.RangeTop = range.Top;
    cut.RangeBottom = range.Bottom;
    return cut;
}

// The frame around the readings: grid, marks, pressure labels, time ticks
// and labels, in the painter's coordinates through the canvas's mapping.
class PaperFrame {
public:
    PaperFrame(QPainter& painter, const PainterCanvas& canvas, const AxisGeometry& g, AxisRange range,
               const DateTime& first, int days, const QFont& font)
        : m_painter(painter), m_range(range), m_first(first), m_days(days), m_font(font),
          m_metrics(font, painter.device())
    {
        const QPointF topLeft = canvas.ToDevice(g.LeftMargin, g.YAt(range.Top, range.Bottom));
        const QPointF bottomRight = canvas.ToDevice(g.XAtHours(24LL * days), g.Baseline);
        m_plot = QRectF(topLeft, bottomRight);
    }

    const QRectF& Plot() const { return m_plot; }
    double XOfDay(double day) const { return m_plot.left() + day * m_plot.width() / m_days; }
    double YOf(double v) const
    {
        return m_plot.bottom() - (v - m_range.Bottom) * m_plot.height() / (m_range.Top - m_range.Bottom);
    }

    void PaintGrid(const TimeAxis& axis, int hourTicksEvery)
    {
        const double thin = m_painter.device()->logicalDpiX() / 300.0;
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        m_painter.setPen(QPen(kGridColour, thin));
        for (int v = m_range.Bottom; v <= m_range.Top; v += 10)
            m_painter.drawLine(QPointF(m_plot.left(), YOf(v)), QPointF(m_plot.right(), YOf(v)));
        if (hourTicksEvery > 0) {
            const double tick = m_metrics.height() * 0.4;
            for (int h = hourTicksEvery; h < 24 * m_days; h += hourTicksEvery) {
                const double x = XOfDay(h / 24.0);
                m_painter.drawLine(QPointF(x, m_plot.bottom()), QPointF(x, m_plot.bottom() - tick));
            }
        }
        for (const TimeTick& t : axis.Ticks) {
            m_painter.setPen(QPen(t.Major ? kMajorTickColour : kGridColour, thin));
            const double x = XOfDay(t.Day);
            m_painter.drawLine(QPointF(x, m_plot.top()), QPointF(x, m_plot.bottom()));
        }
        // The marks of the home hypertension range.
        QPen mark(kMarkColour, thin * 1.5);
        mark.setDashPattern({6.0, 4.0});
        m_painter.setPen(mark);
        for (int v : {kPaperMarkHigh, kPaperMarkLow})
            m_painter.drawLine(QPointF(m_plot.left(), YOf(v)), QPointF(m_plot.right(), YOf(v)));
        m_painter.setPen(QPen(kMajorTickColour, thin));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(m_plot);
        m_painter.restore();
    }

    void PaintLabels(const TimeAxis& axis, int step)
    {
        m_painter.save();
        m_painter.setFont(m_font);
        m_painter.setPen(Qt::black);
        const double gap = m_metrics.horizontalAdvance(QStringLiteral(" ")) * 0.5;
        const int firstLabel = (m_range.Bottom + step - 1) / step * step;
        for (int v = firstLabel; v <= m_range.Top; v += step) {
            const QString text = QString::number(v);
            const double y = YOf(v) - m_metrics.height() / 2 + m_metrics.ascent();
            m_painter.drawText(QPointF(m_plot.left() - gap - m_metrics.horizontalAdvance(text), y), text);
        }
        for (const TimeLabel& l : axis.Labels) {
            const QString text = QString::fromStdString(l.Text);
            const double x = XOfDay(l.Centre) - m_metrics.horizontalAdvance(text) / 2;
            m_painter.drawText(QPointF(x, m_plot.bottom() + m_metrics.height() * 0.3 + m_metrics.ascent()), text);
        }
        m_painter.restore();
    }

    // A small triangle at the edge, pointing out of the plot, and the value
    // beside it unless an earlier value's number already stands there.
    void PaintOutOfRange(const std::vector<OutOfRange>& values)
    {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        m_painter.setFont(m_font);
        const double size = m_metrics.height() * 0.6;
        std::vector<QRectF> numbers;
        for (const OutOfRange& v : values) {
            const double day = static_cast<double>(MinuteDiff(m_first, v.At)) / (24.0 * 60.0);
            const double x = XOfDay(std::clamp(day, 0.0, static_cast<double>(m_days)));
            const double edge = v.Above ? m_plot.top() : m_plot.bottom();
            const double inward = v.Above ? 1.0 : -1.0;
            QPainterPath triangle;
            triangle.moveTo(x, edge);
            triangle.lineTo(x - size / 2, edge + inward * size);
            triangle.lineTo(x + size / 2, edge + inward * size);
            triangle.closeSubpath();
            m_painter.fillPath(triangle, kMarkColour);

            const QString text = QString::number(v.Value);
            const double width = m_metrics.horizontalAdvance(text);
            // Right of the triangle, or left of it near the right edge.
            double left = x + size * 0.6;
            if (left + width > m_plot.right())
                left = std::max(m_plot.left(), x - size * 0.6 - width);
            const double top = v.Above ? edge + size * 0.2 : edge - size * 0.2 - m_metrics.height();
            const QRectF box(left, top, width, m_metrics.height());
            if (std::any_of(numbers.begin(), numbers.end(), [&](const QRectF& r) { return r.intersects(box); }))
                continue;
            numbers.push_back(box);
            m_painter.fillRect(box, Qt::white);
            m_painter.setPen(kMarkColour);
            m_painter.drawText(QPointF(left, top + m_metrics.ascent()), text);
        }
        m_painter.restore();
    }

    TimeAxis Axis() const
    {
        const double gap = m_metrics.horizontalAdvance(QStringLiteral(" "));
        return PaperTimeAxis(
            m_first, m_days, m_plot.width() / m_days,
            [this](const std::string& t) { return m_metrics.horizontalAdvance(QString::fromStdString(t)); }, gap);
    }

    int LabelStep() const { return PressureLabelStep(m_range, m_plot.height(), m_metrics.height()); }

private:
    QPainter& m_painter;
    AxisRange m_range;
    DateTime m_first;
    int m_days;
    QFont m_font;
    QFontMetricsF m_metrics;
    QRectF m_plot;
};

QFont labelFont(const QFont& font)
{
    QFont small = font;
    small.setPointSizeF(kLabelPoints);
    return small;
}

void paintFrame(PaperFrame& frame, int hourTicksEvery)
{
    const TimeAxis axis = frame.Axis();
    frame.PaintGrid(axis, hourTicksEvery);
    frame.PaintLabels(axis, frame.LabelStep());
}

} // namespace

AxisRange ReportGraphRange(const DiarySnapshot& diary, const ReportRequest& request)
{
    return PaperRange(diary.LongReadings, request.Period, request.Pulse);
}

void PaintReportLongGraph(QPainter& painter, const QRectF& box, const DiarySnapshot& diary,
                          const ReportRequest& request, AxisRange range, const QFont& font)
{
    const ReportPeriod& p = request.Period;
    const DiarySnapshot cut = graphDiary(diary, p.Last, range);
    const PeriodClock clock(p.Last);
    const PaperScreen screen;
    painter.fillRect(box, Qt::white);
    PainterCanvas canvas(painter, box, font);
    modLongGraph graph(clock, screen);
    {
        SeriesCanvas measure(canvas, false);
        graph.DrawLongFrame(measure, range, p.First, p.Days());
    }
    if (!graph.Geometry().usable())
        return;
    PaperFrame frame(painter, canvas, graph.Geometry(), range, p.First, p.Days(), labelFont(font));
    paintFrame(frame, 0);
    painter.save();
    painter.setClipRect(frame.Plot(), Qt::IntersectClip);
    {
        SeriesCanvas series(canvas, true, graph.Geometry().YAt(0, range.Bottom));
        modLongGraph::Host host;
        host.mode = request.LongMode;
        // The period's first day, with its four-digit year, stands in for
        // the stored start day; the settings are not touched.
        host.startDay = std::to_string(p.First.year()) + "/" + std::to_string(p.First.month()) + "/" +
                        std::to_string(p.First.day());
        host.lastDay = p.Last;
        graph.RedrawLong(series, cut, host);
    }
    painter.restore();
    frame.PaintOutOfRange(OutOfRangeValues(cut.LongReadings, p.First, p.Last, range, false));
}

void PaintReportShortGraph(QPainter& painter, const QRectF& box, const DiarySnapshot& diary,
                           const ReportRequest& request, AxisRange range, const QFont& font)
{
    const ReportPeriod& p = request.Period;
    const DiarySnapshot cut = graphDiary(diary, p.Last, range);
    const PeriodClock clock(p.Last);
    const PaperScreen screen;
    const DateTime first = AddDays(p.Last, 1 - kReportShortGraphDays);
    painter.fillRect(box, Qt::white);
    PainterCanvas canvas(painter, box, font);
    modShortGraph graph(clock, screen);
    graph.SetShortSpan(kReportShortGraphDays);
    {
        SeriesCanvas measure(canvas, false);
        graph.DrawShortFrame(measure, range);
    }
    if (!graph.Geometry().usable())
        return;
    PaperFrame frame(painter, canvas, graph.Geometry(), range, first, kReportShortGraphDays, labelFont(font));
    paintFrame(frame, 6);
    painter.save();
    painter.setClipRect(frame.Plot(), Qt::IntersectClip);
    {
        SeriesCanvas series(canvas, true, graph.Geometry().YAt(0, range.Bottom));
        graph.RedrawShort(series, cut, request.Pulse);
    }
    painter.restore();
    frame.PaintOutOfRange(OutOfRangeValues(cut.LongReadings, first, p.Last, range, request.Pulse));
}

QString ReportLongGraphLegend(const ReportRequest& request)
{
    // The early-morning line is dotted on a graph of fewer days than the
    // graph code's own limit, as in the window.
    const bool dotted = request.Period.Days() - 1 < modLongGraph::MorningSolidDays;
    const QString morning = dotted ? QStringLiteral("黒の点線：早朝（0:00〜8:59）の最大値")
                                   : QStringLiteral("黒の線：早朝（0:00〜8:59）の最大値");
    if (!request.LongMode)
        return {};
    switch (*request.LongMode) {
    case modLongGraph::AllData:
        return QStringLiteral("黒の線：最高と最低（すべての測定）");
    case modLongGraph::Composite:
        return QStringLiteral("黒の線：最高と最低（日ごと）、") + morning;
    case modLongGraph::Morning:
        return morning;
    default:
        return {};
    }
}

} // namespace sanvelo
