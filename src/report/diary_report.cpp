#include "report/diary_report.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <chrono>
#include <cstdio>

namespace sanvelo {

namespace {

// round(10 * numerator / denominator), halves up, for a numerator of 0 or more.
std::int64_t tenths(std::int64_t numerator, std::int64_t denominator)
{
    return (20 * numerator + denominator) / (2 * denominator);
}

std::string twoDigits(int v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

std::string tenthsText(std::int64_t t)
{
    return std::to_string(t / 10) + "." + std::to_string(t % 10);
}

void sortByTime(std::vector<Reading>& readings)
{
    std::stable_sort(readings.begin(), readings.end(),
                     [](const Reading& a, const Reading& b) { return a.TakenAt < b.TakenAt; });
}

} // namespace

DayPart DayPartOf(const DateTime& t)
{
    const int hour = t.hour();
    if (hour < kMorningEndHour)
        return DayPart::Morning;
    if (hour >= kEveningStartHour)
        return DayPart::Evening;
    return DayPart::Daytime;
}

bool CountsInMean(const Reading& r) { return r.High > 0 && r.Low > 0; }

void PressureSum::Add(const Reading& r)
{
    if (!CountsInMean(r))
        return;
    ++Count;
    High += r.High;
    Low += r.Low;
}

bool PressureMean::IsHigh() const
{
    return HighTenths >= kHighHomeSystolic * 10 || LowTenths >= kHighHomeDiastolic * 10;
}

std::optional<PressureMean> MeanOf(const PressureSum& s)
{
    if (s.Count == 0)
        return std::nullopt;
    return PressureMean{s.Count, tenths(s.High, s.Count), tenths(s.Low, s.Count)};
}

std::optional<PressureMean> MeanOfTwo(const PressureSum& morning, const PressureSum& evening)
{
    if (morning.Count == 0 || evening.Count == 0)
        return std::nullopt;
    // (hm / nm + he / ne) / 2 as one fraction, rounded once.
    const std::int64_t nm = morning.Count;
    const std::int64_t ne = evening.Count;
    const std::int64_t denominator = 2 * nm * ne;
    return PressureMean{morning.Count + evening.Count, tenths(morning.High * ne + evening.High * nm, denominator),
                        tenths(morning.Low * ne + evening.Low * nm, denominator)};
}

DiaryReport BuildDiaryReport(const std::vector<Reading>& list, const ReportPeriod& period)
{
    DiaryReport report;
    report.Period = period;
    const int dayCount = period.Days();
    std::vector<ReportDay> days(static_cast<std::size_t>(std::max(dayCount, 0)));
    for (int i = 0; i < dayCount; ++i)
        days[static_cast<std::size_t>(i)].Day = AddDays(period.First, i);

    for (const Reading& r : list) {
        if (r.UnreadField1 || !period.Contains(r.TakenAt))
            continue;
        ++report.ReadingCount;
        ReportDay& day = days[static_cast<std::size_t>(DayDiff(period.First, r.TakenAt))];
        switch (DayPartOf(r.TakenAt)) {
        case DayPart::Morning:
            day.Morning.push_back(r);
            break;
        case DayPart::Daytime:
            day.Daytime.push_back(r);
            break;
        case DayPart::Evening:
            day.Evening.push_back(r);
            break;
        }
    }

    for (ReportDay& day : days) {
        sortByTime(day.Morning);
        sortByTime(day.Daytime);
        sortByTime(day.Evening);
        // The notes in the order the readings were taken, whatever part of the
        // day they belong to.
        std::vector<const Reading*> all;
        for (const auto* part : {&day.Morning, &day.Daytime, &day.Evening})
            for (const Reading& r : *part)
                all.push_back(&r);
        std::stable_sort(all.begin(), all.end(),
                         [](const Reading* a, const Reading* b) { return a->TakenAt < b->TakenAt; });
        for (const Reading* r : all) {
            const std::string note = NoteText(r->Note);
            if (!note.empty() && std::find(day.Notes.begin(), day.Notes.end(), note) == day.Notes.end())
                day.Notes.push_back(note);
        }
    }

    // Weeks of seven days counted back from the last day; what is left over
    // at the start is a shorter first week.
    const int firstWeekDays = dayCount % 7 == 0 ? 7 : dayCount % 7;
    for (int from = 0; from < dayCount;) {
        const int length = from == 0 ? firstWeekDays : 7;
        ReportWeek week;
        for (int i = from; i < from + length; ++i) {
            ReportDay& day = days[static_cast<std::size_t>(i)];
            for (const Reading& r : day.Morning)
                week.Morning.Add(r);
            for (const Reading& r : day.Evening)
                week.Evening.Add(r);
            week.Days.push_back(std::move(day));
        }
        report.Weeks.push_back(std::move(week));
        from += length;
    }
    return report;
}

std::string ReadingCellText(const Reading& r)
{
    return FormatDateTime(r.TakenAt, DatePattern::HhMm) + " " + std::to_string(r.High) + "/" +
           std::to_string(r.Low) + " " + std::to_string(r.Pulse);
}

std::string PressureMeanText(const PressureMean& m)
{
    return tenthsText(m.HighTenths) + "/" + tenthsText(m.LowTenths);
}

std::string FullDateText(const DateTime& day)
{
    return std::to_string(day.year()) + "/" + twoDigits(day.month()) + "/" + twoDigits(day.day());
}

std::string WeekdayText(const DateTime& day)
{
    static const char* const names[] = {"（日）", "（月）", "（火）", "（水）", "（木）", "（金）", "（土）"};
    const std::chrono::weekday weekday{std::chrono::floor<std::chrono::days>(day.value())};
    return names[weekday.c_encoding()];
}

std::string DayLabel(const DateTime& day)
{
    return twoDigits(day.month()) + "/" + twoDigits(day.day()) + WeekdayText(day);
}

std::string NoteText(std::string_view raw)
{
    const QByteArray bytes(raw.data(), static_cast<qsizetype>(raw.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        // The diary of a Japanese Windows desktop is in code page 932; its
        // notes were never converted when the file came over.
        QStringDecoder cp932("windows-31j");
        if (cp932.isValid())
            text = cp932(bytes);
    }
    // Bytes that are neither come out as control characters (U+001A from the
    // code page); the page shows the replacement mark for them instead.
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    return text.trimmed().toStdString();
}

std::string ReportFileName(const DateTime& day)
{
    return "血圧記録_" + std::to_string(day.year()) + twoDigits(day.month()) + twoDigits(day.day()) + ".pdf";
}

} // namespace sanvelo
