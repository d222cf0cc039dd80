#include "graphs/mod_long_graph.h"

#include <algorithm>
#include <limits>

#include "common/numbers.h"
#include "graphs/frame_common.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace sanvelo {

namespace {

constexpr int kHoursPerDay = 24;
constexpr int kGridStep = 10;

int saturatedInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

modLongGraph::modLongGraph(const Clock& clock, const Screen& screen) : m_clock(clock), m_screen(screen) {}

// ---- Frame -----------------------------------------------------------------

void modLongGraph::DrawLongFrame(Canvas& canvas, AxisRange range, const DateTime& longStart, int longDays)
{
    m_range = range;
    m_longStart = longStart;
    m_longDays = longDays;
    m_pixelSize = ToInt16(m_screen.TwipsPerPixelY()).value_or(15);
    canvas.Cls();
    m_geometry = MeasureFrame(canvas, range.Top, range.Bottom, WidthFactor, longDays);
    const float plotWidth = PlotWidth(canvas, m_geometry, WidthFactor, longDays);
    DrawReferenceLines(canvas, m_geometry, range.Bottom, plotWidth, canvas.ButtonFaceColor(), GridColorValue);
    DrawPressureGrid(canvas, m_geometry, range.Top, range.Bottom, kGridStep, plotWidth, m_pixelSize, GridColorValue,
                     LabelColor);
    if (longDays > MaxDayTicks)
        drawMonthTicks(canvas);
    else
        drawDayTicks(canvas);
}

void modLongGraph::drawDayTicks(Canvas& canvas)
{
    const float fullHeight = m_geometry.FullHeight(m_range.Top, m_range.Bottom);
    const float labelY = m_geometry.Baseline + 2.0f * m_pixelSize;
    int n = 0;
    // Only ever up to 30 days: more take the month ticks.
    for (int i = 0; i < std::min(m_longDays, MaxDayTicks); ++i, ++n) {
        const float x = m_geometry.XAtHours(static_cast<long long>(kHoursPerDay) * i);
        canvas.SetForeColor(LabelColor);
        PrintAt(canvas, x, labelY, static_cast<long long>(AddDays(m_longStart, i).day()));
        canvas.SetForeColor(GridColorValue);
        canvas.LineBy(x, m_geometry.Baseline, 0.0f, fullHeight);
    }
    // The closing line at the right end; at the left margin when there is no day.
    canvas.SetForeColor(GridColorValue);
    canvas.LineBy(m_geometry.XAtHours(static_cast<long long>(kHoursPerDay) * n), m_geometry.Baseline, 0.0f,
                  fullHeight);
}

void modLongGraph::drawMonthTicks(Canvas& canvas)
{
    const DateTime today = m_clock.Today();
    const float fullHeight = m_geometry.FullHeight(m_range.Top, m_range.Bottom);
    const float labelY = m_geometry.Baseline + 2.0f * m_pixelSize;
    const float labelShift = 2.0f * m_pixelSize;
    const float canvasWidth = canvas.Width();
    // The ticks run to the current month, however far right of the plot that
    // is; once one lies wholly right of the canvas, so do all after it, and a
    // start decades back no longer draws hundreds of ticks nobody can see.
    for (DateTime d = m_longStart; MonthDiff(d, today) >= 0; d = AddMonths(d, 1)) {
        const float x = m_geometry.XAtHours(static_cast<long long>(kHoursPerDay) * DayDiff(m_longStart, d));
        if (m_geometry.XScale > 0.0f && x - labelShift >= canvasWidth)
            break;
        canvas.SetForeColor(GridColorValue);
        canvas.LineBy(x, m_geometry.Baseline, 0.0f, fullHeight);
        canvas.SetForeColor(LabelColor);
        PrintAt(canvas, x - labelShift, labelY, static_cast<long long>(d.month()));
    }
}

// ---- Series ----------------------------------------------------------------

void modLongGraph::drawLines(Canvas& canvas, const std::vector<Reading>& list, bool breakAtDays)
{
    canvas.SetForeColor(LabelColor);
    const std::size_t count = list.size();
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
    const DateTime start = m_longStart;
    const DateTime shownFrom = start.dayStart();
    const AxisGeometry geometry = m_geometry;
    const int bottom = m_range.Bottom;
    // A reading shown starts a day when it lies on another day than the
    // reading shown before it; the first one shown is compared with reading 0,
    // the reference day, so it starts a day only when it lies on another day
    // than that one.
    DateTime dayBefore = count > 0 ? list[0].TakenAt.dayStart() : DateTime();
    m_lowSeries.clear();
    bool placed = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Reading& r = list[i];
        if (r.TakenAt < shownFrom)
            continue;
        bool firstOfDay = false;
        if (breakAtDays) {
            const DateTime day = r.TakenAt.dayStart();
            firstOfDay = day != dayBefore;
            dayBefore = day;
        }
        const float x = geometry.XAt(start, r.TakenAt);
        m_lowSeries.push_back({x, geometry.YAt(r.Low, bottom), r.Low > 0, firstOfDay});
        step(placed, x, geometry.YAt(r.High, bottom), r.High > 0, firstOfDay);
    }
    placed = false;
    for (const SeriesPoint& p : m_lowSeries)
        step(placed, p.x, p.y, p.drawn, p.firstOfDay);
}

void modLongGraph::drawMorning(Canvas& canvas, const std::vector<Reading>& list)
{
    if (DayDiff(m_longStart, m_clock.Today()) < MorningSolidDays)
        canvas.SetDrawStyle(DrawStyle::Dotted);
    canvas.SetForeColor(LabelColor);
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
        for (const Reading& r : list) {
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

DateTime modLongGraph::startDayFor(const std::vector<Reading>& list, const std::string& storedText) const
{
    // A text that names no date comes only from a hand-edited settings file;
    // it is passed over like an empty one.
    if (!storedText.empty()) {
        if (const auto named = ParseDateTime(storedText))
            return named->dayStart();
    }
    if (!list.empty()) {
        const DateTime first = list[0].TakenAt;
        return ParseDateTime(FormatDateTime(first, DatePattern::YyMmDd)).value_or(first.dayStart());
    }
    const DateTime today = m_clock.Today();
    return DateTime::fromParts(today.year(), today.month(), 1).value_or(today);
}

int modLongGraph::daysFor(const std::vector<Reading>& list, const DateTime& start) const
{
    const DateTime last = !list.empty() ? list.back().TakenAt : m_clock.Today();
    return saturatedInt(1 + DayDiff(start, last));
}

void modLongGraph::RedrawLong(Canvas& canvas, const DiarySnapshot& diary, const Host& host)
{
    const std::vector<Reading>& list = diary.LongReadings;
    const DateTime start = startDayFor(list, host.startDay);
    DrawLongFrame(canvas, diary.Range(), start,
                  host.lastDay ? saturatedInt(1 + DayDiff(start, *host.lastDay)) : daysFor(list, start));
    if (list.empty())
        return; // nothing to draw; the readouts keep their texts
    canvas.SetDrawWidth(1);
    // Without a scale (no day to show, a range of zero height) the frame stands
    // alone; the readouts are worked out all the same.
    if (m_geometry.usable() && host.mode) {
        switch (*host.mode) {
        case AllData:
            drawLines(canvas, list, false);
            break;
        case Composite:
            drawLines(canvas, list, true);
            drawMorning(canvas, list);
            break;
        case Morning:
            drawMorning(canvas, list);
            break;
        default:
            break;
        }
    }
    if (host.readouts)
        host.readouts();
}

const char* modLongGraph::ModeCaption(int mode)
{
    switch (mode) {
    case AllData:
        return "全データ";
    case Composite:
        return "合成";
    case Morning:
        return "早朝抽出";
    default:
        return "";
    }
}

} // namespace sanvelo
