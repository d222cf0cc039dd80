/*
 * Builds a report from the reading list. Each reading with a read date whose occasion day lies in
 * the period goes to that day's morning, daytime or evening. settle() then sorts each occasion,
 * marks its readings Excluded, Counted (the first two plausible) or Extra, and stores the
 * occasion's value; daytime readings are only checked for exclusion. Each day's notes are gathered
 * in time order, each once. Days are then grouped into weeks counted back from the last day, and
 * each occasion value is added to its week's and the period's means.
 */
#include "report/diary_report.h"

#include <algorithm>
#include <tuple>

#include "report/report_texts.h"

namespace sanvelo {

namespace {

void sortByTime(std::vector<DayReading>& readings)
{
    std::stable_sort(readings.begin(), readings.end(),
                     [](const DayReading& a, const DayReading& b) { return a.Value.TakenAt < b.Value.TakenAt; });
}

// Each reading's use and the occasion's value from its first two plausible
// readings, in time order.
void settle(Occasion& occasion, DiaryReport& report)
{
    sortByTime(occasion.Readings);
    OccasionValue value;
    std::int64_t high = 0, low = 0;
    for (DayReading& r : occasion.Readings) {
        // Exclusion is checked before counting, so an implausible reading never takes one of the
        // two counted places.
        const Exclusion why = ExclusionOf(r.Value);
        if (why != Exclusion::None) {
            r.Use = ReadingUse::Excluded;
            report.Excluded.push_back({r.Value, why});
        } else if (value.Readings < 2) {
            r.Use = ReadingUse::Counted;
            ++value.Readings;
            high += r.Value.High;
            low += r.Value.Low;
        } else {
            r.Use = ReadingUse::Extra;
            ++report.ExtraReadings;
        }
    }
    if (value.Readings == 0)
        return;
    // A single reading stands alone: doubled, as two equal readings.
    value.HighHalves = value.Readings == 1 ? 2 * high : high;
    value.LowHalves = value.Readings == 1 ? 2 * low : low;
    occasion.Value = value;
}

} // namespace

DayPart DayPartOf(const DateTime& t)
{
    const int hour = t.hour();
    if (hour >= kMorningStartHour && hour < kMorningEndHour)
        return DayPart::Morning;
    // The evening wraps midnight, so its test is an or: 18:00 to 23:59, or 00:00 to 02:59.
    if (hour >= kEveningStartHour || hour < kEveningEndHour)
        return DayPart::Evening;
    return DayPart::Daytime;
}

DateTime OccasionDayOf(const DateTime& t)
{
    // A reading at 01:30 on the 5th belongs to the 4th; one at 03:00 on the 5th belongs to the
    // 5th.
    return t.hour() < kEveningEndHour ? AddDays(t.dayStart(), -1) : t.dayStart();
}

DiaryReport BuildDiaryReport(const std::vector<Reading>& list, const ReportPeriod& period)
{
    DiaryReport report;
    report.Period = period;
    const int dayCount = period.Days();
    // A negative day count leaves no days and so no weeks.
    std::vector<ReportDay> days(static_cast<std::size_t>(std::max(dayCount, 0)));
    for (int i = 0; i < dayCount; ++i)
        days[static_cast<std::size_t>(i)].Day = AddDays(period.First, i);

    for (const Reading& r : list) {
        if (r.UnreadField1)
            continue;
        const DateTime day = OccasionDayOf(r.TakenAt);
        if (!period.Contains(day))
            continue;
        ++report.ReadingCount;
        ReportDay& row = days[static_cast<std::size_t>(DayDiff(period.First, day))];
        // Use starts as Daytime, and settle() overwrites it for occasion readings. NextDay holds
        // for readings from midnight to 02:59, whose calendar day follows the occasion day.
        const DayReading entry{r, ReadingUse::Daytime, DayDiff(day, r.TakenAt) > 0};
        switch (DayPartOf(r.TakenAt)) {
        case DayPart::Morning:
            row.Morning.Readings.push_back(entry);
            break;
        case DayPart::Daytime:
            row.Daytime.push_back(entry);
            break;
        case DayPart::Evening:
            row.Evening.Readings.push_back(entry);
            break;
        }
    }

    for (ReportDay& day : days) {
        settle(day.Morning, report);
        sortByTime(day.Daytime);
        for (DayReading& r : day.Daytime) {
            if (const Exclusion why = ExclusionOf(r.Value); why != Exclusion::None) {
                r.Use = ReadingUse::Excluded;
                report.Excluded.push_back({r.Value, why});
            }
        }
        settle(day.Evening, report);
        if (day.Morning.Value || day.Evening.Value)
            ++report.DaysCounted;

        // The notes in the order the readings were taken, whatever part of
        // the day they belong to, each with its time.
        std::vector<const DayReading*> all;
        for (const auto* part : {&day.Morning.Readings, &day.Daytime, &day.Evening.Readings})
            for (const DayReading& r : *part)
                all.push_back(&r);
        std::stable_sort(all.begin(), all.end(), [](const DayReading* a, const DayReading* b) {
            return a->Value.TakenAt < b->Value.TakenAt;
        });
        // Notes are compared by text, so a note repeated later in the day shows once, with the
        // earlier time.
        std::vector<std::string> seen;
        for (const DayReading* r : all) {
            const std::string note = NoteText(r->Value.Note);
            if (note.empty() || std::find(seen.begin(), seen.end(), note) != seen.end())
                continue;
            seen.push_back(note);
            day.Notes.push_back(TimeText(r->Value.TakenAt, r->NextDay) + " " + note);
        }
    }
    // Exclusions were gathered day by day and part by part; this puts them in time order overall.
    std::stable_sort(report.Excluded.begin(), report.Excluded.end(),
                     [](const ExcludedReading& a, const ExcludedReading& b) { return a.Value.TakenAt < b.Value.TakenAt; });

    // Weeks of seven days counted back from the last day; what is left over
    // at the start is a shorter first week.
    const int firstWeekDays = dayCount % 7 == 0 ? 7 : dayCount % 7;
    // With 10 days the first week has 3 days (rows 0 to 2) and the second 7; with 14, there are
    // two weeks of 7.
    for (int from = 0; from < dayCount;) {
        const int length = from == 0 ? firstWeekDays : 7;
        ReportWeek week;
        for (int i = from; i < from + length; ++i) {
            ReportDay& day = days[static_cast<std::size_t>(i)];
            for (auto [occasion, weekMean, periodMean] :
                 {std::tuple{&day.Morning, &week.Morning, &report.Morning},
                  std::tuple{&day.Evening, &week.Evening, &report.Evening}}) {
                if (occasion->Value) {
                    weekMean->Add(*occasion->Value);
                    periodMean->Add(*occasion->Value);
                }
            }
            // Days are moved into the week only after their values were added to the means.
            week.Days.push_back(std::move(day));
        }
        report.Weeks.push_back(std::move(week));
        from += length;
    }
    return report;
}

} // namespace sanvelo
