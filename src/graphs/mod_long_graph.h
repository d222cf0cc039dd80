#pragma once

// The long-term graph: the readings from a start day to the day of the last
// reading, high and low pressure as yellow lines, in one of three modes (all
// data; lines broken per day with the early-morning maxima over them; the
// early-morning maxima alone).

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "graphs/canvas.h"
#include "graphs/geometry.h"
#include "readings/data_file.h"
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

    // What the window hands to a redraw.
    struct Host {
        // The selected option button, or none.
        std::optional<int> mode;
        // The text stored under StartDay in the settings; empty when none.
        std::string startDay;
        // Runs after the series when there is at least one reading: the
        // window's seven-day mean and last-reading text.
        std::function<void()> readouts;
    };

    // screen gives PixelSize; clock gives today.
    modLongGraph(QString dataPath, const Clock& clock, const Screen& screen);

    // LongReadings, LongCount and the axis range from the data file; when the
    // file cannot be opened the list stays and the range becomes 180/40.
    void LoadLongReadings();
    // Day marks of LongReadings, counting the readings from LongStart on.
    void MarkLongDays();

    // Clears the canvas, measures the geometry and draws reference lines, grid,
    // labels and the day or month ticks. Uses RangeTop/RangeBottom, LongStart,
    // LongDays, PixelSize, GridColor and GridStep as they stand.
    void DrawLongFrame(Canvas& canvas);
    void DrawLongDayTicks();
    void DrawLongMonthTicks();
    void PrintAt(float x, float y, const std::string& text);
    void PrintAt(float x, float y, long long number);

    // The series, on the canvas of the last frame.
    void DrawLongAll();
    void DrawLongComposite();
    void DrawLongMorning();

    // Reload, start day, day count, frame, the selected mode's series, then the
    // readouts.
    void RedrawLong(Canvas& canvas, const Host& host);

    // The start day a redraw takes: the stored text when it names a date (its
    // day at 00:00), else the day of the first reading, else the first of the
    // current month.
    DateTime StartDayFor(const std::string& storedText) const;
    // 1 + the days from LongStart to the last reading's day (or today without
    // readings); 0 or negative when the start day lies after it.
    int DaysFor(const DateTime& start) const;

    // LongReadings as the last load left them are in time order (see LoadMemo).
    bool InTimeOrder() const { return m_loadMemo.InTimeOrder(); }

    std::vector<Reading> LongReadings;
    int LongCount = 0;
    std::int16_t RangeTop = 0;
    std::int16_t RangeBottom = 0;
    DateTime LongStart;
    // An int: a diary of any length, or a start day decades back, gets its day count.
    int LongDays = 0;
    std::int16_t PixelSize = 15;
    Colour GridColor = GridColorValue;
    std::int16_t GridStep = 10;
    AxisGeometry Geometry;

private:
    // Readings actually in the list, never more than LongCount.
    int shownCount() const;
    bool isShown(const Reading& r) const { return DayDiff(LongStart, r.TakenAt) >= 0; }
    float xOf(const DateTime& t) const { return Geometry.XAt(LongStart, t); }
    float yOf(int v) const { return Geometry.YAt(v, RangeBottom); }
    // Mode 0, or mode 1 when breakAtDays: a new line at each first-of-day reading.
    void drawLines(bool breakAtDays);

    QString m_dataPath;
    LoadMemo m_loadMemo; // for LongReadings
    const Clock& m_clock;
    const Screen& m_screen;
    // The canvas the last frame drew on; ticks, labels and series go there.
    Canvas* m_canvas = nullptr;
    // The Low series' places while drawLines draws the High series; kept so
    // that its storage serves every redraw.
    struct SeriesPoint {
        float x;
        float y;
        bool drawn; // a value above 0
        bool firstOfDay;
    };
    std::vector<SeriesPoint> m_lowSeries;
};

} // namespace sanvelo
