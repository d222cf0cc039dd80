#pragma once

// The axes of the graphs on paper, worked out without paper: the pressure
// range of the period's plausible readings, which values get a label, where
// the time axis has its ticks and labels so that no two labels overlap, and
// the values that lie outside the range and are marked at its edge.

#include <functional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "readings/diary_snapshot.h"
#include "readings/reading.h"
#include "report/report_period.h"

namespace sanvelo {

// Multiples of 10 enclosing the plausible highs and lows of the readings
// taken on the period's days (and their pulses, when the pulse is drawn), with
// a margin of 5 and never without the marks at 135 and 85. Implausible values
// do not stretch it.
AxisRange PaperRange(const std::vector<Reading>& list, const ReportPeriod& period, bool withPulse);

// The least step of 10, 20, 50 or 100 whose labels stand at least a label's
// height and a fifth apart on a plot of plotHeight for the range.
int PressureLabelStep(AxisRange range, double plotHeight, double labelHeight);

struct TimeTick {
    double Day = 0;     // days from 00:00 of the period's first day
    bool Major = false; // a month start among day ticks, a year start among month ticks
};
struct TimeLabel {
    double Centre = 0; // days from 00:00 of the first day
    std::string Text;
};
struct TimeAxis {
    std::vector<TimeTick> Ticks;
    std::vector<TimeLabel> Labels;
};

// How wide a label's text is, in the unit of dayWidth.
using TextMeasure = std::function<double(const std::string&)>;

// The time axis of `days` days from `first`, a day dayWidth wide. Up to 31
// days: a tick every day and the day of the month, "12/1" at the first label
// and at each month's first day. Longer: a tick at the start of every month,
// each month labelled in its middle ("2026/1" at January and the first
// label), every second, third or sixth month when they crowd; when even that
// crowds, the years alone ("2026") in the middle of each year, their starts as
// major ticks. Labels keep at least `gap` between them and stay within the
// axis.
TimeAxis PaperTimeAxis(const DateTime& first, int days, double dayWidth, const TextMeasure& width, double gap);

struct OutOfRange {
    DateTime At;
    int Value = 0;
    bool Above = false; // above the range's top, else below its bottom
};

// The highs and lows (and pulses, when drawn) of the readings from the day
// `first` to the day `last` that lie outside the range, in time order. A value
// of 0 is no reading and no outlier.
std::vector<OutOfRange> OutOfRangeValues(const std::vector<Reading>& list, const DateTime& first, const DateTime& last,
                                         AxisRange range, bool withPulse);

} // namespace sanvelo
