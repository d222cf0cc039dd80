#include "graphs/mod_short_graph.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/numbers.h"
#include "graphs/frame_common.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "readings/data_file.h"

namespace sanvelo {

namespace {

constexpr int kHoursPerDay = 24;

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

modShortGraph::modShortGraph(QString dataPath, const Clock& clock, const Screen& screen, RangeSource range)
    : m_dataPath(std::move(dataPath)), m_clock(clock), m_screen(screen), m_range(std::move(range))
{
}

modShortGraph::modShortGraph(QString dataPath, const Clock& clock, const Screen& screen,
                             const std::int16_t& rangeTop, const std::int16_t& rangeBottom)
    : modShortGraph(std::move(dataPath), clock, screen,
                    [&rangeTop, &rangeBottom] { return AxisRange{rangeTop, rangeBottom}; })
{
}

std::int16_t modShortGraph::ValidSpan(double storedValue)
{
    const auto span = ToInt16(storedValue);
    if (!span || *span < MinSpan || *span > MaxSpan)
        return DefaultSpan;
    return *span;
}

void modShortGraph::LoadShortReadings()
{
    sanvelo::LoadShortReadings(m_dataPath, ShortReadings, ShortCount, &m_loadMemo);
}

float modShortGraph::plotWidth() const
{
    if (!m_canvas)
        return 0.0f;
    return PlotWidth(*m_canvas, Geometry, WidthFactor, ShortSpan);
}

void modShortGraph::PrintAt(float x, float y, const std::string& text)
{
    if (m_canvas)
        sanvelo::PrintAt(*m_canvas, x, y, text);
}

void modShortGraph::PrintAt(float x, float y, long long number)
{
    if (m_canvas)
        sanvelo::PrintAt(*m_canvas, x, y, number);
}

void modShortGraph::DrawShortFrame(Canvas& canvas)
{
    const AxisRange range = currentRange();
    // No long-term load has run yet: keep the old image and the old geometry.
    if (range.top == 0 || range.bottom == 0)
        return;
    m_canvas = &canvas;

    LabelColor = sanvelo::LabelColor;
    GridColor = GridColorValue;
    ReferenceColor = canvas.ButtonFaceColor();
    PixelSize = ToInt16(m_screen.TwipsPerPixelY()).value_or(PixelSize);

    canvas.Cls();
    Geometry = MeasureFrame(canvas, range.top, range.bottom, WidthFactor, ShortSpan);
    const float width = plotWidth();
    // Unlike the long-term graph, the dotted reference lines go over the grid.
    DrawPressureGrid(canvas, Geometry, range.top, range.bottom, GridStep, width, PixelSize, GridColor, LabelColor);
    DrawReferenceLines(canvas, Geometry, range.bottom, width, ReferenceColor, GridColor);
    DrawShortTicks();
}

void modShortGraph::DrawShortTicks()
{
    if (!m_canvas)
        return;
    Canvas& canvas = *m_canvas;
    const AxisRange range = currentRange();
    const float fullHeight = Geometry.FullHeight(range.top, range.bottom);
    const float labelY = Geometry.Baseline + 2.0f * static_cast<float>(PixelSize);

    int days = 0;
    for (int b = 0; b < ShortSpan; ++b, ++days) {
        canvas.SetForeColor(LabelColor);
        PrintAt(Geometry.XAtHours(kHoursPerDay * b), labelY, AddDays(ShortStart, b).day());
        canvas.SetForeColor(GridColor);
        for (int h = 0; h < kHoursPerDay; ++h) {
            const float x = Geometry.XAtHours(kHoursPerDay * b + h);
            const int pixels = tickPixels(h);
            // Tick lengths are whole twips, as the pixel unit itself is.
            const float length =
                pixels == 0 ? fullHeight : -static_cast<float>(static_cast<std::int16_t>(pixels * PixelSize));
            canvas.LineBy(x, Geometry.Baseline, 0.0f, length);
        }
    }
    // The closing line at the right end of the plot.
    canvas.LineBy(Geometry.XAtHours(kHoursPerDay * days), Geometry.Baseline, 0.0f, fullHeight);
}

void modShortGraph::drawPass(Canvas& canvas, const std::vector<std::size_t>& shown, std::int16_t Reading::*value,
                             bool closeDays, int rangeBottom)
{
    for (std::size_t i : shown) {
        const Reading& r = ShortReadings[i];
        const float x = Geometry.XAt(ShortStart, r.TakenAt);
        const float y = Geometry.YAt(r.*value, rangeBottom);
        // A line that does not start a day carries on from wherever the
        // previous drawing left the pen, even across passes.
        if (r.FirstOfDay)
            canvas.PSet(x, y);
        else
            canvas.LineTo(x, y);
        if (closeDays && (r.FirstOfDay || r.LastOfDay)) {
            canvas.Line(x, y, x, Geometry.YAt(r.Low, rangeBottom));
            canvas.PSet(x, y);
        }
    }
}

void modShortGraph::RedrawShort(Canvas& canvas, bool pulseTicked)
{
    LoadShortReadings();
    m_canvas = &canvas;
    ShortStart = AddDays(m_clock.Today(), 1 - ShortSpan);
    GridStep = 10;
    DrawShortFrame(canvas);
    // Without both scales the readings have no place: the frame stands alone.
    if (!Geometry.usable())
        return;

    // The readings on a day before ShortStart's are not drawn, and the passes
    // go through the few days shown only. In a diary in time order those are
    // the readings after the last earlier one; otherwise every reading is
    // looked at, once.
    const std::size_t n = std::min(ShortReadings.size(), static_cast<std::size_t>(std::max(ShortCount, 0)));
    const DateTime firstShown = ShortStart.dayStart();
    m_shown.clear();
    std::size_t i = 0;
    if (m_loadMemo.InTimeOrder()) {
        const auto end = ShortReadings.begin() + static_cast<std::ptrdiff_t>(n);
        i = static_cast<std::size_t>(std::partition_point(ShortReadings.begin(), end, [&](const Reading& r) {
                                         return r.TakenAt < firstShown;
                                     }) -
                                     ShortReadings.begin());
    }
    for (; i < n; ++i) {
        if (ShortReadings[i].TakenAt >= firstShown)
            m_shown.push_back(i);
    }

    const int rangeBottom = currentRange().bottom;
    canvas.SetForeColor(LabelColor);
    drawPass(canvas, m_shown, &Reading::Low, false, rangeBottom);
    canvas.SetForeColor(LabelColor);
    drawPass(canvas, m_shown, &Reading::High, true, rangeBottom);
    if (!pulseTicked)
        return;
    canvas.SetForeColor(PulseColor);
    drawPass(canvas, m_shown, &Reading::Pulse, false, rangeBottom);
}

std::string modShortGraph::ShortReadout(float X) const
{
    if (Geometry.XScale == 0.0f)
        return {};
    const double minutes =
        (static_cast<double>(X) - Geometry.LeftMargin) * 60.0 / static_cast<double>(Geometry.XScale);
    if (!std::isfinite(minutes))
        return {};
    const DateTime t = AddMinutes(ShortStart, minutes);

    const std::size_t n = std::min(ShortReadings.size(), static_cast<std::size_t>(std::max(ShortCount, 0)));
    for (std::size_t i = 0; i < n; ++i) {
        const Reading& r = ShortReadings[i];
        if (MinuteDiff(t, r.TakenAt) >= 0)
            return FormatDateTime(r.TakenAt, DatePattern::MmDdHhMmBlank) + NumberText(r.High) + "-" +
                   NumberText(r.Low);
    }
    return {};
}

} // namespace sanvelo
