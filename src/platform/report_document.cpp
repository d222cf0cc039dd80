/*
 * Lays out and paints the diary report onto any paged device, printer or PDF. PaintDiaryReport
 * opens a QPainter and hands it to ReportPainter, which builds the DiaryReport for the period and
 * scales the painter so content laid out for A4 fits the device's page. It then paints the head,
 * the summary box, the definitions and both graphs down the first page, each step returning the y
 * below it for the next. The day table is laid out in the room left and painted page by page, each
 * page with a footer giving its number out of the total.
 */
#include "platform/report_document.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "platform/fonts.h"
#include "platform/report_graphs.h"
#include "platform/report_table.h"
#include "readings/diary_snapshot.h"
#include "report/diary_report.h"
#include "report/report_request.h"
#include "report/report_texts.h"

namespace sanvelo {

namespace {

// Used on all four sides by DiaryReportPageLayout.
constexpr double kMarginMm = 15.0;
// Dots per inch of the PDF writer; mm() turns millimetres into device units with the device's
// logical dpi, so at 600 dpi mm(2) is 2 × 600 / 25.4 ≈ 47.2 units.
constexpr int kPdfResolution = 600;
// The heights of the first page's parts, in millimetres.
constexpr double kLongGraphMm = 50.0;
// The content of A4 portrait within the margins of 15 mm.
constexpr QSizeF kA4ContentMm(210.0 - 2 * 15.0, 297.0 - 2 * 15.0);
// Height of the short-term graph's box, which sits 3 mm below the long-term graph's box.
constexpr double kShortGraphMm = 40.0;

// Frames and the footer rule are drawn in kReportRuleColour through this alias.
const QColor& kRuleColour = kReportRuleColour;

QString fromStd(const std::string& s) { return QString::fromStdString(s); }

QFont mincho(double points, bool bold = false) { return ReportFont(points, bold); }

// "2026/11/16（月）〜 2026/12/13（日）".
QString periodText(const ReportPeriod& p)
{
    // The head, every footer and DiaryReportTitle all build their period text here, so they show
    // it alike.
    return fromStd(FullDateText(p.First) + WeekdayText(p.First) + "〜 " + FullDateText(p.Last) + WeekdayText(p.Last));
}

// Paints one report in order with a single painter. The device, painter, diary and request are
// held by reference and must outlive it; the report's figures are computed once, in the
// constructor.
class ReportPainter {
public:
    // m_dpi and m_scale are declared before m_content, so they are set first and m_content can
    // divide the device's size by the scale.
    ReportPainter(QPagedPaintDevice& device, QPainter& painter, const DiarySnapshot& diary,
                  const ReportRequest& request)
        : m_device(device),
          m_painter(painter),
          m_diary(diary),
          m_request(request),
          m_report(BuildDiaryReport(diary.LongReadings, request.Period)),
          m_dpi(device.logicalDpiY()),
          m_scale(fitScale(device)),
          m_content(0, 0, device.width() / m_scale, device.height() / m_scale),
          m_title(mincho(16, true)),
          m_text(mincho(10)),
          m_textBold(mincho(10, true)),
          m_table(mincho(9)),
          m_small(mincho(8))
    {
    }

    bool Paint()
    {
        // From here every coordinate is in unscaled units: m_content divided by m_scale,
        // multiplied back here, fills exactly the device's page.
        m_painter.scale(m_scale, m_scale);
        const double headBottom = paintHead();
        // A period without readings ends here as one page, footer "1 / 1", with no summary, graphs
        // or table.
        if (m_report.ReadingCount == 0) {
            // Where the readings are, when not in this period.
            const auto latest = LatestReadingDay(m_diary.LongReadings);
            paintLines({QStringLiteral("この期間の記録はありません。"),
                        latest ? QStringLiteral("日記の最後の記録は %1%2 です。")
                                     .arg(fromStd(FullDateText(*latest)), fromStd(WeekdayText(*latest)))
                               : QStringLiteral("日記にはまだ記録がありません。")},
                       m_text, headBottom + mm(6));
            paintFooter(1, 1);
            return true;
        }
        const double summaryBottom = paintSummary(headBottom + mm(2));
        const double graphsBottom = paintGraphs(paintDefinitions(summaryBottom));
        ReportTable table(m_device, m_painter, m_report, m_content);
        // The table gets the room from 4 mm below the graphs down to tableBottom, which keeps the
        // footer's band free; LayOut gives the number of pages it needs.
        const int total = table.LayOut(graphsBottom + mm(4), tableBottom());
        // Table page 0 goes on the first page under the graphs; each later page starts with
        // newPage, and a failed newPage makes the whole paint fail.
        for (int i = 0; i < total; ++i) {
            if (i > 0 && !m_device.newPage())
                return false;
            // The scale is set again on each page, so every table page uses the same scaled units
            // as the first.
            m_painter.setTransform(QTransform::fromScale(m_scale, m_scale));
            table.PaintPage(i);
            paintFooter(i + 1, total);
        }
        return true;
    }

private:
    // Device units before the painter's scale; the scale shrinks these distances along with
    // everything else.
    double mm(double v) const { return v * m_dpi / 25.4; }

    // The pages are laid out for the content of A4 portrait. Paper chosen in
    // the print dialog with less room in either direction (Letter, A5,
    // landscape) gets the same pages shrunk to fit, rather than graphs too low
    // for their labels or a footer over the short-term graph.
    static double fitScale(const QPagedPaintDevice& device)
    {
        const double dpi = device.logicalDpiY();
        const double widthMm = device.width() * 25.4 / device.logicalDpiX();
        const double heightMm = device.height() * 25.4 / dpi;
        // For example, Letter paper with 15 mm margins leaves 185.9 × 249.4 mm: the width ratio is
        // above 1, the height ratio 249.4 / 267 ≈ 0.934, so the pages are drawn at 0.934. Larger
        // paper keeps 1.0, never enlarging.
        return std::min({1.0, widthMm / kA4ContentMm.width(), heightMm / kA4ContentMm.height()});
    }
    // Leaves 8 mm above the content's bottom for the footer, which paintFooter draws against
    // m_content.bottom().
    double tableBottom() const { return m_content.bottom() - mm(8); }

    // Draws lines of text from top down, from `left` (the content's left edge
    // when not given); gives the y below the last.
    double paintLines(const QStringList& lines, const QFont& font, double top, double left = -1,
                      double width = -1)
    {
        if (left < 0)
            left = m_content.left();
        if (width < 0)
            width = m_content.right() - left;
        const QFontMetricsF m(font, &m_device);
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        double y = top;
        for (const QString& line : lines) {
            // WrapText splits an over-long line to the width, and each part moves down by one line
            // spacing; an empty list gives back top unchanged.
            for (const QString& part : WrapText(line, font, width, m_device)) {
                // Adding the ascent makes `top` the top of the text, not its baseline.
                m_painter.drawText(QPointF(left, y + m.ascent()), part);
                y += m.lineSpacing();
            }
        }
        return y;
    }

    double paintHead()
    {
        double y = paintLines({QStringLiteral("家庭血圧の記録")}, m_title, m_content.top());
        y += mm(1.5);
        const ReportPeriod& p = m_request.Period;
        // The name as the user set it, else a line to write it on; the date of
        // birth is never stored, so always written by hand.
        const QString name = m_request.Name.empty() ? QStringLiteral("＿＿＿＿＿＿＿＿＿＿＿＿＿＿")
                                                    : fromStd(m_request.Name);
        return paintLines({QStringLiteral("氏名　%1　　生年月日　＿＿＿＿年＿＿月＿＿日").arg(name),
                           QStringLiteral("期間　%1（%2日間）").arg(periodText(p)).arg(p.Days()),
                           QStringLiteral("作成日　%1").arg(fromStd(FullDateText(m_request.MadeAt)))},
                          m_text, y);
    }

    // Three cases: no mean at all, a mean CategoryOf can classify, or a mean it gives no category
    // for, whose text cites kDaysForJudgement.
    static QString categoryText(const std::optional<PressureMean>& mean)
    {
        if (!mean)
            return QStringLiteral("区分：なし（記録がありません）");
        if (const auto category = CategoryOf(*mean))
            return QStringLiteral("区分：%1").arg(fromStd(CategoryName(*category)));
        return QStringLiteral("区分：なし（%1日未満の平均では判定しません）").arg(kDaysForJudgement);
    }

    // The summary of the whole period in a box at the head of the first page.
    double paintSummary(double top)
    {
        const auto morning = MeanOf(m_report.Morning);
        const auto evening = MeanOf(m_report.Evening);
        const auto both = MeanOfTwo(m_report.Morning, m_report.Evening);
        const auto difference = Difference(m_report.Morning, m_report.Evening);
        // Columns start at the box's inner edge, 28 mm and 90 mm further right; each column wraps
        // within its own width.
        const double pad = mm(2);
        const double left = m_content.left() + pad;
        const double width = m_content.width() - 2 * pad;
        const double valueLeft = left + mm(28);
        const double categoryLeft = left + mm(90);

        double y = top + pad;
        y = paintLines({QStringLiteral("この期間のまとめ（家庭血圧、mmHg）")}, m_textBold, y, left, width) + mm(0.5);
        // y moves on by the height of the category column alone, after all three columns are drawn
        // at the same top.
        auto row = [&](const QString& label, const QString& value, const QString& category, bool bold) {
            paintLines({label}, m_text, y, left, valueLeft - left);
            paintLines({value}, bold ? m_textBold : m_text, y, valueLeft, categoryLeft - valueLeft);
            y = paintLines({category}, m_text, y, categoryLeft, left + width - categoryLeft);
        };
        // A value is bold only when its mean has enough days and is high.
        auto highMark = [](const std::optional<PressureMean>& m) { return m && m->Enough() && m->IsHigh(); };
        row(QStringLiteral("朝の平均"), MeanCellText(morning), categoryText(morning), highMark(morning));
        row(QStringLiteral("晩の平均"), MeanCellText(evening), categoryText(evening), highMark(evening));
        row(QStringLiteral("朝晩の平均"), both ? fromStd(PressureMeanText(*both)) : QStringLiteral("—"),
            QStringLiteral("朝−晩の差　%1").arg(difference ? fromStd(DifferenceText(*difference)) : QStringLiteral("—")),
            false);
        row(QStringLiteral("数えた日"),
            QStringLiteral("%1日（朝 %2日・晩 %3日）").arg(m_report.DaysCounted).arg(m_report.Morning.Days).arg(m_report.Evening.Days),
            QStringLiteral("期間 %1日").arg(m_report.Period.Days()), false);
        row(QStringLiteral("除いた値"),
            m_report.Excluded.empty() ? QStringLiteral("なし")
                                      : QStringLiteral("%1件（表の後に日時と理由の一覧）").arg(m_report.Excluded.size()),
            QString(), false);
        y += mm(0.5);
        y = paintLines({QStringLiteral("区分は日本高血圧学会「高血圧治療ガイドライン2019」（JSH2019）の家庭血圧の基準による："
                                       "正常血圧 115/75 未満、正常高値血圧 115〜124/75 未満、高値血圧 125〜134/75〜84、"
                                       "高血圧 135/85 以上（最高・最低の高いほうの区分）。記録を読む目安であり、診断ではありません。")},
                       m_small, y, left, width);
        // The box is drawn after its text because its height is known only once the last line's y
        // is; with no brush it does not cover that text.
        const QRectF box(m_content.left(), top, m_content.width(), y + pad - top);
        // save and restore keep the 0.3 mm pen from reaching later drawing.
        m_painter.save();
        m_painter.setPen(QPen(Qt::black, mm(0.3)));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(box);
        m_painter.restore();
        return box.bottom();
    }

    double paintDefinitions(double top)
    {
        // Starts 2 mm below the summary box and gives the y below its last line, where the graphs
        // begin.
        return paintLines(
            {QStringLiteral("朝：3:00〜8:59　晩：18:00〜翌2:59（0:00〜2:59 の値は前の日の晩として数え、時刻に「翌」を付けます）　"
                            "日中：9:00〜17:59（平均に含めません）"),
             QStringLiteral("表の値は「時刻 最高/最低 脈拍」（mmHg、拍/分。脈拍 0 は未測定として空欄）。朝・晩それぞれの値は"
                            "最初の 2 回の平均（1 回だけならその値）で、3 回目からは「※」を付けて示し、平均に含めません。"
                            "「×」はありえない値（最高 50〜300・最低 20〜200 の外、0、最低が最高以上）で、平均から除きます。"),
             QStringLiteral("平均は日ごとの値の平均、（）内はその日数。＊：5 日未満の平均で、判定には足りません。"
                            "▲：5 日以上の平均で最高 135 以上または最低 85 以上。平均は小数第 1 位未満を切り捨てて示し"
                            "（134.96 は 134.9）、区分と▲は示した値で決めます。"),
             QStringLiteral("長期グラフの早朝の線（「合成」「早朝抽出」）はグラフの規則どおり 0:00〜8:59 の最大値で、"
                            "表の朝とは範囲が異なります。")},
            m_small, top + mm(2));
    }

    // A graph's caption and legend and its box; gives the box.
    QRectF graphBox(const QString& caption, const QString& legend, double top, double heightMm)
    {
        // Caption in the table font, legend in the small font below it; the box starts 0.5 mm
        // under the legend and spans the content's full width.
        double below = paintLines({caption}, m_table, top);
        below = paintLines({legend}, m_small, below) + mm(0.5);
        return QRectF(m_content.left(), below, m_content.width(), mm(heightMm));
    }

    void frame(const QRectF& box)
    {
        m_painter.save();
        m_painter.setPen(QPen(kRuleColour, mm(0.2)));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(box);
        m_painter.restore();
    }

    double paintGraphs(double top)
    {
        const ReportPeriod& p = m_request.Period;
        // Both graphs draw on this one range, so their vertical scales match.
        const AxisRange range = ReportGraphRange(m_diary, m_request);
        const QString marks = QStringLiteral("赤の破線：135 と 85 mmHg　▲▼と赤の数字：目盛りの外の値");

        QString longCaption = QStringLiteral("長期グラフ　%1〜%2").arg(fromStd(FullDateText(p.First)), fromStd(FullDateText(p.Last)));
        // The caption gets a bracketed suffix only when a long-graph mode is set and its caption
        // is not empty.
        if (const QString mode = QString::fromUtf8(m_request.LongMode ? modLongGraph::ModeCaption(*m_request.LongMode) : ""); !mode.isEmpty())
            longCaption += QStringLiteral("（%1）").arg(mode);
        QString longLegend = ReportLongGraphLegend(m_request);
        // The separator is added only when a legend exists; with no mode ReportLongGraphLegend
        // gives an empty string, leaving the marks text alone.
        longLegend += (longLegend.isEmpty() ? QString() : QStringLiteral("　")) + marks;
        const QRectF longBox = graphBox(longCaption, longLegend, top + mm(3), kLongGraphMm);
        PaintReportLongGraph(m_painter, longBox, m_diary, m_request, range, mincho(8));
        // The frame is drawn after the graph, so it lies over the graph's edge.
        frame(longBox);

        // Counts both ends: with kReportShortGraphDays 7, the span begins six days before Last.
        const DateTime shortFirst = AddDays(p.Last, 1 - kReportShortGraphDays);
        const QString shortCaption = QStringLiteral("短期グラフ　直近7日　%1〜%2")
                                         .arg(fromStd(FullDateText(shortFirst)), fromStd(FullDateText(p.Last)));
        QString shortLegend = QStringLiteral("黒の線：最高と最低");
        if (m_request.Pulse)
            shortLegend += QStringLiteral("　緑の点線：脈拍");
        const QRectF shortBox = graphBox(shortCaption, shortLegend + QStringLiteral("　") + marks,
                                         longBox.bottom() + mm(3), kShortGraphMm);
        PaintReportShortGraph(m_painter, shortBox, m_diary, m_request, range, mincho(8));
        frame(shortBox);
        return shortBox.bottom();
    }

    void paintFooter(int page, int pages)
    {
        const QFontMetricsF m(m_small, &m_device);
        // The baseline sits one descent above the content's bottom, so descenders stay within the
        // content.
        const double baseline = m_content.bottom() - m.descent();
        m_painter.save();
        m_painter.setPen(QPen(kRuleColour, mm(0.15)));
        // The rule lies 1.5 mm above the top of the footer text.
        m_painter.drawLine(QPointF(m_content.left(), baseline - m.ascent() - mm(1.5)),
                           QPointF(m_content.right(), baseline - m.ascent() - mm(1.5)));
        m_painter.setFont(m_small);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QPointF(m_content.left(), baseline),
                           QStringLiteral("家庭血圧の記録　期間 %1").arg(periodText(m_request.Period)));
        const QString number = QStringLiteral("%1 / %2").arg(page).arg(pages);
        // The page number is right-aligned by measuring its advance in the small font.
        m_painter.drawText(QPointF(m_content.right() - m.horizontalAdvance(number), baseline), number);
        m_painter.restore();
    }

    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    const DiarySnapshot& m_diary;
    const ReportRequest& m_request;
    DiaryReport m_report;
    // The device's vertical logical dpi; mm() uses it for both directions.
    double m_dpi;
    double m_scale;
    // The device's paintable area in unscaled units, origin at its top-left corner.
    QRectF m_content;
    QFont m_title;
    QFont m_text;
    QFont m_textBold;
    QFont m_table;
    QFont m_small;
};

} // namespace

QPageLayout DiaryReportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

bool PaintDiaryReport(QPagedPaintDevice& device, const DiarySnapshot& diary, const ReportRequest& request)
{
    QPainter painter;
    // A device that cannot be painted on returns false before anything is laid out.
    if (!painter.begin(&device))
        return false;
    ReportPainter pages(device, painter, diary, request);
    const bool painted = pages.Paint();
    // end() is called even when Paint failed, and the result is true only when both succeed.
    return painter.end() && painted;
}

QString DiaryReportTitle(const ReportRequest& request)
{
    return QStringLiteral("家庭血圧の記録 %1").arg(periodText(request.Period));
}

bool WriteDiaryReportPdf(QIODevice& out, const DiarySnapshot& diary, const ReportRequest& request)
{
    QPdfWriter writer(&out);
    writer.setResolution(kPdfResolution);
    // Resolution and layout must be set before PaintDiaryReport, because ReportPainter's
    // constructor reads the device's dpi and size to choose the scale and content.
    writer.setPageLayout(DiaryReportPageLayout());
    writer.setCreator(QStringLiteral("Sanvelo"));
    writer.setTitle(DiaryReportTitle(request));
    return PaintDiaryReport(writer, diary, request);
}

} // namespace sanvelo
