#include "graphs/mod_long_graph.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "common/numbers.h"
#include "graphs/frame_common.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "readings/data_file.h"

namespace sanvelo {

namespace {

constexpr int kHoursPerDay = 24;

int saturatedInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

modLongGraph::modLongGraph(QString dataPath, const Clock& clock, const Screen& screen)
    : m_dataPath(std::move(dataPath)), m_clock(clock), m_screen(screen)
{
}

int modLongGraph::shownCount() const
{
    return std::clamp(LongCount, 0, static_cast<int>(LongReadings.size()));
}

void modLongGraph::LoadLongReadings()
{
    sanvelo::LoadLongReadings(m_dataPath, LongReadings, LongCount, RangeTop, RangeBottom, &m_loadMemo);
}

void modLongGraph::MarkLongDays()
{
    m_loadMemo.MarksChanged();
    sanvelo::MarkLongDays(LongReadings, shownCount(), LongStart);
}

void modLongGraph::PrintAt(float x, float y, const std::string& text)
{
    if (m_canvas)
        sanvelo::PrintAt(*m_canvas, x, y, text);
}

void modLongGraph::PrintAt(float x, float y, long long number)
{
    if (m_canvas)
        sanvelo::PrintAt(*m_canvas, x, y, number);
}

// ---- Frame -----------------------------------------------------------------

void modLongGraph::DrawLongFrame(Canvas& canvas)
{
    m_canvas = &canvas;
    canvas.Cls();
    // The day count and the range may be anything here (a start day after the
    // last reading, a range of zero height): the geometry leaves such a scale 0
    // and the frame is drawn all the same.
    Geometry = MeasureFrame(canvas, RangeTop, RangeBottom, WidthFactor, LongDays);
    const float plotWidth = PlotWidth(canvas, Geometry, WidthFactor, LongDays);
    DrawReferenceLines(canvas, Geometry, RangeBottom, plotWidth, canvas.ButtonFaceColor(), GridColor);
    DrawPressureGrid(canvas, Geometry, RangeTop, RangeBottom, GridStep, plotWidth, PixelSize, GridColor, LabelColor);
    if (LongDays > MaxDayTicks)
        DrawLongMonthTicks();
    else
        DrawLongDayTicks();
}

void modLongGraph::DrawLongDayTicks()
{
    if (!m_canvas)
        return;
    Canvas& canvas = *m_canvas;
    const float fullHeight = Geometry.FullHeight(RangeTop, RangeBottom);
    const float labelY = Geometry.Baseline + 2.0f * PixelSize;
    int n = 0;
    // Only ever up to 30 days: more take the month ticks.
    for (int i = 0; i < std::min(LongDays, MaxDayTicks); ++i, ++n) {
        const float x = Geometry.XAtHours(static_cast<long long>(kHoursPerDay) * i);
        canvas.SetForeColor(LabelColor);
        PrintAt(x, labelY, static_cast<long long>(AddDays(LongStart, i).day()));
        canvas.SetForeColor(GridColor);
        canvas.LineBy(x, Geometry.Baseline, 0.0f, fullHeight);
    }
    // The closing line at the right end; at the left margin when there is no day.
    canvas.SetForeColor(GridColor);
    canvas.LineBy(Geometry.XAtHours(static_cast<long long>(kHoursPerDay) * n), Geometry.Baseline, 0.0f, fullHeight);
}

void modLongGraph::DrawLongMonthTicks()
{
    if (!m_canvas)
        return;
    Canvas& canvas = *m_canvas;
    const DateTime today = m_clock.Today();
    const float fullHeight = Geometry.FullHeight(RangeTop, RangeBottom);
    const float labelY = Geometry.Baseline + 2.0f * PixelSize;
    const float labelShift = 2.0f * PixelSize;
    const float canvasWidth = canvas.Width();
    // The ticks run to the current month, however far right of the plot that
    // is; once one lies wholly right of the canvas, so do all after it, and a
    // start decades back no longer draws hundreds of ticks nobody can see.
    for (DateTime d = LongStart; MonthDiff(d, today) >= 0; d = AddMonths(d, 1)) {
        const float x = Geometry.XAtHours(static_cast<long long>(kHoursPerDay) * DayDiff(LongStart, d));
        if (Geometry.XScale > 0.0f && x - labelShift >= canvasWidth)
            break;
        canvas.SetForeColor(GridColor);
        canvas.LineBy(x, Geometry.Baseline, 0.0f, fullHeight);
        canvas.SetForeColor(LabelColor);
        PrintAt(x - labelShift, labelY, static_cast<long long>(d.month()));
    }
}

// ---- Series ----------------------------------------------------------------

void modLongGraph::drawLines(bool breakAtDays)
{
    if (!m_canvas)
        return;
    Canvas& canvas = *m_canvas;
    canvas.SetForeColor(LabelColor);
    const int count = shownCount();
    // One series after the other, each a line through its values. A value of
    // 0 or less draws nothing: the line bridges it.
    auto step = [&](bool& placed, float x, float y, bool drawn, bool firstOfDay) {
        if (!placed || (breakAtDays && firstOfDay)) {
            canvas.PSet(x, y);
            placed = true;
        } else if (drawn) {
            canvas.LineTo(x, y);
        }
    };
    // The readings are gone through once: the High series is drawn on the way
    // and the places of the Low series kept for its own pass, so a long diary
    // is read from memory once and each time placed once. The members are held
    // in locals (the canvas calls would make the compiler read them again for
    // every reading); the places are those of isShown, xOf and yOf.
    const DateTime start = LongStart;
    const DateTime shownFrom = start.dayStart();
    const AxisGeometry geometry = Geometry;
    const int bottom = RangeBottom;
    m_lowSeries.clear();
    bool placed = false;
    for (int i = 0; i < count; ++i) {
        const Reading& r = LongReadings[i];
        if (r.TakenAt < shownFrom)
            continue;
        const float x = geometry.XAt(start, r.TakenAt);
        m_lowSeries.push_back({x, geometry.YAt(r.Low, bottom), r.Low > 0, r.FirstOfDay});
        step(placed, x, geometry.YAt(r.High, bottom), r.High > 0, r.FirstOfDay);
    }
    placed = false;
    for (const SeriesPoint& p : m_lowSeries)
        step(placed, p.x, p.y, p.drawn, p.firstOfDay);
}

void modLongGraph::DrawLongAll() { drawLines(false); }

void modLongGraph::DrawLongComposite()
{
    MarkLongDays();
    drawLines(true);
}

void modLongGraph::DrawLongMorning()
{
    if (!m_canvas)
        return;
    Canvas& canvas = *m_canvas;
    if (DayDiff(LongStart, m_clock.Today()) < MorningSolidDays)
        canvas.SetDrawStyle(DrawStyle::Dotted);
    canvas.SetForeColor(LabelColor);
    const int count = shownCount();
    for (std::int16_t Reading::*value : {&Reading::High, &Reading::Low}) {
        int held = 0; // 0: nothing held
        DateTime heldAt;
        bool placed = false;
        auto plot = [&] {
            if (held == 0)
                return;
            const float x = xOf(heldAt);
            const float y = yOf(held);
            if (!placed) {
                canvas.PSet(x, y);
                placed = true;
            } else {
                canvas.LineTo(x, y);
            }
            held = 0;
        };
        for (int i = 0; i < count; ++i) {
            const Reading& r = LongReadings[i];
            if (!isShown(r))
                continue;
            if (placed && DayDiff(heldAt, r.TakenAt) != 0)
                plot();
            if (r.TakenAt.hour() >= MorningEndHour) {
                plot();
            } else if (r.*value > held) {
                held = r.*value;
                heldAt = r.TakenAt;
            }
        }
        plot();
    }
    canvas.SetDrawWidth(1);
    canvas.SetDrawStyle(DrawStyle::Solid);
}

// ---- Redraw ----------------------------------------------------------------

DateTime modLongGraph::StartDayFor(const std::string& storedText) const
{
    // A text that names no date comes only from a hand-edited settings file;
    // it is passed over like an empty one.
    if (!storedText.empty()) {
        if (const auto named = ParseDateTime(storedText))
            return named->dayStart();
    }
    if (shownCount() > 0) {
        const DateTime first = LongReadings[0].TakenAt;
        return ParseDateTime(FormatDateTime(first, DatePattern::YyMmDd)).value_or(first.dayStart());
    }
    const DateTime today = m_clock.Today();
    return DateTime::fromParts(today.year(), today.month(), 1).value_or(today);
}

int modLongGraph::DaysFor(const DateTime& start) const
{
    const int count = shownCount();
    const DateTime last = count > 0 ? LongReadings[count - 1].TakenAt : m_clock.Today();
    return saturatedInt(1 + DayDiff(start, last));
}

void modLongGraph::RedrawLong(Canvas& canvas, const Host& host)
{
    LoadLongReadings();
    PixelSize = ToInt16(m_screen.TwipsPerPixelY()).value_or(15);
    GridColor = GridColorValue;
    LongStart = StartDayFor(host.startDay);
    LongDays = DaysFor(LongStart);
    GridStep = 10;
    DrawLongFrame(canvas);
    if (shownCount() == 0)
        return; // nothing to draw; the readouts keep their texts
    canvas.SetDrawWidth(1);
    // Without a scale (no day to show, a range of zero height) the frame stands
    // alone; the readouts are worked out all the same.
    if (Geometry.usable() && host.mode) {
        switch (*host.mode) {
        case AllData:
            DrawLongAll();
            break;
        case Composite:
            DrawLongComposite();
            DrawLongMorning();
            break;
        case Morning:
            DrawLongMorning();
            break;
        default:
            break;
        }
    }
    if (host.readouts)
        host.readouts();
}

} // namespace sanvelo
