#include "graphs/mod_long_graph.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "common/numbers.h"
#include "graphs/column_reducer.h"
#include "graphs/frame_common.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace sanvelo {

namespace {

constexpr int kHoursPerDay = 24;
static_assert(modLongGraph::MorningEndHour == ReadingIndex::MorningEndHour, "the day table holds the graph's early morning");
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

void modLongGraph::drawLines(Canvas& canvas, const DiarySnapshot& diary, bool breakAtDays)
{
    canvas.SetForeColor(LabelColor);
    const std::vector<Reading>& list = diary.LongReadings;
    const ReadingIndex* index = diary.LongIndex.Describes(list) ? &diary.LongIndex : nullptr;
    // The Low series goes through the cells the High series found.
    drawSeries(canvas, list, index, &Reading::High, index ? &index->High : nullptr, breakAtDays, false);
    drawSeries(canvas, list, index, &Reading::Low, index ? &index->Low : nullptr, breakAtDays, true);
}

void modLongGraph::drawSeries(Canvas& canvas, const std::vector<Reading>& list, const ReadingIndex* index,
                              std::int16_t Reading::*value, const SeriesExtremes* extremes, bool breakAtDays,
                              bool cellsKnown)
{
    // The members are held in locals (the canvas calls would make the
    // compiler read them again for every reading); the places are those of
    // isShown, xOf and yOf.
    const DateTime start = m_longStart;
    const DateTime shownFrom = start.dayStart();
    const AxisGeometry geometry = m_geometry;
    const int bottom = m_range.Bottom;
    const std::size_t count = list.size();
    ColumnReducer line(canvas);

    // A reading shown starts a day when it lies on another day than the
    // reading shown before it; the first one shown is compared with reading 0,
    // the reference day, so it starts a day only when it lies on another day
    // than that one.
    DateTime dayBefore = count > 0 ? list[0].TakenAt.dayStart() : DateTime();
    bool placed = false;
    // One reading as the full drawing takes it: a new line at the first one
    // and at each day's first when breaking at days; a value of 0 or less
    // draws nothing, and the line bridges it.
    auto step = [&](std::size_t k) {
        const Reading& r = list[k];
        bool firstOfDay = false;
        if (breakAtDays) {
            const DateTime day = r.TakenAt.dayStart();
            firstOfDay = day != dayBefore;
            dayBefore = day;
        }
        const float x = geometry.XAt(start, r.TakenAt);
        const float y = geometry.YAt(r.*value, bottom);
        if (!placed || firstOfDay) {
            line.Move(x, y);
            placed = true;
        } else if (r.*value > 0) {
            line.LineTo(x, y);
        }
    };

    if (!index) {
        for (std::size_t k = 0; k < count; ++k)
            if (!(list[k].TakenAt < shownFrom))
                step(k);
        line.Flush();
        return;
    }

    // From here on the readings are read from the index, where they are
    // packed tight: a redraw of a million readings touches a few thousand.
    const std::vector<std::int64_t>& minutes = index->Minutes;
    const std::int64_t startMinute = MinuteOf(start);
    const std::int64_t shownFromMinute = MinuteOf(shownFrom);
    auto xAt = [&](std::size_t k) { return geometry.XAtMinutes(minutes[k] - startMinute); };
    auto yOfValue = [&](std::int16_t v) { return geometry.YAt(v, bottom); };
    std::int64_t dayIndexBefore = ReadingIndex::DayOf(minutes[0]);
    // step() from the index; `column` is the reading's pixel column when its
    // cell knows it, so that only its row is asked about.
    auto packedStep = [&](std::size_t k, int column) {
        bool firstOfDay = false;
        if (breakAtDays) {
            const std::int64_t day = ReadingIndex::DayOf(minutes[k]);
            firstOfDay = day != dayIndexBefore;
            dayIndexBefore = day;
        }
        const std::int16_t v = extremes->Value(k);
        const bool move = !placed || firstOfDay;
        if (!move && !(v > 0))
            return;
        placed = true;
        const float x = xAt(k), y = yOfValue(v);
        if (column != Canvas::kNoColumn && canvas.PixelInside(x, y))
            line.AddInside(move, x, y, column);
        else if (move)
            line.Move(x, y);
        else
            line.LineTo(x, y);
    };
    // step() straight onto the canvas.
    auto directStep = [&](std::size_t k) {
        bool firstOfDay = false;
        if (breakAtDays) {
            const std::int64_t day = ReadingIndex::DayOf(minutes[k]);
            firstOfDay = day != dayIndexBefore;
            dayIndexBefore = day;
        }
        const std::int16_t v = extremes->Value(k);
        if (!placed || firstOfDay) {
            canvas.PSet(xAt(k), yOfValue(v));
            placed = true;
        } else if (v > 0) {
            canvas.LineTo(xAt(k), yOfValue(v));
        }
    };
    // The first minute after `minute` in another pixel column, or `limit`
    // when there is none before it; found by doubling steps and then halving,
    // as x only grows with the minute. The last column's end is kept: the
    // cells of a column on several days share it.
    int endColumn = Canvas::kNoColumn;
    std::int64_t endMinute = 0;
    // Columns are about equally many minutes wide: the next column's end is
    // first looked for one width after the last one's.
    std::int64_t columnWidth = 0;
    auto columnEnd = [&](std::int64_t minute, int column, std::int64_t limit) {
        if (column == endColumn && minute < endMinute)
            return endMinute;
        auto other = [&](std::int64_t m) {
            return canvas.PixelColumn(geometry.XAtMinutes(m - startMinute)) != column;
        };
        if (!other(limit))
            return limit; // not kept: the limit is the run's, not the column's
        const bool next = endColumn != Canvas::kNoColumn && (column == endColumn + 1 || column == endColumn - 1) &&
                          minute >= endMinute && !other(endMinute);
        if (next && columnWidth > 0) {
            for (std::int64_t guess : {endMinute + columnWidth, endMinute + columnWidth + 1,
                                       endMinute + columnWidth - 1}) {
                if (guess > minute && guess < limit && other(guess) && !other(guess - 1)) {
                    columnWidth = guess - endMinute;
                    endColumn = column;
                    endMinute = guess;
                    return guess;
                }
            }
        }
        std::int64_t good = minute, bad = limit, stride = 1;
        for (std::int64_t probe = good + 1; probe < bad; probe = good + stride) {
            if (other(probe)) {
                bad = probe;
                break;
            }
            good = probe;
            stride *= 2;
        }
        while (bad - good > 1) {
            const std::int64_t mid = good + (bad - good) / 2;
            (other(mid) ? bad : good) = mid;
        }
        if (next)
            columnWidth = bad - endMinute;
        endColumn = column;
        endMinute = bad;
        return bad;
    };
    // The first reading of (from, to) at or after `minute`, or `to`, in a run
    // in time order: guessed from the run's readings per minute (a diary is
    // about as dense from one week to the next), then bracketed by doubling
    // steps from the guess and halved, so that a redraw touches a few places
    // of the packed minutes per cell, not the readings between them.
    auto firstFrom = [&](std::size_t from, std::size_t to, std::int64_t minute) {
        const std::int64_t span = minutes[to - 1] - minutes[from] + 1;
        const double share = static_cast<double>(minute - minutes[from]) / static_cast<double>(span);
        std::size_t guess = from + 1 + static_cast<std::size_t>(std::clamp(share, 0.0, 1.0) *
                                                                static_cast<double>(to - from - 1));
        guess = std::min(guess, to - 1);
        // Readings [from, lo) lie before the minute, [hi, to) at or after it.
        std::size_t lo = from + 1, hi = to;
        if (minutes[guess] >= minute) {
            hi = guess;
            for (std::size_t stride = 1; hi > lo;) {
                const std::size_t probe = hi - std::min(stride, hi - lo);
                if (minutes[probe] < minute) {
                    lo = probe + 1;
                    break;
                }
                hi = probe;
                stride *= 2;
            }
        } else {
            lo = guess;
            for (std::size_t stride = 1; lo < hi;) {
                const std::size_t probe = lo + std::min(stride, hi - lo) - 1;
                if (minutes[probe] >= minute) {
                    hi = probe;
                    break;
                }
                lo = probe + 1;
                stride *= 2;
            }
        }
        return static_cast<std::size_t>(std::lower_bound(minutes.begin() + static_cast<std::ptrdiff_t>(lo),
                                                         minutes.begin() + static_cast<std::ptrdiff_t>(hi), minute) -
                                        minutes.begin());
    };
    // Cells this small are drawn reading by reading.
    constexpr std::size_t kSmallCell = 4;
    // Readings are looked at for their density kChunk at a time; fewer than
    // kDense a column are drawn as they are.
    constexpr std::size_t kChunk = 2048;
    constexpr std::size_t kDense = 6;

    // The cells: in each run, from the first reading shown, the readings of
    // one pixel column (and one day when breaking at days).
    if (!cellsKnown) {
        m_cells.clear();
        const std::size_t runs = index->RunStarts.size();
        for (std::size_t run = 0; run < runs; ++run) {
            const std::size_t to = run + 1 < runs ? index->RunStarts[run + 1] : count;
            // In time order the readings before the first day shown come first.
            std::size_t i = static_cast<std::size_t>(
                std::lower_bound(minutes.begin() + static_cast<std::ptrdiff_t>(index->RunStarts[run]),
                                 minutes.begin() + static_cast<std::ptrdiff_t>(to), shownFromMinute) -
                minutes.begin());
            while (i < to) {
                // A stretch with fewer readings than kDense a column costs
                // less drawn as it is than searched for its columns.
                const std::size_t chunkEnd = std::min(to, i + kChunk);
                const int firstColumn = canvas.PixelColumn(xAt(i));
                const int lastColumn = canvas.PixelColumn(xAt(chunkEnd - 1));
                if (firstColumn == Canvas::kNoColumn || lastColumn == Canvas::kNoColumn ||
                    chunkEnd - i < kDense * (static_cast<std::size_t>(std::abs(lastColumn - firstColumn)) + 1)) {
                    m_cells.push_back({i, chunkEnd, Canvas::kNoColumn});
                    i = chunkEnd;
                    continue;
                }
                while (i < chunkEnd) {
                    const int column = canvas.PixelColumn(xAt(i));
                    std::size_t j = i + 1;
                    if (column != Canvas::kNoColumn && j < chunkEnd) {
                        std::int64_t end = columnEnd(minutes[i], column, minutes[chunkEnd - 1] + 1);
                        if (breakAtDays)
                            end = std::min(end, (ReadingIndex::DayOf(minutes[i]) + 1) * ReadingIndex::kMinutesPerDay);
                        j = firstFrom(i, chunkEnd, end);
                    }
                    m_cells.push_back({i, j, column});
                    i = j;
                }
            }
        }
    }

    for (const Cell& cell : m_cells) {
        std::size_t i = cell.from;
        const std::size_t j = cell.to;
        if (cell.column == Canvas::kNoColumn) {
            // As they are, past the reducer.
            line.Flush();
            for (; i < j; ++i)
                directStep(i);
            continue;
        }
        if (j - i <= kSmallCell) {
            for (; i < j; ++i)
                packedStep(i, cell.column);
            continue;
        }
        // A new line may begin at the cell's first reading, after which the
        // values above 0 go on from one to the next.
        const std::int64_t day = ReadingIndex::DayOf(minutes[i]);
        const bool begins = !placed || (breakAtDays && day != dayIndexBefore);
        const float x = xAt(i);
        const float beginY = yOfValue(extremes->Value(i));
        const std::size_t rest = begins ? i + 1 : i;
        std::int16_t least = 0, greatest = 0;
        const bool any = extremes->Extremes(rest, j, least, greatest);
        const float leastY = yOfValue(least);
        const float greatestY = yOfValue(greatest);
        // All of its points on pixels inside: the column's pixels are those
        // from the highest to the lowest.
        const bool exact = (!begins || canvas.PixelInside(x, beginY)) &&
                           (!any || (canvas.PixelInside(x, leastY) && canvas.PixelInside(x, greatestY)));
        if (!exact) {
            for (; i < j; ++i)
                packedStep(i, cell.column);
            continue;
        }
        if (breakAtDays)
            dayIndexBefore = day;
        if (begins) {
            line.AddInside(true, x, beginY, cell.column);
            placed = true;
        }
        if (any) {
            std::size_t f = rest, l = j - 1;
            while (!(extremes->Value(f) > 0))
                ++f;
            while (!(extremes->Value(l) > 0))
                --l;
            const float firstX = xAt(f);
            line.AddInside(false, firstX, yOfValue(extremes->Value(f)), cell.column);
            line.AddInside(false, firstX, leastY, cell.column);
            line.AddInside(false, firstX, greatestY, cell.column);
            line.AddInside(false, xAt(l), yOfValue(extremes->Value(l)), cell.column);
        }
    }
    line.Flush();
}

void modLongGraph::drawMorning(Canvas& canvas, const DiarySnapshot& diary)
{
    const std::vector<Reading>& list = diary.LongReadings;
    // The day table exists for a list in time order.
    const ReadingIndex* index =
        diary.LongIndex.Describes(list) && !diary.LongIndex.Days.empty() ? &diary.LongIndex : nullptr;
    if (DayDiff(m_longStart, m_clock.Today()) < MorningSolidDays)
        canvas.SetDrawStyle(DrawStyle::Dotted);
    canvas.SetForeColor(LabelColor);
    const DateTime shownFrom = m_longStart.dayStart();
    std::size_t firstShown = 0;
    if (index)
        firstShown = static_cast<std::size_t>(
            std::lower_bound(index->Minutes.begin(), index->Minutes.end(), MinuteOf(shownFrom)) -
            index->Minutes.begin());
    for (std::int16_t Reading::*value : {&Reading::High, &Reading::Low}) {
        ColumnReducer line(canvas);
        int held = 0; // 0: nothing held
        DateTime heldAt;
        bool placed = false;
        auto plot = [&] {
            if (held == 0)
                return;
            const float x = xOf(heldAt);
            const float y = yOf(held);
            if (!placed) {
                line.Move(x, y);
                placed = true;
            } else {
                line.LineTo(x, y);
            }
            held = 0;
        };
        // Reading by reading until the line has begun (before that the
        // highest value is held across days); then, in time order, each later
        // day's early-morning maximum from the day table.
        std::optional<std::size_t> dayTableFrom;
        for (std::size_t i = firstShown; i < list.size(); ++i) {
            const Reading& r = list[i];
            if (!isShown(r))
                continue;
            if (placed && DayDiff(heldAt, r.TakenAt) != 0)
                plot();
            if (r.TakenAt.hour() >= MorningEndHour) {
                plot();
                // The rest of this day lies after 9:00 and holds nothing.
                if (index && placed) {
                    dayTableFrom = i;
                    break;
                }
            } else if (r.*value > held) {
                held = r.*value;
                heldAt = r.TakenAt;
            }
        }
        if (dayTableFrom) {
            const auto& days = index->Days;
            auto d = std::upper_bound(days.begin(), days.end(), *dayTableFrom,
                                      [](std::size_t i, const ReadingIndex::Day& day) { return i < day.First; });
            const bool high = value == &Reading::High;
            const std::int64_t startMinute = MinuteOf(m_longStart);
            for (; d != days.end(); ++d) {
                if ((high ? d->MorningHigh : d->MorningLow) < 0)
                    continue;
                line.LineTo(m_geometry.XAtMinutes((high ? d->MorningHighMinute : d->MorningLowMinute) - startMinute),
                            yOf(high ? d->MorningHighValue : d->MorningLowValue));
            }
        } else {
            plot();
        }
        line.Flush();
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
            drawLines(canvas, diary, false);
            break;
        case Composite:
            drawLines(canvas, diary, true);
            drawMorning(canvas, diary);
            break;
        case Morning:
            drawMorning(canvas, diary);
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
