// The first page as it is printed: rendered with pdftoppm, its graph keeps the
// period's range with a mistyped value in the diary and marks that value at
// the edge; read word by word with pdftotext -bbox, no two texts overlap on a
// report of one week, four weeks or ten years, and the long one names its
// years.

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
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

std::string Line(const DateTime& t, int high, int low, int pulse = 70)
{
    return FormatDateTime(t, DatePattern::YyMmDdHhMm) + "\t" + RightAlign(std::to_string(high), 4) + "\t" +
           RightAlign(std::to_string(low), 4) + "\t" + RightAlign(std::to_string(pulse), 4) + "\t\r\n";
}

// A morning and an evening every day from first to last, 118 to 152 over
// 72 to 94, pulse 58 to 80.
std::string Days(const DateTime& first, const DateTime& last)
{
    std::string diary;
    int d = 0;
    for (DateTime day = first; day <= last; day = AddDays(day, 1), ++d) {
        diary += Line(AddMinutes(day, 6 * 60 + 30), 130 + d * 7 % 23, 80 + d * 5 % 15, 60 + d % 21);
        diary += Line(AddMinutes(day, 22 * 60), 118 + d * 3 % 19, 72 + d * 7 % 13, 58 + d % 17);
    }
    return diary;
}

class ReportPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!test::PopplerTools(&why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(m_dir.isValid());
    }

    QString Make(const std::string& diary, const DateTime& first, const DateTime& last, int mode = 0)
    {
        ReportRequest request;
        request.Period = {first, last};
        request.MadeAt = last;
        request.LongMode = mode;
        request.Pulse = true;
        const QString path = m_dir.filePath(QStringLiteral("report%1.pdf").arg(++m_made));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(WriteDiaryReportPdf(file, ParseDiarySnapshot(diary), request));
        return path;
    }

    static const PdfWord* First(const PdfPage& page, const QString& text)
    {
        for (const PdfWord& w : page.words)
            if (w.text == text)
                return &w;
        return nullptr;
    }

    QTemporaryDir m_dir;
    int m_made = 0;
};

TEST_F(ReportPages, AMistypedValueNeitherStretchesTheGraphNorGoesUnseen)
{
    // Four weeks of ordinary readings and one 999 typed for 129.
    const std::string diary = Days(At(2026, 11, 16), At(2026, 12, 13)) + Line(At(2026, 12, 1, 7, 0), 999, 80);
    const QString pdf = Make(diary, At(2026, 11, 16), At(2026, 12, 13));
    const std::vector<PdfPage> pages = test::PdfPages(pdf);
    ASSERT_FALSE(pages.empty());
    const PdfPage& page = pages[0];
    const PdfWord* longCaption = First(page, QStringLiteral("長期グラフ"));
    const PdfWord* shortCaption = First(page, QStringLiteral("短期グラフ"));
    ASSERT_TRUE(longCaption && shortCaption);

    // The pressure labels of the long-term graph reach no higher than the
    // period's plausible readings with their margin.
    int highestLabel = 0;
    const PdfWord* mark = nullptr;
    for (const PdfWord& w : page.words) {
        if (w.box.top() <= longCaption->box.bottom() || w.box.bottom() >= shortCaption->box.top())
            continue;
        bool number = false;
        const int v = w.text.toInt(&number);
        if (number && w.box.right() < page.size.width() * 0.12)
            highestLabel = std::max(highestLabel, v);
        if (w.text == QStringLiteral("999"))
            mark = &w;
    }
    EXPECT_EQ(highestLabel, 160);
    ASSERT_TRUE(mark) << "the outlier's number is not on the long-term graph";

    // On the picture: the red marks at 135 and 85 lie far apart, as they do
    // on a scale of 60 to 160 (on one stretched to 999 they would nearly
    // touch), and the outlier's red triangle stands at the top edge above
    // its number.
    constexpr int dpi = 100;
    const QImage image = test::PdfPageImage(pdf, 1, dpi);
    ASSERT_FALSE(image.isNull());
    const double px = dpi / 72.0;
    const int top = static_cast<int>(longCaption->box.bottom() * px) + 20;
    const int bottom = static_cast<int>(shortCaption->box.top() * px) - 2;
    auto red = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.red() > 140 && c.green() < 90 && c.blue() < 90;
    };
    std::vector<int> redRows;
    for (int y = top; y < bottom; ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += red(x, y);
        if (count > image.width() / 4)
            redRows.push_back(y);
    }
    ASSERT_GE(redRows.size(), 2u);
    const int apart = redRows.back() - redRows.front();
    EXPECT_GT(apart, (bottom - top) * 0.35) << "the marks at 135 and 85 are " << apart << " pixels apart";

    const int markX = static_cast<int>(mark->box.left() * px);
    const int markTop = static_cast<int>(mark->box.top() * px);
    int triangle = 0;
    for (int y = markTop - 6; y < markTop + 10; ++y)
        for (int x = markX - 14; x < markX + 2; ++x)
            triangle += red(x, y);
    EXPECT_GT(triangle, 4) << "no red triangle at the outlier's place";
}

TEST_F(ReportPages, APulseNotMeasuredLeavesAGapInsteadOfADive)
{
    // Four weeks, and on 10 December readings whose pulse was not measured
    // (0) between those that have one.
    const std::string diary = Days(At(2026, 11, 16), At(2026, 12, 9)) + Line(At(2026, 12, 10, 6, 30), 132, 82, 70) +
                              Line(At(2026, 12, 10, 9, 0), 130, 80, 0) + Line(At(2026, 12, 10, 13, 0), 128, 78, 0) +
                              Line(At(2026, 12, 10, 17, 0), 126, 76, 0) + Line(At(2026, 12, 10, 22, 0), 124, 76, 66) +
                              Days(At(2026, 12, 11), At(2026, 12, 13));
    const QString pdf = Make(diary, At(2026, 11, 16), At(2026, 12, 13));
    const PdfPage page = test::PdfPages(pdf).at(0);
    const PdfWord* caption = First(page, QStringLiteral("短期グラフ"));
    ASSERT_TRUE(caption);
    const PdfWord* firstDay = nullptr; // the short graph's first day label, the lowest "12/7"
    for (const PdfWord& w : page.words)
        if (w.text == QStringLiteral("12/7") && (!firstDay || w.box.top() > firstDay->box.top()))
            firstDay = &w;
    ASSERT_TRUE(firstDay);

    constexpr int dpi = 150;
    const QImage image = test::PdfPageImage(pdf, 1, dpi);
    ASSERT_FALSE(image.isNull());
    const double px = dpi / 72.0;
    const int top = static_cast<int>(caption->box.bottom() * px) + 25;
    const int labels = static_cast<int>(firstDay->box.top() * px);
    // The plot's bottom edge: the lowest grey rule across it above the labels.
    int plotBottom = -1;
    for (int y = labels; y > top && plotBottom < 0; --y) {
        int grey = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            grey += c.red() < 200 && std::abs(c.red() - c.green()) < 8 && std::abs(c.red() - c.blue()) < 8;
        }
        if (grey > image.width() / 2)
            plotBottom = y;
    }
    ASSERT_GT(plotBottom, top);
    int lowestGreen = -1;
    for (int y = top; y <= plotBottom; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() - std::max(c.red(), c.blue()) > 40)
                lowestGreen = y;
        }
    ASSERT_GT(lowestGreen, top) << "no pulse line on the short-term graph";
    // The lowest pulse, 58, lies above the range's bottom of 50.
    EXPECT_LT(lowestGreen, plotBottom - 8) << "the pulse line runs down to the plot's edge";
}

TEST_F(ReportPages, NoTwoTextsOverlapOnAWeekAMonthOrTenYears)
{
    const struct {
        const char* what;
        DateTime first;
        int mode;
    } cases[] = {
        {"one week", At(2026, 12, 7), 0},
        {"four weeks", At(2026, 11, 16), 1},
        {"ten years", At(2016, 12, 14), 1},
    };
    const DateTime last = At(2026, 12, 13);
    const std::string diary = Days(At(2016, 12, 14), last);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString pdf = Make(diary, c.first, last, c.mode);
        const std::vector<PdfPage> pages = test::PdfPages(pdf);
        ASSERT_FALSE(pages.empty());
        const PdfPage& page = pages[0];
        for (std::size_t i = 0; i < page.words.size(); ++i) {
            for (std::size_t j = i + 1; j < page.words.size(); ++j) {
                const QRectF both = page.words[i].box.intersected(page.words[j].box);
                EXPECT_FALSE(both.width() > 0.5 && both.height() > 0.5)
                    << page.words[i].text.toStdString() << " over " << page.words[j].text.toStdString();
            }
        }
    }
}

TEST_F(ReportPages, TenYearsAreLabelledByTheirYears)
{
    const DateTime last = At(2026, 12, 13);
    const QString pdf = Make(Days(At(2016, 12, 14), last), At(2016, 12, 14), last);
    const PdfPage page = test::PdfPages(pdf).at(0);
    const PdfWord* longCaption = First(page, QStringLiteral("長期グラフ"));
    const PdfWord* shortCaption = First(page, QStringLiteral("短期グラフ"));
    ASSERT_TRUE(longCaption && shortCaption);
    QStringList years;
    std::vector<const PdfWord*> labels;
    for (const PdfWord& w : page.words)
        if (w.box.top() > longCaption->box.bottom() && w.box.bottom() < shortCaption->box.top() &&
            w.text.startsWith(QStringLiteral("20")) && w.text.size() == 4)
            labels.push_back(&w);
    std::sort(labels.begin(), labels.end(), [](const PdfWord* a, const PdfWord* b) { return a->box.left() < b->box.left(); });
    for (const PdfWord* w : labels)
        years << w->text;
    // The sliver of 2016 (18 days) has no room for its label.
    EXPECT_EQ(years.join(QLatin1Char(' ')).toStdString(), "2017 2018 2019 2020 2021 2022 2023 2024 2025 2026");
}

} // namespace
} // namespace sanvelo
