#include "graphs/mod_short_graph.h"

#include <optional>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/numbers.h"
#include "graphs/column_reducer.h"
#include "graphs/frame_common.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace sanvelo {

namespace {

constexpr int kHoursPerDay = 24;
constexpr int kGridStep = 10;

// Upward length of the tick at hour h of a day, in pixels; 0 marks the day
// line, which reaches the top of the plot.
int tickPixels(int h)
{
    if (h == 0)
        return 0;
    if (h == 12)
        return 20;
    if (h == 6 || h == 18)
        return 14;
    return 6;
}

} // namespace

modShortGraph::modShortGraph(const Clock& clock, const Screen& screen) : m_clock(clock), m_screen(screen) {}

std::int16_t modShortGraph::ValidSpan(double storedValue)
{
    const auto span = ToInt16(storedValue);
    if (!span || *span < MinSpan || *span > MaxSpan)
        return DefaultSpan;
    return *span;
}

float modShortGraph::plotWidth(const Canvas& canvas) const
{
    return PlotWidth(canvas, m_geometry, WidthFactor, m_shortSpan);
}

void modShortGraph::DrawShortFrame(Canvas& canvas, AxisRange range)
{
    // No long-term load has run yet: keep the old image and the old geometry.
    if (range.Top == 0 || range.Bottom == 0)
        return;

    m_referenceColor = canvas.ButtonFaceColor();
    m_pixelSize = ToInt16(m_screen.TwipsPerPixelY()).value_or(m_pixelSize);

    canvas.Cls();
    m_geometry = MeasureFrame(canvas, range.Top, range.Bottom, WidthFactor, m_shortSpan);
    const float width = plotWidth(canvas);
    // Unlike the long-term graph, the dotted reference lines go over the grid.
    DrawPressureGrid(canvas, m_geometry, range.Top, range.Bottom, kGridStep, width, m_pixelSize, GridColorValue,
                     LabelColor);
    DrawReferenceLines(canvas, m_geometry, range.Bottom, width, m_referenceColor, GridColorValue);
    drawTicks(canvas, range);
}

void modShortGraph::drawTicks(Canvas& canvas, AxisRange range)
{
    const float fullHeight = m_geometry.FullHeight(range.Top, range.Bottom);
    const float labelY = m_geometry.Baseline + 2.0f * static_cast<float>(m_pixelSize);

    int days = 0;
    for (int b = 0; b < m_shortSpan; ++b, ++days) {
        canvas.SetForeColor(LabelColor);
        PrintAt(canvas, m_geometry.XAtHours(kHoursPerDay * b), labelY, AddDays(m_shortStart, b).day());
        canvas.SetForeColor(GridColorValue);
        for (int h = 0; h < kHoursPerDay; ++h) {
            const float x = m_geometry.XAtHours(kHoursPerDay * b + h);
            const int pixels = tickPixels(h);
            // Tick lengths are whole twips, as the pixel unit itself is.
            const float length =
                pixels == 0 ? fullHeight : -static_cast<float>(static_cast<std::int16_t>(pixels * m_pixelSize));
            canvas.LineBy(x, m_geometry.Baseline, 0.0f, length);
        }
    }
    // The closing line at the right end of the plot.
    canvas.LineBy(m_geometry.XAtHours(kHoursPerDay * days), m_geometry.Baseline, 0.0f, fullHeight);
}

void modShortGraph::drawPass(Canvas& canvas, const std::vector<Reading>& list, const std::vector<std::size_t>& shown,
                             std::int16_t Reading::*value, bool closeDays, int rangeBottom)
{
    // A line that does not start a day carries on from wherever the previous
    // drawing left the pen, even across passes. On a canvas of pixel columns
    // the readings of a column are drawn as their first, last, highest and
    // lowest; the band's closing line goes down from the reading and the pen
    // comes back to it, where the full drawing sets it again.
    // A few readings a column cost less drawn as they are than looked at
    // for their columns.
    constexpr std::size_t kDense = 6;
    const int firstColumn = canvas.PixelColumn(m_geometry.XAtHours(0));
    const int lastColumn = canvas.PixelColumn(m_geometry.XAtHours(24LL * m_shortSpan));
    const bool reduced = firstColumn != Canvas::kNoColumn && lastColumn != Canvas::kNoColumn &&
                         shown.size() >= kDense * (static_cast<std::size_t>(std::abs(lastColumn - firstColumn)) + 1);
    ColumnReducer line(canvas);
    for (std::size_t i : shown) {
        const Reading& r = list[i];
        const float x = m_geometry.XAt(m_shortStart, r.TakenAt);
        const float y = m_geometry.YAt(r.*value, rangeBottom);
        const bool closes = closeDays && (r.FirstOfDay || r.LastOfDay);
        const float lowY = closes ? m_geometry.YAt(r.Low, rangeBottom) : 0.0f;
        if (!reduced) {
            if (r.FirstOfDay)
                canvas.PSet(x, y);
            else
                canvas.LineTo(x, y);
            if (closes) {
                canvas.Line(x, y, x, lowY);
                canvas.PSet(x, y);
            }
            continue;
        }
        if (r.FirstOfDay)
            line.Move(x, y);
        else
            line.LineTo(x, y);
        if (closes) {
            line.LineTo(x, lowY);
            line.Move(x, y);
        }
    }
    line.Flush();
}

void modShortGraph::RedrawShort(Canvas& canvas, const DiarySnapshot& diary, bool pulseTicked)
{
    const std::vector<Reading>& list = diary.ShortReadings;
    m_shortStart = AddDays(m_clock.Today(), 1 - m_shortSpan);
    DrawShortFrame(canvas, diary.Range());
    // Without both scales the readings have no place: the frame stands alone.
    if (!m_geometry.usable())
        return;

    // The readings on a day before ShortStart's are not drawn, and the passes
    // go through the few days shown only. In a diary in time order those are
    // the readings after the last earlier one; otherwise every reading is
    // looked at, once.
    const std::size_t n = list.size();
    const DateTime firstShown = m_shortStart.dayStart();
    m_shown.clear();
    std::size_t i = 0;
    if (diary.ShortInTimeOrder) {
        i = static_cast<std::size_t>(
            std::partition_point(list.begin(), list.end(), [&](const Reading& r) { return r.TakenAt < firstShown; }) -
            list.begin());
    }
    for (; i < n; ++i) {
        if (list[i].TakenAt >= firstShown)
            m_shown.push_back(i);
    }

    const int rangeBottom = diary.RangeBottom;
    canvas.SetForeColor(LabelColor);
    drawPass(canvas, list, m_shown, &Reading::Low, false, rangeBottom);
    canvas.SetForeColor(LabelColor);
    drawPass(canvas, list, m_shown, &Reading::High, true, rangeBottom);
    if (!pulseTicked)
        return;
    canvas.SetForeColor(PulseColor);
    drawPass(canvas, list, m_shown, &Reading::Pulse, false, rangeBottom);
}

std::string modShortGraph::ShortReadout(const DiarySnapshot& diary, float X) const
{
    const std::optional<double> minutes = m_geometry.MinutesAtX(X);
    if (!minutes)
        return {};
    const DateTime t = AddMinutes(m_shortStart, *minutes);

    for (const Reading& r : diary.ShortReadings) {
        if (MinuteDiff(t, r.TakenAt) >= 0)
            return FormatDateTime(r.TakenAt, DatePattern::MmDdHhMmBlank) + NumberText(r.High) + "-" +
                   NumberText(r.Low);
    }
    return {};
}

} // namespace sanvelo
