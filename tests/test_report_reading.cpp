// The report read as a doctor reads it, from small diaries turned into PDFs
// and read back with pdftotext: the summary at the head, the occasion means
// worked out by hand where a mean over the readings would differ, the third
// reading shown and not counted, the bedtime reading after midnight, the day
// counts and the five-day mark, the home categories at their boundaries, the
// implausible readings listed and left out, the name, and the years.

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/numbers.h"
#include "platform/report_document.h"
#include "readings/diary_snapshot.h"
#include "report/report_request.h"
#include "support/fixed_clock.h"
#include "support/pdf_text.h"

namespace sanvelo {
namespace {

using test::At;

std::string Line(const DateTime& t, int high, int low, int pulse = 70, const std::string& note = "")
{
    return FormatDateTime(t, DatePattern::YyMmDdHhMm) + "\t" + RightAlign(std::to_string(high), 4) + "\t" +
           RightAlign(std::to_string(low), 4) + "\t" + RightAlign(std::to_string(pulse), 4) + "\t" + note + "\r\n";
}

class ReportReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!test::PopplerTools(&why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(m_dir.isValid());
    }

    QString Make(const std::string& diary, const DateTime& first, const DateTime& last, const std::string& name = "")
    {
        ReportRequest request;
        request.Period = {first, last};
        request.MadeAt = At(2026, 12, 13, 9, 30);
        request.LongMode = 0;
        request.Pulse = true;
        request.Name = name;
        const QString path = m_dir.filePath(QStringLiteral("report%1.pdf").arg(++m_made));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(WriteDiaryReportPdf(file, ParseDiarySnapshot(diary), request));
        return path;
    }

    // The one line that begins with the word, as a person reads it.
    static std::string LineOf(const QString& pdf, const QString& first)
    {
        const QStringList lines = test::PdfLinesStartingWith(test::PdfPages(pdf), first);
        EXPECT_EQ(lines.size(), 1) << first.toStdString() << ": " << lines.join(QLatin1Char('|')).toStdString();
        return lines.value(0).toStdString();
    }

    QTemporaryDir m_dir;
    int m_made = 0;
};

TEST_F(ReportReading, TheSummaryAndTheWeekAsTheGuidelineCountsThem)
{
    // Mornings of 7 to 11 December, once on some days and twice on others:
    // the occasions 135/85, 120/70, 145/95, 124/76 and 130/82 give 654/5 =
    // 130.8 and 408/5 = 81.6 (over the eight readings it would be
    // 133.0/83.7). A third reading on the 11th is shown, not counted; the
    // pulse of 0 on the 8th leaves only the pulse blank. 999/80 on the 12th
    // is left out and listed.
    // Evenings: 120/70 at 22:00 and 118/68 at 01:30 the next night are the
    // 7th's (119/69); 126/78 on the 9th; 124/76 and 122/74 at 00:30 are the
    // 11th's (123/75). Three days: 368/3 = 122.66 and 222/3 = 74.0.
    // Both: 126.73/77.8; morning minus evening: 8.13/7.6.
    const std::string diary =
        Line(At(2026, 12, 7, 6, 30), 140, 90) + Line(At(2026, 12, 7, 6, 35), 130, 80) +
        Line(At(2026, 12, 7, 22, 0), 120, 70) + Line(At(2026, 12, 8, 1, 30), 118, 68) +
        Line(At(2026, 12, 8, 7, 0), 120, 70, 0) + Line(At(2026, 12, 9, 6, 0), 150, 100) +
        Line(At(2026, 12, 9, 6, 5), 140, 90) + Line(At(2026, 12, 9, 23, 0), 126, 78) +
        Line(At(2026, 12, 10, 7, 30), 124, 76) + Line(At(2026, 12, 11, 7, 0), 128, 80) +
        Line(At(2026, 12, 11, 7, 5), 132, 84) + Line(At(2026, 12, 11, 7, 10), 200, 120) +
        Line(At(2026, 12, 11, 21, 0), 124, 76) + Line(At(2026, 12, 12, 0, 30), 122, 74) +
        Line(At(2026, 12, 12, 7, 0), 999, 80);
    const QString pdf = Make(diary, At(2026, 12, 7), At(2026, 12, 13));

    EXPECT_EQ(LineOf(pdf, QStringLiteral("朝の平均")), "朝の平均 130.8/81.6（5日） 区分：高値血圧");
    EXPECT_EQ(LineOf(pdf, QStringLiteral("晩の平均")),
              "晩の平均 122.6/74.0（3日）＊ 区分：なし（5日未満の平均では判定しません）");
    EXPECT_EQ(LineOf(pdf, QStringLiteral("朝晩の平均")), "朝晩の平均 126.7/77.8 朝−晩の差 +8.1/+7.6");
    EXPECT_EQ(LineOf(pdf, QStringLiteral("数えた日")), "数えた日 5日（朝 5日・晩 3日） 期間 7日");
    EXPECT_EQ(LineOf(pdf, QStringLiteral("除いた値")), "除いた値 1件（表の後に日時と理由の一覧）");
    EXPECT_EQ(LineOf(pdf, QStringLiteral("週平均")), "週平均 130.8/81.6（5日） 122.6/74.0（3日）＊ 朝晩平均 126.7/77.8");

    // The rows: the pulse of 0 blank, the night's reading on the evening it
    // ends, the third reading marked, the implausible one crossed.
    EXPECT_EQ(LineOf(pdf, QStringLiteral("12/08（火）")), "12/08（火） 07:00 120/70");
    const QString text = test::PdfTextSqueezed(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("22:00120/7070翌01:30118/6870"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("※07:10200/12070")));
    EXPECT_TRUE(text.contains(QStringLiteral("×07:00999/8070")));
    // The list after the table: date, time, values and why.
    EXPECT_TRUE(text.contains(QStringLiteral("平均から除いた値（1件）")));
    EXPECT_EQ(LineOf(pdf, QStringLiteral("2026/12/12")), "2026/12/12 07:00 999/80 70 最高 999 が範囲外（50〜300）");
    // The source of the categories and the rules are on the page.
    EXPECT_TRUE(text.contains(QStringLiteral("日本高血圧学会「高血圧治療ガイドライン2019」（JSH2019）の家庭血圧の基準")));
    EXPECT_TRUE(text.contains(QStringLiteral("診断ではありません")));
    EXPECT_TRUE(text.contains(QStringLiteral("3回目からは「※」を付けて示し、平均に含めません")));
    EXPECT_TRUE(text.contains(QStringLiteral("（134.96は134.9）")));
}

// Five mornings (or four) whose mean is exactly the tenths given: the
// category printed beside it, its mark, and no category on four days.
TEST_F(ReportReading, TheHomeCategoriesAtTheirBoundaries)
{
    // A value of v.9 is four days of v+1 and one day of v+1 and v, averaged.
    auto mornings = [](int highTenths, int lowTenths, int days) {
        std::string diary;
        const int high = (highTenths + 9) / 10, low = (lowTenths + 9) / 10;
        for (int d = 0; d < days; ++d) {
            const DateTime day = At(2026, 12, 7 + d);
            diary += Line(AddMinutes(day, 7 * 60), high, low);
            if (d == 0 && (highTenths % 10 != 0 || lowTenths % 10 != 0))
                diary += Line(AddMinutes(day, 7 * 60 + 5), high - (highTenths % 10 != 0), low - (lowTenths % 10 != 0));
        }
        return diary;
    };
    const struct {
        int high, low, days;
        const char* line;
    } cases[] = {
        {1149, 700, 5, "朝の平均 114.9/70.0（5日） 区分：正常血圧"},
        {1150, 700, 5, "朝の平均 115.0/70.0（5日） 区分：正常高値血圧"},
        {1249, 700, 5, "朝の平均 124.9/70.0（5日） 区分：正常高値血圧"},
        {1250, 700, 5, "朝の平均 125.0/70.0（5日） 区分：高値血圧"},
        {1349, 700, 5, "朝の平均 134.9/70.0（5日） 区分：高値血圧"},
        {1350, 700, 5, "朝の平均 ▲135.0/70.0（5日） 区分：高血圧"},
        {1100, 749, 5, "朝の平均 110.0/74.9（5日） 区分：正常血圧"},
        {1100, 750, 5, "朝の平均 110.0/75.0（5日） 区分：高値血圧"},
        {1100, 849, 5, "朝の平均 110.0/84.9（5日） 区分：高値血圧"},
        {1100, 850, 5, "朝の平均 ▲110.0/85.0（5日） 区分：高血圧"},
        {1400, 900, 4, "朝の平均 140.0/90.0（4日）＊ 区分：なし（5日未満の平均では判定しません）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(LineOf(Make(mornings(c.high, c.low, c.days), At(2026, 12, 7), At(2026, 12, 13)),
                         QStringLiteral("朝の平均")),
                  c.line);
    }
}

TEST_F(ReportReading, TheHeadHasTheNameOrALineForItAndTheDateOfBirthToWrite)
{
    const std::string diary = Line(At(2026, 12, 10, 7, 0), 130, 80);
    EXPECT_EQ(LineOf(Make(diary, At(2026, 12, 7), At(2026, 12, 13), "山田 太郎"), QStringLiteral("氏名")),
              "氏名 山田 太郎 生年月日 ＿＿＿＿年＿＿月＿＿日");
    EXPECT_EQ(LineOf(Make(diary, At(2026, 12, 7), At(2026, 12, 13)), QStringLiteral("氏名")),
              "氏名 ＿＿＿＿＿＿＿＿＿＿＿＿＿＿ 生年月日 ＿＿＿＿年＿＿月＿＿日");
}

TEST_F(ReportReading, RowsCarryTheirYearWhenThePeriodCrossesOne)
{
    const std::string diary = Line(At(2026, 12, 31, 7, 0), 130, 80) + Line(At(2027, 1, 1, 7, 0), 132, 82);
    const QString crossing = Make(diary, At(2026, 12, 28), At(2027, 1, 3));
    EXPECT_EQ(LineOf(crossing, QStringLiteral("2026/12/31（木）")), "2026/12/31（木） 07:00 130/80 70");
    EXPECT_EQ(LineOf(crossing, QStringLiteral("2027/01/01（金）")), "2027/01/01（金） 07:00 132/82 70");
    // Within one year the month and day suffice.
    EXPECT_EQ(LineOf(Make(diary, At(2026, 12, 25), At(2026, 12, 31)), QStringLiteral("12/31（木）")),
              "12/31（木） 07:00 130/80 70");
}

TEST_F(ReportReading, AnEmptyPeriodGivesTheDateOfTheLastReading)
{
    // The latest reading stands first in the file.
    const std::string diary = Line(At(2026, 12, 20, 7, 0), 130, 80) + Line(At(2026, 11, 1, 7, 0), 130, 80);
    const QString text = test::PdfTextSqueezed(Make(diary, At(2026, 11, 16), At(2026, 11, 29)));
    EXPECT_TRUE(text.contains(QStringLiteral("この期間の記録はありません。日記の最後の記録は2026/12/20（日）です。")))
        << text.toStdString();
    EXPECT_TRUE(test::PdfTextSqueezed(Make("", At(2026, 11, 16), At(2026, 11, 29)))
                    .contains(QStringLiteral("日記にはまだ記録がありません。")));
}

} // namespace
} // namespace sanvelo
