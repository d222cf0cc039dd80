#pragma once

// The long-term graph: the readings from a start day to the day of the last
// reading, high and low pressure as yellow lines, in one of three modes (all
// data; lines broken per day with the early-morning maxima over them; the
// early-morning maxima alone). It draws a diary snapshot onto a canvas passed
// in, and keeps only what the last redraw worked out: the start day, the day
// count and the axis geometry.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "graphs/canvas.h"
#include "graphs/geometry.h"
#include "readings/diary_snapshot.h"
#include "readings/reading.h"

namespace sanvelo {

class Clock;
class Screen;

class modLongGraph {
public:
    static constexpr double WidthFactor = 1.4;
    // A graph of more days than this shows month ticks instead of day ticks.
    static constexpr int MaxDayTicks = 30;
    // The early-morning line is dotted while the start day is fewer days back.
    static constexpr int MorningSolidDays = 150;
    // Readings taken before this hour belong to the early morning.
    static constexpr int MorningEndHour = 9;

    enum Mode { AllData = 0, Composite = 1, Morning = 2 };
    // The caption of a mode's option button ("全データ", "合成", "早朝抽出");
    // empty for no mode.
    static const char* ModeCaption(int mode);

    // What the window hands to a redraw.
    struct Host {
        // The selected option button, or none.
        std::optional<int> mode;
        // The text stored under StartDay in the settings; empty when none.
        std::string startDay;
        // Runs after the series when there is at least one reading: the
        // window's seven-day mean and last-reading text.
        std::function<void()> readouts;
        // The day the graph ends on; the day of the last reading (or today
        // without readings) when not given. A printed period ends on its own
        // last day, whatever was measured on it.
        std::optional<DateTime> lastDay;
    };

    // screen gives PixelSize; clock gives today.
    modLongGraph(const Clock& clock, const Screen& screen);

    // Start day, day count, frame, the selected mode's series of the
    // snapshot's LongReadings on its range, then the readouts.
    void RedrawLong(Canvas& canvas, const DiarySnapshot& diary, const Host& host);

    // Clears the canvas, measures the geometry and draws reference lines, grid,
    // labels and the day or month ticks for the range, start day and day count
    // given; they stand as LongStart and LongDays afterwards. Any day count and
    // range are drawn (a start day after the last reading, a range of zero
    // height): the geometry leaves such a scale 0.
    void DrawLongFrame(Canvas& canvas, AxisRange range, const DateTime& longStart, int longDays);

    // What the last frame was drawn with.
    const DateTime& LongStart() const { return m_longStart; }
    // An int: a diary of any length, or a start day decades back, gets its day count.
    int LongDays() const { return m_longDays; }
    std::int16_t PixelSize() const { return m_pixelSize; }
    const AxisGeometry& Geometry() const { return m_geometry; }

private:
    // The start day a redraw takes: the stored text when it names a date (its
    // day at 00:00), else the day of the first reading, else the first of the
    // current month.
    DateTime startDayFor(const std::vector<Reading>& list, const std::string& storedText) const;
    // 1 + the days from the start day to the last reading's day (or today
    // without readings); 0 or negative when the start day lies after it.
    int daysFor(const std::vector<Reading>& list, const DateTime& start) const;

    void drawDayTicks(Canvas& canvas);
    void drawMonthTicks(Canvas& canvas);
    // Mode 0, or mode 1 when breakAtDays: a new line at the first reading of
    // each day shown. The High series, then the Low series.
    void drawLines(Canvas& canvas, const DiarySnapshot& diary, bool breakAtDays);
    // One series of drawLines: the readings in list order, a value of 0 or
    // less bridged. Within a run of the index the readings of one pixel
    // column (and one day, when breakAtDays) are drawn as their first, last,
    // least and greatest value, found without going through them.
    // cellsKnown: the cells of the last call serve (the same readings,
    // canvas and frame; the series alone differs).
    void drawSeries(Canvas& canvas, const std::vector<Reading>& list, const ReadingIndex* index,
                    std::int16_t Reading::*value, const SeriesExtremes* extremes, bool breakAtDays, bool cellsKnown);
    // The early-morning maxima of each day, high then low.
    void drawMorning(Canvas& canvas, const DiarySnapshot& diary);

    bool isShown(const Reading& r) const { return DayDiff(m_longStart, r.TakenAt) >= 0; }
    float xOf(const DateTime& t) const { return m_geometry.XAt(m_longStart, t); }
    float yOf(int v) const { return m_geometry.YAt(v, m_range.Bottom); }

    const Clock& m_clock;
    const Screen& m_screen;

    // The last frame's.
    AxisRange m_range;
    DateTime m_longStart;
    int m_longDays = 0;
    std::int16_t m_pixelSize = 15;
    AxisGeometry m_geometry;

    // The readings [from, to) of one pixel column (kNoColumn: drawn as they
    // are) that drawSeries found; kept so that its storage serves every redraw.
    struct Cell {
        std::size_t from;
        std::size_t to;
        int column;
    };
    std::vector<Cell> m_cells;
};

} // namespace sanvelo
