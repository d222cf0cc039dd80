/*
 * Works out the axes of a report's printed chart. PaperRange takes the plausible values of the
 * period's days, always spans at least 85 to 135, widens by 5 and rounds outward to tens;
 * PressureLabelStep picks the finest value step whose labels have room. PaperTimeAxis tries day,
 * month and then year labels from the finest step up. keepInside() pulls the end labels inward
 * before fits() checks their spacing. OutOfRangeValues lists the values beyond a given range.
 */
#include "report/paper_axes.h"

#include <algorithm>
#include <limits>

#include "common/plausible.h"

namespace sanvelo {

namespace {

constexpr int kMarkHigh = 135;
constexpr int kMarkLow = 85;
constexpr int kMargin = 5;

// Rounds down to tens, also below zero: 87 gives 80 and -3 gives -10; ceilTen, by negation, turns
// 143 into 150.
int floorTen(int v) { return v >= 0 ? v / 10 * 10 : -((-v + 9) / 10 * 10); }
int ceilTen(int v) { return -floorTen(-v); }

bool onDays(const Reading& r, const DateTime& first, const DateTime& last)
{
    // A reading whose date did not read only borrows a time, so it is left out; both ends count by
    // whole days.
    return !r.UnreadField1 && DayDiff(first, r.TakenAt) >= 0 && DayDiff(r.TakenAt, last) >= 0;
}

// Do the labels, left to right, keep the gap between them?
bool fits(const std::vector<TimeLabel>& labels, const TextMeasure& width, double dayWidth, double gap)
{
    for (std::size_t i = 1; i < labels.size(); ++i) {
        const double room = (labels[i].Centre - labels[i - 1].Centre) * dayWidth;
        // Centres are in days, so the room is in drawing units: centres 0.5 and 1.5 at 20 per day
        // give 20, enough for labels 12 and 16 wide with a gap of 4.
        if (room < (width(labels[i - 1].Text) + width(labels[i].Text)) / 2 + gap)
            return false;
    }
    return true;
}

// Moves the end labels inward so that none runs past the axis's ends.
void keepInside(std::vector<TimeLabel>& labels, int days, double dayWidth, const TextMeasure& width)
{
    for (TimeLabel& l : labels) {
        const double half = width(l.Text) / 2 / dayWidth;
        // The min and max keep the lower bound at or below the upper one, so a label wider than
        // the axis is centred on it.
        l.Centre = std::clamp(l.Centre, std::min(half, days / 2.0), std::max(days - half, days / 2.0));
    }
}

} // namespace

AxisRange PaperRange(const std::vector<Reading>& list, const ReportPeriod& period, bool withPulse)
{
    int low = kMarkLow;
    int high = kMarkHigh;
    for (const Reading& r : list) {
        if (!onDays(r, period.First, period.Last))
            continue;
        auto take = [&](int v) {
            low = std::min(low, v);
            high = std::max(high, v);
        };
        if (plausible::High(r.High))
            take(r.High);
        if (plausible::Low(r.Low))
            take(r.Low);
        if (withPulse && r.Pulse != 0 && plausible::Pulse(r.Pulse)) {
            take(r.Pulse);
        }
    }
    // With no readings in range the result is ceilTen(140) = 140 and floorTen(80) = 80; a high of
    // 152 lifts the top to 160.
    return {static_cast<std::int16_t>(ceilTen(high + kMargin)), static_cast<std::int16_t>(floorTen(low - kMargin))};
}

int PressureLabelStep(AxisRange range, double plotHeight, double labelHeight)
{
    const double span = static_cast<double>(range.Top) - range.Bottom;
    if (span <= 0 || plotHeight <= 0)
        return 100;
    // A span of 100 over 300 units with 12-unit labels gives 30 units per 10, above 14.4, so the
    // step is 10.
    for (int step : {10, 20, 50})
        if (step * plotHeight / span >= 1.2 * labelHeight)
            return step;
    return 100;
}

TimeAxis PaperTimeAxis(const DateTime& first, int days, double dayWidth, const TextMeasure& width, double gap)
{
    TimeAxis axis;
    if (days < 1 || dayWidth <= 0)
        return axis;
    auto monthDay = [](const DateTime& d) { return std::to_string(d.month()) + "/" + std::to_string(d.day()); };

    if (days <= 31) {
        for (int i = 0; i <= days; ++i)
            axis.Ticks.push_back({static_cast<double>(i), i < days && AddDays(first, i).day() == 1});
        for (int step : {1, 2, 3, 7, 14, 31}) {
            std::vector<TimeLabel> labels;
            for (int i = 0; i < days; i += step) {
                const DateTime d = AddDays(first, i);
                labels.push_back({i + 0.5, i == 0 || d.day() == 1 ? monthDay(d) : std::to_string(d.day())});
            }
            keepInside(labels, days, dayWidth, width);
            // The widest step is taken even when its labels still crowd.
            if (fits(labels, width, dayWidth, gap) || step == 31) {
                axis.Labels = std::move(labels);
                break;
            }
        }
        return axis;
    }

    // Month starts within the axis, with the axis's ends as the edges of the
    // first and the last month's part.
    const DateTime last = AddDays(first, days - 1);
    std::vector<DateTime> starts;
    for (DateTime m = DateTime::fromParts(first.year(), first.month(), 1).value_or(first); DayDiff(m, last) >= 0;
         m = AddMonths(m, 1))
        starts.push_back(m);
    // Clamping makes the first and last month's labels sit in the middle of the part the axis
    // shows.
    auto dayOf = [&](const DateTime& d) { return std::clamp<double>(static_cast<double>(DayDiff(first, d)), 0, days); };
    auto middle = [&](const DateTime& from, const DateTime& to) { return (dayOf(from) + dayOf(to)) / 2; };

    for (int step : {1, 2, 3, 6}) {
        std::vector<TimeLabel> labels;
        for (const DateTime& m : starts) {
            // Step 3 keeps January, April, July and October; step 6 keeps January and July.
            if ((m.month() - 1) % step != 0)
                continue;
            // The year is shown on the first label and on every January.
            const bool withYear = labels.empty() || m.month() == 1;
            labels.push_back({middle(m, AddMonths(m, 1)),
                              (withYear ? std::to_string(m.year()) + "/" : std::string()) + std::to_string(m.month())});
        }
        keepInside(labels, days, dayWidth, width);
        if (fits(labels, width, dayWidth, gap)) {
            for (const DateTime& m : starts)
                if (DayDiff(first, m) > 0)
                    axis.Ticks.push_back({dayOf(m), m.month() == 1});
            axis.Labels = std::move(labels);
            return axis;
        }
    }
    // Years alone, every n-th when even they crowd.
    for (int step : {1, 2, 5, 10, 50}) {
        std::vector<TimeLabel> labels;
        for (int y = first.year(); y <= last.year(); ++y) {
            // Every step-th year is labelled, and the first year always.
            if (y % step != 0 && y != first.year())
                continue;
            const DateTime from = DateTime::fromParts(y, 1, 1).value_or(first);
            const DateTime to = DateTime::fromParts(y + 1, 1, 1).value_or(last);
            labels.push_back({middle(from, to), std::to_string(y)});
        }
        // A first or last year of which the axis shows a sliver has no room
        // for its label.
        std::erase_if(labels, [&](const TimeLabel& l) {
            const int y = std::stoi(l.Text);
            if (y != first.year() && y != last.year())
                return false;
            const double shown = dayOf(DateTime::fromParts(y + 1, 1, 1).value_or(last)) -
                                 dayOf(DateTime::fromParts(y, 1, 1).value_or(first));
            // A year shown over 10 days at 3 units per day has 30 units, too few for a 28-unit
            // label with a gap of 4.
            return shown * dayWidth < width(l.Text) + gap;
        });
        keepInside(labels, days, dayWidth, width);
        if (fits(labels, width, dayWidth, gap) || step == 50) {
            for (const DateTime& m : starts)
                if (DayDiff(first, m) > 0)
                    axis.Ticks.push_back({dayOf(m), m.month() == 1});
            axis.Labels = std::move(labels);
            return axis;
        }
    }
    return axis;
}

std::vector<OutOfRange> OutOfRangeValues(const std::vector<Reading>& list, const DateTime& first, const DateTime& last,
                                         AxisRange range, bool withPulse)
{
    std::vector<OutOfRange> out;
    for (const Reading& r : list) {
        if (!onDays(r, first, last))
            continue;
        // Unlike PaperRange, implausible values are listed too; 0 counts as no value, and pulse
        // counts only when asked for.
        for (int v : {static_cast<int>(r.High), static_cast<int>(r.Low), withPulse ? static_cast<int>(r.Pulse) : 0}) {
            if (v != 0 && (v > range.Top || v < range.Bottom))
                out.push_back({r.TakenAt, v, v > range.Top});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const OutOfRange& a, const OutOfRange& b) { return a.At < b.At; });
    return out;
}

} // namespace sanvelo
