// The report's table without any paper: the periods, the morning/daytime/
// evening split, the days in weeks, the week means worked out by hand, and the
// texts the pages print.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/numbers.h"
#include "readings/diary_snapshot.h"
#include "report/diary_report.h"
#include "report/report_texts.h"
#include "report/report_period.h"
#include "support/fixed_clock.h"

namespace sanvelo {
namespace {

using test::At;

// One data line as the program writes it, with an optional note.
std::string Line(const DateTime& t, int high, int low, int pulse = 70, const std::string& note = "")
{
    return FormatDateTime(t, DatePattern::YyMmDdHhMm) + "\t" + RightAlign(std::to_string(high), 4) + "\t" +
           RightAlign(std::to_string(low), 4) + "\t" + RightAlign(std::to_string(pulse), 4) + "\t" + note + "\r\n";
}

std::vector<Reading> Diary(const std::string& bytes) { return ParseDiarySnapshot(bytes).LongReadings; }

Reading At3(const DateTime& t, int high, int low)
{
    Reading r;
    r.TakenAt = t;
    r.High = static_cast<std::int16_t>(high);
    r.Low = static_cast<std::int16_t>(low);
    return r;
}


TEST(ReportPeriod, FromTheChoice)
{
    struct Case {
        ReportPeriodChoice choice;
        DateTime longStart;
        int longDays;
        DateTime first, last;
        int days;
    } cases[] = {
        {ReportPeriodChoice::FourWeeks, At(2020, 1, 1), 5, At(2026, 11, 16), At(2026, 12, 13), 28},
        {ReportPeriodChoice::TwelveWeeks, At(2020, 1, 1), 5, At(2026, 9, 21), At(2026, 12, 13), 84},
        // The long-term graph from 14 January, 38 days: to 20 February.
        {ReportPeriodChoice::LongGraph, At(2026, 1, 14), 38, At(2026, 1, 14), At(2026, 2, 20), 38},
        // A start day after the last reading leaves the start day alone.
        {ReportPeriodChoice::LongGraph, At(2026, 3, 1), 0, At(2026, 3, 1), At(2026, 3, 1), 1},
        {ReportPeriodChoice::LongGraph, At(2026, 3, 1), -40, At(2026, 3, 1), At(2026, 3, 1), 1},
    };
    for (const Case& c : cases) {
        // "now" in the afternoon: the periods are whole days all the same.
        const ReportPeriod p = PeriodFor(c.choice, At(2026, 12, 13, 15, 45), c.longStart, c.longDays);
        EXPECT_EQ(p.First, c.first) << static_cast<int>(c.choice) << " " << c.longDays;
        EXPECT_EQ(p.Last, c.last) << static_cast<int>(c.choice) << " " << c.longDays;
        EXPECT_EQ(p.Days(), c.days);
    }
}

TEST(ReportDayPart, MorningFrom0300EveningUntil0259OfTheNextDay)
{
    const struct {
        int hour, minute;
        DayPart part;
        int occasionDay; // of December
    } cases[] = {
        {3, 0, DayPart::Morning, 2},   {8, 59, DayPart::Morning, 2}, {9, 0, DayPart::Daytime, 2},
        {17, 59, DayPart::Daytime, 2}, {18, 0, DayPart::Evening, 2}, {23, 59, DayPart::Evening, 2},
        // After midnight: the evening of the day before, not a morning.
        {0, 0, DayPart::Evening, 1},   {2, 59, DayPart::Evening, 1},
    };
    for (const auto& c : cases) {
        const DateTime t = At(2026, 12, 2, c.hour, c.minute);
        EXPECT_EQ(DayPartOf(t), c.part) << c.hour << ":" << c.minute;
        EXPECT_EQ(OccasionDayOf(t), At(2026, 12, c.occasionDay)) << c.hour << ":" << c.minute;
    }
}

std::vector<std::string> Times(const std::vector<DayReading>& readings)
{
    std::vector<std::string> out;
    for (const DayReading& r : readings)
        out.push_back(FormatDateTime(r.Value.TakenAt, DatePattern::HhMm));
    return out;
}

TEST(ReportTable, DaysSplitIntoMorningDaytimeAndEveningInTimeOrder)
{
    // A diary out of time order, with readings on both sides of the period
    // and a line whose date does not read (it borrows 08:59 from the line
    // before it, but its own day is not known). The 01:30 reading after the
    // period's last day is that day's evening; the 02:00 one on its first day
    // belongs to the evening before the period.
    const ReportPeriod period{At(2026, 12, 7), At(2026, 12, 13)};
    const std::vector<Reading> list = Diary(Line(At(2026, 12, 13, 18, 0), 120, 70) +   //
                                            Line(At(2026, 12, 13, 8, 59), 131, 81) +   //
                                            "26/13/45 07:00\t 210\t 110\t  70\t\r\n" + //
                                            Line(At(2026, 12, 13, 9, 0), 125, 75) +    //
                                            Line(At(2026, 12, 13, 6, 10), 130, 80) +   //
                                            Line(At(2026, 12, 14, 1, 30), 118, 68) +   //
                                            Line(At(2026, 12, 13, 17, 59), 126, 76) +  //
                                            Line(At(2026, 12, 7, 2, 0), 200, 100) +    // the evening before
                                            Line(At(2026, 12, 6, 23, 59), 200, 100) +  // before the period
                                            Line(At(2026, 12, 14, 3, 0), 200, 100));   // after it
    const DiaryReport report = BuildDiaryReport(list, period);
    EXPECT_EQ(report.ReadingCount, 6);
    ASSERT_EQ(report.Weeks.size(), 1u);
    ASSERT_EQ(report.Weeks[0].Days.size(), 7u);
    const ReportDay& day = report.Weeks[0].Days[6];
    EXPECT_EQ(day.Day, At(2026, 12, 13));
    EXPECT_EQ(Times(day.Morning.Readings), (std::vector<std::string>{"06:10", "08:59"}));
    EXPECT_EQ(Times(day.Daytime), (std::vector<std::string>{"09:00", "17:59"}));
    EXPECT_EQ(Times(day.Evening.Readings), (std::vector<std::string>{"18:00", "01:30"}));
    EXPECT_FALSE(day.Evening.Readings[0].NextDay);
    EXPECT_TRUE(day.Evening.Readings[1].NextDay);
    EXPECT_EQ(ReadingCellText(day.Evening.Readings[1]), "翌01:30 118/68 70");
    // The evening: (120 + 118) / 2 and (70 + 68) / 2, held doubled.
    ASSERT_TRUE(day.Evening.Value);
    EXPECT_EQ(day.Evening.Value->HighHalves, 238);
    EXPECT_EQ(day.Evening.Value->LowHalves, 138);
    for (int i = 0; i < 6; ++i) {
        const ReportDay& empty = report.Weeks[0].Days[static_cast<std::size_t>(i)];
        EXPECT_EQ(empty.Day, At(2026, 12, 7 + i));
        EXPECT_TRUE(empty.Morning.Readings.empty() && empty.Daytime.empty() && empty.Evening.Readings.empty());
    }
}

TEST(ReportTable, WeeksCountBackFromTheLastDay)
{
    const struct {
        DateTime first, last;
        std::vector<std::size_t> weekLengths;
    } cases[] = {
        {At(2026, 11, 16), At(2026, 12, 13), {7, 7, 7, 7}},
        {At(2026, 12, 4), At(2026, 12, 13), {3, 7}},
        {At(2026, 12, 13), At(2026, 12, 13), {1}},
        {At(2026, 12, 7), At(2026, 12, 13), {7}},
    };
    for (const auto& c : cases) {
        const DiaryReport report = BuildDiaryReport({}, {c.first, c.last});
        std::vector<std::size_t> lengths;
        for (const ReportWeek& w : report.Weeks)
            lengths.push_back(w.Days.size());
        EXPECT_EQ(lengths, c.weekLengths);
        EXPECT_EQ(report.Weeks.back().Days.back().Day, c.last);
        EXPECT_EQ(report.Weeks.front().Days.front().Day, c.first);
        EXPECT_EQ(report.ReadingCount, 0);
    }
}

// Mornings of one week, taken once on some days and twice on others. The
// occasions: 135/85, 120/70, 145/95, 124/76, 130/82; over 5 days 654/5 =
// 130.8 and 408/5 = 81.6. The mean over the 8 readings would be 133.0/83.75.
// A third reading on 11 December (200/120) is shown but not counted.
std::string FiveMornings()
{
    return Line(At(2026, 12, 7, 6, 30), 140, 90) + Line(At(2026, 12, 7, 6, 35), 130, 80) +
           Line(At(2026, 12, 8, 7, 0), 120, 70) + Line(At(2026, 12, 9, 6, 0), 150, 100) +
           Line(At(2026, 12, 9, 6, 5), 140, 90) + Line(At(2026, 12, 10, 7, 30), 124, 76) +
           Line(At(2026, 12, 11, 7, 0), 128, 80) + Line(At(2026, 12, 11, 7, 5), 132, 84) +
           Line(At(2026, 12, 11, 7, 10), 200, 120);
}

TEST(ReportMeans, TheMeanIsOverTheDaysOccasionsNotOverTheReadings)
{
    const DiaryReport report = BuildDiaryReport(Diary(FiveMornings()), {At(2026, 12, 7), At(2026, 12, 13)});
    ASSERT_EQ(report.Weeks.size(), 1u);
    const auto morning = MeanOf(report.Weeks[0].Morning);
    ASSERT_TRUE(morning);
    EXPECT_EQ(morning->Days, 5);
    EXPECT_EQ(PressureMeanText(*morning), "130.8/81.6");
    EXPECT_TRUE(morning->Enough());
    EXPECT_EQ(CategoryOf(*morning), HomeCategory::Elevated);
    EXPECT_EQ(report.ExtraReadings, 1);
    const Occasion& crowded = report.Weeks[0].Days[4].Morning;
    ASSERT_EQ(crowded.Readings.size(), 3u);
    EXPECT_EQ(crowded.Readings[2].Use, ReadingUse::Extra);
    EXPECT_EQ(ReadingCellText(crowded.Readings[2]), "※07:10 200/120 70");
    EXPECT_EQ(PressureMeanText(*MeanOf(report.Morning)), "130.8/81.6");
    EXPECT_EQ(report.DaysCounted, 5);
    // No evening: no mean of the two and no difference.
    EXPECT_FALSE(MeanOf(report.Evening));
    EXPECT_FALSE(MeanOfTwo(report.Morning, report.Evening));
    EXPECT_FALSE(Difference(report.Morning, report.Evening));
}

TEST(ReportMeans, BothMeansAndTheirDifferenceWorkedOutByHand)
{
    // Mornings 135/85 (two readings) and 121/71 on two days: 128.0/78.0.
    // Evenings 120/70, 125/75, 123/73 on three days: 122.666/72.666.
    // Their mean: 125.333/75.333 shows 125.3/75.3; morning minus evening
    // 5.333 shows +5.3 both; the other way round -5.3.
    DayMean morning, evening;
    morning.Add({2, 270, 170});
    morning.Add({1, 242, 142});
    for (int v : {120, 125, 123})
        evening.Add({1, 2 * v, 2 * (v - 50)});
    EXPECT_EQ(PressureMeanText(*MeanOf(morning)), "128.0/78.0");
    EXPECT_EQ(PressureMeanText(*MeanOf(evening)), "122.6/72.6");
    EXPECT_EQ(PressureMeanText(*MeanOfTwo(morning, evening)), "125.3/75.3");
    EXPECT_EQ(DifferenceText(*Difference(morning, evening)), "+5.3/+5.3");
    EXPECT_EQ(DifferenceText(*Difference(evening, morning)), "-5.3/-5.3");
    EXPECT_EQ(DifferenceText(*Difference(morning, morning)), "±0.0/±0.0");
    EXPECT_FALSE(MeanOf(morning)->Enough());
    EXPECT_FALSE(CategoryOf(*MeanOf(morning)));
}

TEST(ReportMeans, CutNotRoundedSoTheFigureShownDecides)
{
    // 25 days whose mean is 134.96/84.96: shown 134.9/84.9, below 135/85.
    DayMean m;
    for (int i = 0; i < 25; ++i)
        m.Add({2, i < 24 ? 270 : 269, i < 24 ? 170 : 169});
    const auto mean = MeanOf(m);
    ASSERT_TRUE(mean);
    EXPECT_EQ(PressureMeanText(*mean), "134.9/84.9");
    EXPECT_FALSE(mean->IsHigh());
    EXPECT_EQ(CategoryOf(*mean), HomeCategory::Elevated);
}

TEST(ReportMeans, TheHomeCategoriesAtTheirBoundaries)
{
    const struct {
        int high, low; // tenths
        int days;
        std::optional<HomeCategory> category;
    } cases[] = {
        {1149, 749, 5, HomeCategory::Normal},       {1150, 749, 5, HomeCategory::HighNormal},
        {1249, 749, 5, HomeCategory::HighNormal},   {1250, 700, 5, HomeCategory::Elevated},
        {1349, 849, 5, HomeCategory::Elevated},     {1350, 700, 5, HomeCategory::Hypertension},
        {1100, 749, 5, HomeCategory::Normal},       {1100, 750, 5, HomeCategory::Elevated},
        {1100, 849, 5, HomeCategory::Elevated},     {1100, 850, 5, HomeCategory::Hypertension},
        {1200, 850, 5, HomeCategory::Hypertension}, {1500, 950, 4, std::nullopt},
        {1100, 700, 4, std::nullopt},
    };
    for (const auto& c : cases) {
        const PressureMean m{c.days, c.high, c.low};
        EXPECT_EQ(CategoryOf(m), c.category) << c.high << "/" << c.low << " on " << c.days;
        EXPECT_EQ(m.IsHigh(), c.high >= 1350 || c.low >= 850) << c.high << "/" << c.low;
    }
    EXPECT_EQ(CategoryName(HomeCategory::Normal), "正常血圧");
    EXPECT_EQ(CategoryName(HomeCategory::HighNormal), "正常高値血圧");
    EXPECT_EQ(CategoryName(HomeCategory::Elevated), "高値血圧");
    EXPECT_EQ(CategoryName(HomeCategory::Hypertension), "高血圧");
}

TEST(ReportMeans, ImplausibleReadingsAreListedAndLeftOutAPulseOf0IsNot)
{
    const struct {
        int high, low, pulse;
        Exclusion why;
        const char* text;
    } cases[] = {
        {130, 80, 0, Exclusion::None, ""},
        {300, 200, 250, Exclusion::None, ""},
        {50, 20, 20, Exclusion::None, ""},
        {0, 80, 70, Exclusion::HighZero, "最高が 0（未記入）"},
        {130, 0, 70, Exclusion::LowZero, "最低が 0（未記入）"},
        {999, 80, 70, Exclusion::HighOutOfRange, "最高 999 が範囲外（50〜300）"},
        {49, 30, 70, Exclusion::HighOutOfRange, "最高 49 が範囲外（50〜300）"},
        {180, 201, 70, Exclusion::LowOutOfRange, "最低 201 が範囲外（20〜200）"},
        {80, 120, 70, Exclusion::LowNotBelowHigh, "最低 120 が最高 80 以上"},
    };
    std::string diary;
    for (const auto& c : cases) {
        Reading r = At3(At(2026, 12, 1), c.high, c.low);
        EXPECT_EQ(ExclusionOf(r), c.why) << c.high << "/" << c.low;
        EXPECT_EQ(ExclusionText(r, c.why), c.text);
    }
    // One morning each: 130/80 with a pulse of 0 counts, 999/80 and 80/120
    // are left out, and the mean is that of the one left.
    diary = Line(At(2026, 12, 1, 7, 0), 130, 80, 0) + Line(At(2026, 12, 2, 7, 0), 999, 80) +
            Line(At(2026, 12, 3, 7, 0), 80, 120) + Line(At(2026, 12, 3, 7, 5), 140, 90);
    const DiaryReport report = BuildDiaryReport(Diary(diary), {At(2026, 12, 1), At(2026, 12, 7)});
    EXPECT_EQ(PressureMeanText(*MeanOf(report.Morning)), "135.0/85.0");
    EXPECT_EQ(report.Morning.Days, 2);
    ASSERT_EQ(report.Excluded.size(), 2u);
    EXPECT_EQ(report.Excluded[0].Why, Exclusion::HighOutOfRange);
    EXPECT_EQ(report.Excluded[1].Why, Exclusion::LowNotBelowHigh);
    const ReportWeek& week = report.Weeks[0];
    EXPECT_EQ(ReadingCellText(week.Days[0].Morning.Readings[0]), "07:00 130/80");
    EXPECT_EQ(ReadingCellText(week.Days[1].Morning.Readings[0]), "×07:00 999/80 70");
    // The implausible reading does not take a place of the two.
    EXPECT_EQ(week.Days[2].Morning.Readings[1].Use, ReadingUse::Counted);
}

TEST(ReportNotes, EachNoteOnceDecodedFromUtf8OrCodePage932)
{
    // "薬を飲んだ" in UTF-8 and "頭痛" in Shift JIS (93 AA 92 C9), each
    // written by a different editor.
    const std::string utf8 = "薬を飲んだ";
    const std::string sjis = "\x93\xaa\x92\xc9";
    const std::vector<Reading> list = Diary(Line(At(2026, 12, 13, 21, 0), 120, 70, 60, utf8) +
                                            Line(At(2026, 12, 13, 6, 0), 130, 80, 60, sjis) +
                                            Line(At(2026, 12, 13, 7, 0), 130, 80, 60, "  ") +
                                            Line(At(2026, 12, 13, 12, 0), 130, 80, 60, utf8));
    const DiaryReport report = BuildDiaryReport(list, {At(2026, 12, 13), At(2026, 12, 13)});
    EXPECT_EQ(report.Weeks[0].Days[0].Notes, (std::vector<std::string>{"06:00 頭痛", "12:00 " + utf8}));
}

// Bytes that no encoding reads show as the replacement mark, never as a
// control character drawn on the page.
TEST(ReportNotes, BytesOfNoEncodingShowAsTheReplacementMark)
{
    const struct {
        const char* raw;
        const char* shown;
    } cases[] = {
        {"abc\x80", "abc\uFFFD"},
        {"\xff\xfe\x80", "\uFFFD\uFFFD\uFFFD"},
        {"\x93\xaa\x92\xc9\x7f", "頭痛\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(NoteText(c.raw), c.shown);
    }
}

TEST(ReportTexts, AsThePagesPrintThem)
{
    Reading r = At3(At(2026, 12, 13, 6, 5), 128, 84);
    r.Pulse = 72;
    EXPECT_EQ(ReadingCellText(DayReading{r, ReadingUse::Counted, false}), "06:05 128/84 72");
    EXPECT_EQ(FullDateText(At(2026, 12, 13)), "2026/12/13");
    EXPECT_EQ(DayLabel(At(2026, 12, 13)), "12/13（日）");
    EXPECT_EQ(DayLabel(At(2026, 12, 7)), "12/07（月）");
    EXPECT_EQ(DayLabel(At(2026, 12, 12)), "12/12（土）");
    EXPECT_EQ(DayLabel(At(2027, 1, 1), true), "2027/01/01（金）");
    EXPECT_EQ(ReportFileName(At(2026, 1, 5, 23, 59)), "血圧記録_20260105.pdf");
    EXPECT_TRUE(BuildDiaryReport({}, {At(2026, 12, 20), At(2027, 1, 2)}).CrossesYear());
    EXPECT_FALSE(BuildDiaryReport({}, {At(2026, 1, 1), At(2026, 12, 31)}).CrossesYear());
}

TEST(ReportTexts, TheNameForTheSettingsIsOneLineOfAtMost255Bytes)
{
    EXPECT_EQ(ReportNameForSettings("  山田\t太郎\r\n"), "山田 太郎");
    // 100 three-byte characters: cut to 85 whole ones.
    std::string long3;
    for (int i = 0; i < 100; ++i)
        long3 += "山";
    EXPECT_EQ(ReportNameForSettings(long3).size(), 255u);
    // A four-byte character is never cut in half: 254 + 4 bytes gives 254.
    const std::string name = std::string(254, 'a') + "😀";
    EXPECT_EQ(ReportNameForSettings(name), std::string(254, 'a'));
}

TEST(ReportPeriod, TheLongTermPeriodEndsOnTheLatestReadingWhereverItStands)
{
    // The latest reading stands first in the file.
    const std::vector<Reading> list = Diary(Line(At(2026, 12, 20, 7, 0), 130, 80) +
                                            Line(At(2026, 11, 1, 7, 0), 130, 80) +
                                            Line(At(2026, 11, 5, 7, 0), 130, 80));
    EXPECT_EQ(LatestReadingDay(list), At(2026, 12, 20));
    EXPECT_EQ(LongReportDays(At(2026, 11, 1), 5, list), 50);
    EXPECT_EQ(PeriodFor(ReportPeriodChoice::LongGraph, At(2026, 12, 13), At(2026, 11, 1),
                        LongReportDays(At(2026, 11, 1), 5, list))
                  .Last,
              At(2026, 12, 20));
    EXPECT_FALSE(LatestReadingDay({}));
    EXPECT_EQ(LongReportDays(At(2026, 11, 1), 7, {}), 7);
}

} // namespace
} // namespace sanvelo
