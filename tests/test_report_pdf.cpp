// The report as a PDF, read back with poppler's tools as the doctor's
// computer would: the week means worked out by hand, the morning and evening
// split at its minutes, a long period over several pages broken between
// weeks, an empty period, and nothing outside the margins.

#include <QFile>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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
using test::PdfPage;
using test::PdfWord;

std::string Line(const DateTime& t, int high, int low, int pulse = 70, const std::string& note = "")
{
    return FormatDateTime(t, DatePattern::YyMmDdHhMm) + "\t" + RightAlign(std::to_string(high), 4) + "\t" +
           RightAlign(std::to_string(low), 4) + "\t" + RightAlign(std::to_string(pulse), 4) + "\t" + note + "\r\n";
}

class ReportPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!test::PopplerTools(&why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(m_dir.isValid());
    }

    // The report of the diary's bytes over the period, made on 2026/12/13.
    QString Make(const std::string& diary, const DateTime& first, const DateTime& last, std::optional<int> mode = 0)
    {
        ReportRequest request;
        request.Period = {first, last};
        request.MadeAt = At(2026, 12, 13, 9, 30);
        request.LongMode = mode;
        request.Pulse = true;
        const QString path = m_dir.filePath(QStringLiteral("report%1.pdf").arg(++m_made));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(WriteDiaryReportPdf(file, ParseDiarySnapshot(diary), request));
        file.close();
        return path;
    }

    static std::vector<const PdfWord*> Find(const PdfPage& page, const QString& text)
    {
        std::vector<const PdfWord*> found;
        for (const PdfWord& w : page.words)
            if (w.text == text)
                found.push_back(&w);
        return found;
    }

    static const PdfWord* One(const PdfPage& page, const QString& text)
    {
        const auto found = Find(page, text);
        EXPECT_EQ(found.size(), 1u) << text.toStdString();
        return found.empty() ? nullptr : found.front();
    }

    QTemporaryDir m_dir;
    int m_made = 0;
};

TEST_F(ReportPdf, TheWeekMeansAreTheOnesWorkedOutByHand)
{
    // The week of 7 to 13 December. Mornings 140/90, 130/80 and 136/86 on
    // three days: 406/3 = 135.33 and 256/3 = 85.33, shown 135.3/85.3 and not
    // marked, three days being too few. Evenings 120/70 and 124/76: 122.0/73.0.
    // The two means' mean: 128.66/79.16, cut to 128.6/79.1. The daytime
    // reading counts in none, and the week before has a morning alone.
    const std::string diary = Line(At(2026, 12, 6, 7, 0), 180, 110) + Line(At(2026, 12, 7, 6, 30), 140, 90) +
                              Line(At(2026, 12, 7, 21, 0), 120, 70) + Line(At(2026, 12, 9, 8, 59), 130, 80) +
                              Line(At(2026, 12, 10, 12, 0), 200, 120) + Line(At(2026, 12, 12, 7, 0), 136, 86) +
                              Line(At(2026, 12, 13, 18, 0), 124, 76);
    const QString pdf = Make(diary, At(2026, 11, 30), At(2026, 12, 13));
    const QStringList means = test::PdfLinesStartingWith(test::PdfPages(pdf), QStringLiteral("週平均"));
    EXPECT_EQ(means.join(QLatin1Char('\n')).toStdString(),
              "週平均 180.0/110.0（1日）＊ — 朝晩平均 —\n"
              "週平均 135.3/85.3（3日）＊ 122.0/73.0（2日）＊ 朝晩平均 128.6/79.1");
    const QString text = test::PdfTextSqueezed(pdf);
    // How the morning and the evening are told apart is on the page.
    EXPECT_TRUE(text.contains(QStringLiteral("朝：3:00〜8:59"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("晩：18:00〜翌2:59")));
    // The head.
    EXPECT_TRUE(text.startsWith(QStringLiteral("家庭血圧の記録氏名"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("期間2026/11/30（月）〜2026/12/13（日）（14日間）作成日2026/12/13")));
}

TEST_F(ReportPdf, MorningEndsAt0859AndEveningBeginsAt1800)
{
    // One day's readings on each side of both borders; each lands in the
    // column of its part of the day, on the day's row.
    const std::string diary = Line(At(2026, 12, 10, 8, 59), 131, 81, 61) + Line(At(2026, 12, 10, 9, 0), 125, 75, 62) +
                              Line(At(2026, 12, 10, 17, 59), 126, 76, 63) + Line(At(2026, 12, 10, 18, 0), 120, 70, 64);
    const QString pdf = Make(diary, At(2026, 11, 16), At(2026, 12, 13));
    const std::vector<PdfPage> pages = test::PdfPages(pdf);
    const PdfPage* page = nullptr;
    for (const PdfPage& p : pages)
        if (!Find(p, QStringLiteral("12/10（木）")).empty())
            page = &p;
    ASSERT_TRUE(page) << test::PdfText(pdf).toStdString();

    // The columns, from the table's head on that page.
    const PdfWord* morning = One(*page, QStringLiteral("朝"));
    const PdfWord* evening = One(*page, QStringLiteral("晩"));
    const PdfWord* daytime = One(*page, QStringLiteral("日中"));
    const PdfWord* notes = One(*page, QStringLiteral("メモ"));
    const PdfWord* day = One(*page, QStringLiteral("12/10（木）"));
    const PdfWord* nextDay = One(*page, QStringLiteral("12/11（金）"));
    ASSERT_TRUE(morning && evening && daytime && notes && day && nextDay);
    const struct {
        const char* time;
        double from, to;
    } cases[] = {
        {"08:59", morning->box.left(), evening->box.left()},
        {"18:00", evening->box.left(), daytime->box.left()},
        {"09:00", daytime->box.left(), notes->box.left()},
        {"17:59", daytime->box.left(), notes->box.left()},
    };
    for (const auto& c : cases) {
        const PdfWord* w = One(*page, QString::fromLatin1(c.time));
        ASSERT_TRUE(w) << c.time;
        EXPECT_GE(w->box.left(), c.from) << c.time;
        EXPECT_LT(w->box.right(), c.to) << c.time;
        EXPECT_GE(w->box.top(), day->box.top() - 1) << c.time;
        EXPECT_LT(w->box.bottom(), nextDay->box.top()) << c.time;
    }
    // The means hold the 08:59 and the 18:00 reading alone.
    EXPECT_EQ(test::PdfLinesStartingWith(pages, QStringLiteral("週平均")).value(3).toStdString(),
              "週平均 131.0/81.0（1日）＊ 120.0/70.0（1日）＊ 朝晩平均 125.5/75.5");
    EXPECT_EQ(test::PdfLineAt(*page, *day).toStdString(), "12/10（木） 08:59 131/81 61 18:00 120/70 64 09:00 125/75 62");
}

TEST_F(ReportPdf, ALongPeriodRunsOverPagesThatBreakBetweenWeeks)
{
    // Twelve weeks from Monday 21 September, two readings every morning and
    // evening, a note now and then, and one morning of 40 readings whose cell
    // is cut to 16 lines so that its row still fits a page.
    std::string diary;
    for (int d = 0; d < 84; ++d) {
        const DateTime day = AddDays(At(2026, 9, 21), d);
        const int readings = d == 30 ? 40 : 2;
        for (int i = 0; i < readings; ++i)
            diary += Line(AddMinutes(day, 6 * 60 + i), 130 + d % 9, 80 + d % 7, 60 + i % 20);
        diary += Line(AddMinutes(day, 21 * 60), 125 + d % 5, 75 + d % 4, 66, d % 10 == 0 ? "夕食後に散歩した" : "");
        diary += Line(AddMinutes(day, 22 * 60), 124, 74, 65);
    }
    const QString pdf = Make(diary, At(2026, 9, 21), At(2026, 12, 13), 2);
    const std::vector<PdfPage> pages = test::PdfPages(pdf);
    ASSERT_GE(pages.size(), 4u);
    const int total = static_cast<int>(pages.size());

    const QRegularExpression dayLabel(QStringLiteral("^\\d\\d/\\d\\d（.）$"));
    int weeks = 0;
    int days = 0;
    for (int i = 0; i < total; ++i) {
        const PdfPage& page = pages[static_cast<std::size_t>(i)];
        // A4 portrait, in points.
        EXPECT_NEAR(page.size.width(), 595.3, 1.0);
        EXPECT_NEAR(page.size.height(), 841.9, 1.0);

        // The period and the page's number on every page, on its last line.
        ASSERT_FALSE(page.words.empty());
        const PdfWord& lowest = *std::max_element(page.words.begin(), page.words.end(), [](const PdfWord& a, const PdfWord& b) {
            return a.box.top() < b.box.top();
        });
        const QString footer = test::PdfLineAt(page, lowest).remove(QLatin1Char(' '));
        EXPECT_TRUE(footer.startsWith(QStringLiteral("家庭血圧の記録期間2026/09/21（月）〜2026/12/13（日）")))
            << "page " << i + 1 << ": " << footer.toStdString();
        EXPECT_TRUE(footer.endsWith(QStringLiteral("%1/%2").arg(i + 1).arg(total))) << footer.toStdString();

        // The table's rows from the top: whole weeks only, Monday to Sunday,
        // each closed by its means.
        std::vector<const PdfWord*> rows;
        for (const PdfWord& w : page.words)
            if (dayLabel.match(w.text).hasMatch() || w.text == QStringLiteral("週平均"))
                rows.push_back(&w);
        std::stable_sort(rows.begin(), rows.end(),
                         [](const PdfWord* a, const PdfWord* b) { return a->box.top() < b->box.top(); });
        // The first page carries the summary and the graphs; the table
        // starts there only when its first week fits beside them.
        if (i == 0 && rows.empty())
            continue;
        ASSERT_FALSE(rows.empty()) << "page " << i + 1;
        EXPECT_TRUE(rows.front()->text.endsWith(QStringLiteral("（月）"))) << rows.front()->text.toStdString();
        EXPECT_EQ(rows.back()->text, QStringLiteral("週平均")) << "page " << i + 1;
        int inWeek = 0;
        for (const PdfWord* row : rows) {
            if (row->text == QStringLiteral("週平均")) {
                EXPECT_EQ(inWeek, 7) << "page " << i + 1;
                inWeek = 0;
                ++weeks;
            } else {
                ++inWeek;
                ++days;
            }
        }
    }
    EXPECT_EQ(weeks, 12);
    EXPECT_EQ(days, 84);
    // The crowded morning: 15 readings and a line that counts the rest.
    EXPECT_TRUE(test::PdfTextSqueezed(pdf).contains(QStringLiteral("（ほか25行）")));
    EXPECT_TRUE(test::PdfTextSqueezed(pdf).contains(QStringLiteral("長期グラフ2026/09/21〜2026/12/13（早朝抽出）")));

    // Nothing is cut at the edges: every word and every drawn pixel lies
    // inside the margins of 15 mm (42.5 points), with a little to spare for
    // the thickness of a rule.
    const double margin = 42.5 - 1.0;
    for (const PdfPage& page : pages) {
        for (const PdfWord& w : page.words) {
            EXPECT_GE(w.box.left(), margin) << w.text.toStdString();
            EXPECT_GE(w.box.top(), margin) << w.text.toStdString();
            EXPECT_LE(w.box.right(), page.size.width() - margin) << w.text.toStdString();
            EXPECT_LE(w.box.bottom(), page.size.height() - margin) << w.text.toStdString();
        }
    }
    for (int i = 1; i <= total; ++i) {
        const QImage image = test::PdfPageImage(pdf, i, 50);
        ASSERT_FALSE(image.isNull());
        const int band = static_cast<int>(50 * 14.0 / 25.4); // 14 mm
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((x < band || y < band || x >= image.width() - band || y >= image.height() - band) &&
                    qGray(image.pixel(x, y)) < 250)
                    ++inked;
        EXPECT_EQ(inked, 0) << "page " << i;
    }
}

// The print dialog lets the user choose other paper than A4 portrait. The
// first page still holds the title, both graphs and the footer, and nothing
// runs past the margins or over anything else.
TEST_F(ReportPdf, OnOtherPaperNothingRunsOffThePageOrOverAnotherText)
{
    std::string diary;
    for (int d = 0; d < 28; ++d) {
        const DateTime day = AddDays(At(2026, 11, 16), d);
        diary += Line(AddMinutes(day, 6 * 60 + 30), 130 + d % 9, 80 + d % 7);
        diary += Line(AddMinutes(day, 21 * 60), 125 + d % 5, 75 + d % 4);
    }
    const struct {
        const char* what;
        QPageSize::PageSizeId size;
        QPageLayout::Orientation orientation;
    } papers[] = {
        {"A5 landscape", QPageSize::A5, QPageLayout::Landscape},
        {"A4 landscape", QPageSize::A4, QPageLayout::Landscape},
        {"A5 portrait", QPageSize::A5, QPageLayout::Portrait},
        {"Letter", QPageSize::Letter, QPageLayout::Portrait},
        {"A4 portrait", QPageSize::A4, QPageLayout::Portrait},
    };
    for (const auto& paper : papers) {
        SCOPED_TRACE(paper.what);
        ReportRequest request;
        request.Period = {At(2026, 11, 16), At(2026, 12, 13)};
        request.MadeAt = At(2026, 12, 13, 9, 30);
        request.LongMode = 0;
        request.Pulse = true;
        const QString pdf = m_dir.filePath(QStringLiteral("paper%1.pdf").arg(++m_made));
        {
            QPdfWriter writer(pdf);
            writer.setResolution(600);
            writer.setPageLayout(QPageLayout(QPageSize(paper.size), paper.orientation, QMarginsF(15, 15, 15, 15),
                                             QPageLayout::Millimeter));
            ASSERT_TRUE(PaintDiaryReport(writer, ParseDiarySnapshot(diary), request));
        }
        const std::vector<PdfPage> pages = test::PdfPages(pdf);
        ASSERT_FALSE(pages.empty());
        EXPECT_TRUE(test::PdfTextSqueezed(pdf, 1).contains(QStringLiteral("短期グラフ")));
        const double margin = 42.5 - 1.0;
        for (const PdfPage& page : pages) {
            for (std::size_t i = 0; i < page.words.size(); ++i) {
                const PdfWord& w = page.words[i];
                EXPECT_GE(w.box.left(), margin) << w.text.toStdString();
                EXPECT_GE(w.box.top(), margin) << w.text.toStdString();
                EXPECT_LE(w.box.right(), page.size.width() - margin) << w.text.toStdString();
                EXPECT_LE(w.box.bottom(), page.size.height() - margin) << w.text.toStdString();
                // Two words share no more than a sliver of a line's height.
                for (std::size_t j = i + 1; j < page.words.size(); ++j) {
                    const QRectF both = w.box.intersected(page.words[j].box);
                    EXPECT_FALSE(both.width() > 1.0 && both.height() > 1.0)
                        << w.text.toStdString() << " over " << page.words[j].text.toStdString() << " on page "
                        << w.page;
                }
            }
        }
    }
}

TEST_F(ReportPdf, APeriodWithoutReadingsIsOnePageThatSaysSo)
{
    // Readings before and after the period, none in it.
    const std::string diary = Line(At(2026, 11, 1, 7, 0), 130, 80) + Line(At(2026, 12, 20, 7, 0), 130, 80);
    const QString pdf = Make(diary, At(2026, 11, 16), At(2026, 12, 13));
    const std::vector<PdfPage> pages = test::PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    const QString text = test::PdfTextSqueezed(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("この期間の記録はありません。"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("期間2026/11/16（月）〜2026/12/13（日）")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("1/1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("週平均")));
    // An empty diary reads the same.
    EXPECT_TRUE(test::PdfTextSqueezed(Make("", At(2026, 11, 16), At(2026, 12, 13)))
                    .contains(QStringLiteral("この期間の記録はありません。")));
}

} // namespace
} // namespace sanvelo
