// The report's table without any paper: the periods, the morning/daytime/
// evening split, the days in weeks, the week means worked out by hand, and the
// texts the pages print.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/numbers.h"
#include "readings/diary_snapshot.h"
#include "report/diary_report.h"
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

std::vector<std::string> Times(const std::vector<Reading>& readings)
{
    std::vector<std::string> out;
    for (const Reading& r : readings)
        out.push_back(FormatDateTime(r.TakenAt, DatePattern::HhMm));
    return out;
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

TEST(ReportDayPart, MorningUpTo0859EveningFrom1800)
{
    const struct {
        int hour, minute;
        DayPart part;
    } cases[] = {
        {0, 0, DayPart::Morning},   {8, 59, DayPart::Morning},  {9, 0, DayPart::Daytime},
        {17, 59, DayPart::Daytime}, {18, 0, DayPart::Evening},  {23, 59, DayPart::Evening},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DayPartOf(At(2026, 12, 1, c.hour, c.minute)), c.part) << c.hour << ":" << c.minute;
}

TEST(ReportTable, DaysSplitIntoMorningDaytimeAndEveningInTimeOrder)
{
    // A diary out of time order, with readings on both sides of the period
    // and a line whose date does not read (it borrows 08:59 from the line
    // before it, but its own day is not known).
    const ReportPeriod period{At(2026, 12, 7), At(2026, 12, 13)};
    const std::vector<Reading> list = Diary(Line(At(2026, 12, 13, 18, 0), 120, 70) +   //
                                            Line(At(2026, 12, 13, 8, 59), 131, 81) +   //
                                            "26/13/45 07:00\t 210\t 110\t  70\t\r\n" + //
                                            Line(At(2026, 12, 13, 9, 0), 125, 75) +    //
                                            Line(At(2026, 12, 13, 6, 10), 130, 80) +   //
                                            Line(At(2026, 12, 13, 17, 59), 126, 76) +  //
                                            Line(At(2026, 12, 6, 23, 59), 200, 100) +  // before the period
                                            Line(At(2026, 12, 14, 0, 0), 200, 100));   // after it
    const DiaryReport report = BuildDiaryReport(list, period);
    EXPECT_EQ(report.ReadingCount, 5);
    ASSERT_EQ(report.Weeks.size(), 1u);
    ASSERT_EQ(report.Weeks[0].Days.size(), 7u);
    const ReportDay& day = report.Weeks[0].Days[6];
    EXPECT_EQ(day.Day, At(2026, 12, 13));
    EXPECT_EQ(Times(day.Morning), (std::vector<std::string>{"06:10", "08:59"}));
    EXPECT_EQ(Times(day.Daytime), (std::vector<std::string>{"09:00", "17:59"}));
    EXPECT_EQ(Times(day.Evening), (std::vector<std::string>{"18:00"}));
    for (int i = 0; i < 6; ++i) {
        const ReportDay& empty = report.Weeks[0].Days[static_cast<std::size_t>(i)];
        EXPECT_EQ(empty.Day, At(2026, 12, 7 + i));
        EXPECT_TRUE(empty.Morning.empty() && empty.Daytime.empty() && empty.Evening.empty());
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

TEST(ReportMeans, AWeekWorkedOutByHand)
{
    // Week of 7 to 13 December. Mornings 140/90, 130/80, 136/86: 406/3 =
    // 135.33 and 256/3 = 85.33, high. Evenings 120/70, 124/76: 122.0/73.0.
    // Both: (135.33 + 122) / 2 = 128.67 and (85.33 + 73) / 2 = 79.17.
    // The daytime reading and the empty-low morning reading count in none.
    // The week before holds 180/110 in the morning, which stays its own.
    const std::vector<Reading> list = Diary(Line(At(2026, 12, 6, 7, 0), 180, 110) +  //
                                            Line(At(2026, 12, 7, 6, 30), 140, 90) +  //
                                            Line(At(2026, 12, 7, 21, 0), 120, 70) +  //
                                            Line(At(2026, 12, 9, 8, 59), 130, 80) +  //
                                            Line(At(2026, 12, 10, 12, 0), 200, 120) + //
                                            Line(At(2026, 12, 11, 7, 15), 150, 0) +  //
                                            Line(At(2026, 12, 12, 7, 0), 136, 86) +  //
                                            Line(At(2026, 12, 13, 18, 0), 124, 76));
    const DiaryReport report = BuildDiaryReport(list, {At(2026, 11, 30), At(2026, 12, 13)});
    ASSERT_EQ(report.Weeks.size(), 2u);
    const ReportWeek& week = report.Weeks[1];

    const auto morning = MeanOf(week.Morning);
    ASSERT_TRUE(morning);
    EXPECT_EQ(morning->Count, 3);
    EXPECT_EQ(PressureMeanText(*morning), "135.3/85.3");
    EXPECT_TRUE(morning->IsHigh());

    const auto evening = MeanOf(week.Evening);
    ASSERT_TRUE(evening);
    EXPECT_EQ(evening->Count, 2);
    EXPECT_EQ(PressureMeanText(*evening), "122.0/73.0");
    EXPECT_FALSE(evening->IsHigh());

    const auto both = MeanOfTwo(week.Morning, week.Evening);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->Count, 5);
    EXPECT_EQ(PressureMeanText(*both), "128.7/79.2");
    EXPECT_FALSE(both->IsHigh());

    // The week before: one morning, no evening, so no mean of the two.
    EXPECT_EQ(PressureMeanText(*MeanOf(report.Weeks[0].Morning)), "180.0/110.0");
    EXPECT_FALSE(MeanOf(report.Weeks[0].Evening));
    EXPECT_FALSE(MeanOfTwo(report.Weeks[0].Morning, report.Weeks[0].Evening));
}

TEST(ReportMeans, TheMarkFollowsTheFiguresShown)
{
    // High 135 or low 85 as shown, to a tenth with halves up, is high.
    const struct {
        int count;
        long long high, low;
        const char* shown;
        bool isHigh;
    } cases[] = {
        {1, 135, 80, "135.0/80.0", true},
        {1, 134, 85, "134.0/85.0", true},
        {1, 134, 84, "134.0/84.0", false},
        {20, 2699, 1600, "135.0/80.0", true},   // 134.95 shows as 135.0
        {100, 13494, 8000, "134.9/80.0", false}, // 134.94
        {20, 2600, 1699, "130.0/85.0", true},   // 84.95
        {3, 404, 254, "134.7/84.7", false},
    };
    for (const auto& c : cases) {
        const PressureSum sum{c.count, c.high, c.low};
        const auto mean = MeanOf(sum);
        ASSERT_TRUE(mean);
        EXPECT_EQ(PressureMeanText(*mean), c.shown);
        EXPECT_EQ(mean->IsHigh(), c.isHigh) << c.shown;
    }
    EXPECT_FALSE(MeanOf(PressureSum{}));
}

TEST(ReportMeans, ReadingsWithAnEmptyValueDoNotCount)
{
    PressureSum sum;
    for (const auto& [high, low] : std::vector<std::pair<int, int>>{{130, 80}, {0, 80}, {130, 0}, {-5, 80}, {140, 90}})
        sum.Add(At3(At(2026, 12, 1, 7), high, low));
    EXPECT_EQ(sum.Count, 2);
    EXPECT_EQ(sum.High, 270);
    EXPECT_EQ(sum.Low, 170);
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
    EXPECT_EQ(report.Weeks[0].Days[0].Notes, (std::vector<std::string>{"頭痛", utf8}));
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
    EXPECT_EQ(ReadingCellText(r), "06:05 128/84 72");
    EXPECT_EQ(FullDateText(At(2026, 12, 13)), "2026/12/13");
    EXPECT_EQ(DayLabel(At(2026, 12, 13)), "12/13（日）");
    EXPECT_EQ(DayLabel(At(2026, 12, 7)), "12/07（月）");
    EXPECT_EQ(DayLabel(At(2026, 12, 12)), "12/12（土）");
    EXPECT_EQ(ReportFileName(At(2026, 1, 5, 23, 59)), "血圧記録_20260105.pdf");
}

} // namespace
} // namespace sanvelo
