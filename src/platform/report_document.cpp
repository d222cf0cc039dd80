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

#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "platform/clock.h"
#include "platform/fonts.h"
#include "platform/painter_canvas.h"
#include "platform/screen.h"
#include "readings/diary_snapshot.h"
#include "report/diary_report.h"
#include "report/report_request.h"

namespace sanvelo {

namespace {

constexpr double kMarginMm = 15.0;
constexpr int kPdfResolution = 600;
// A cell never grows taller than this many lines, so that one day's row
// always fits on a page; the lines left out are counted in the last one.
constexpr int kMaxCellLines = 16;
constexpr int kShortGraphDays = 7;

// The heights of the first page's parts, in millimetres.
constexpr double kLongGraphMm = 56.0;
// The content of A4 portrait within the margins of 15 mm.
constexpr QSizeF kA4ContentMm(210.0 - 2 * 15.0, 297.0 - 2 * 15.0);
constexpr double kShortGraphMm = 44.0;

// The columns of the table and their share of the width.
enum Column { DateColumn, MorningColumn, EveningColumn, DaytimeColumn, NotesColumn, ColumnCount };
constexpr std::array<double, ColumnCount> kColumnShares = {0.13, 0.24, 0.24, 0.17, 0.22};

const QColor kRuleColour(150, 150, 150);
const QColor kHeaderFill(225, 225, 225);
const QColor kSummaryFill(240, 240, 240);

QString fromStd(const std::string& s) { return QString::fromStdString(s); }

QFont mincho(double points, bool bold = false)
{
    QFont font = MinchoFont(points);
    font.setBold(bold);
    return font;
}

// "2026/11/16（月）〜 2026/12/13（日）".
QString periodText(const ReportPeriod& p)
{
    return fromStd(FullDateText(p.First) + WeekdayText(p.First) + "〜 " + FullDateText(p.Last) + WeekdayText(p.Last));
}

// The graphs see the period's last day as today: the short-term graph ends
// there, and the long-term graph's month ticks run to its month.
class PeriodClock final : public Clock {
public:
    explicit PeriodClock(const DateTime& lastDay) : m_lastDay(lastDay) {}
    DateTime Now() const override { return m_lastDay; }

private:
    DateTime m_lastDay;
};

// A pixel of the graphs' offsets is a 96 dpi screen's on every paper, whatever
// screen the program happens to run on.
class PaperScreen final : public Screen {
public:
    double TwipsPerPixelX() const override { return PainterCanvas::kPixelTwips; }
    double TwipsPerPixelY() const override { return PainterCanvas::kPixelTwips; }
    double WidthTwips() const override { return 0; }
    double HeightTwips() const override { return 0; }
};

// The diary as far as the period goes: a reading after its last day would
// lie right of the graphs' end.
DiarySnapshot upToLastDay(const DiarySnapshot& diary, const DateTime& lastDay)
{
    DiarySnapshot cut = diary;
    auto after = [&](const Reading& r) { return DayDiff(lastDay, r.TakenAt) > 0; };
    std::erase_if(cut.LongReadings, after);
    std::erase_if(cut.ShortReadings, after);
    return cut;
}

struct Cell {
    std::vector<QString> lines;
    bool bold = false;
};

struct Row {
    enum Kind { Header, Day, Summary } kind = Day;
    std::array<Cell, ColumnCount> cells;
    // The summary's last cell runs across the daytime and the notes columns.
    bool lastSpans = false;
    bool firstOfWeek = false;
    double height = 0;
};

struct PlacedRow {
    const Row* row;
    double top;
};

struct Page {
    std::vector<PlacedRow> rows;
};

class ReportPainter {
public:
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
          m_table(mincho(9)),
          m_tableBold(mincho(9, true)),
          m_small(mincho(8))
    {
    }

    bool Paint()
    {
        m_painter.scale(m_scale, m_scale);
        const double headBottom = paintHead();
        if (m_report.ReadingCount == 0) {
            m_painter.setFont(m_text);
            m_painter.setPen(Qt::black);
            const QFontMetricsF m(m_text, &m_device);
            m_painter.drawText(QPointF(m_content.left(), headBottom + mm(6) + m.ascent()),
                               QStringLiteral("この期間の記録はありません。"));
            paintFooter(1, 1);
            return true;
        }
        const double graphsBottom = paintGraphs(paintDefinitions(headBottom));
        buildRows();
        const std::vector<Page> pages = layOut(graphsBottom + mm(4));
        const int total = static_cast<int>(pages.size());
        for (int i = 0; i < total; ++i) {
            if (i > 0 && !m_device.newPage())
                return false;
            m_painter.setTransform(QTransform::fromScale(m_scale, m_scale));
            for (const PlacedRow& placed : pages[static_cast<std::size_t>(i)].rows)
                paintRow(*placed.row, placed.top);
            paintFooter(i + 1, total);
        }
        return true;
    }

private:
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
        return std::min({1.0, widthMm / kA4ContentMm.width(), heightMm / kA4ContentMm.height()});
    }
    double tableBottom() const { return m_content.bottom() - mm(8); }

    // Draws lines of text from top down; gives the y below the last.
    double paintLines(const QStringList& lines, const QFont& font, double top)
    {
        const QFontMetricsF m(font, &m_device);
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        double y = top;
        for (const QString& line : lines) {
            for (const QString& part : wrap(line, font, m_content.width())) {
                m_painter.drawText(QPointF(m_content.left(), y + m.ascent()), part);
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
        return paintLines({QStringLiteral("期間　%1（%2日間）").arg(periodText(p)).arg(p.Days()),
                           QStringLiteral("作成日　%1").arg(fromStd(FullDateText(m_request.MadeAt)))},
                          m_text, y);
    }

    double paintDefinitions(double top)
    {
        return paintLines(
            {QStringLiteral("朝：0:00〜8:59 に測った値　　晩：18:00〜23:59 に測った値　　"
                            "日中：9:00〜17:59 に測った値（平均には含めません）"),
             QStringLiteral("表の値は「時刻 最高/最低 脈拍」（mmHg、拍/分）。週平均は朝・晩それぞれの平均、"
                            "朝晩平均は朝の平均と晩の平均の平均です。"),
             QStringLiteral("▲：最高 135 以上または最低 85 以上の平均（家庭血圧の高血圧の目安）")},
            m_small, top + mm(2));
    }

    // A graph's caption and box; gives the box.
    QRectF graphBox(const QString& caption, double top, double heightMm)
    {
        const double below = paintLines({caption}, m_table, top) + mm(1);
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
        const DiarySnapshot diary = upToLastDay(m_diary, p.Last);
        const PeriodClock clock(p.Last);
        const PaperScreen screen;

        QString longCaption = QStringLiteral("長期グラフ　%1〜%2").arg(fromStd(FullDateText(p.First)), fromStd(FullDateText(p.Last)));
        if (const QString mode = QString::fromUtf8(m_request.LongMode ? modLongGraph::ModeCaption(*m_request.LongMode) : ""); !mode.isEmpty())
            longCaption += QStringLiteral("（%1）").arg(mode);
        longCaption += QStringLiteral("　点線：130 と 85 mmHg");
        const QRectF longBox = graphBox(longCaption, top + mm(3), kLongGraphMm);
        {
            PainterCanvas canvas(m_painter, longBox, mincho(8));
            modLongGraph graph(clock, screen);
            modLongGraph::Host host;
            host.mode = m_request.LongMode;
            // The period's first day, with its four-digit year, stands in for
            // the stored start day; the settings are not touched.
            host.startDay = FullDateText(p.First);
            host.lastDay = p.Last;
            graph.RedrawLong(canvas, diary, host);
        }
        frame(longBox);

        const DateTime shortFirst = AddDays(p.Last, 1 - kShortGraphDays);
        QString shortCaption = QStringLiteral("短期グラフ　直近7日　%1〜%2")
                                   .arg(fromStd(FullDateText(shortFirst)), fromStd(FullDateText(p.Last)));
        if (m_request.Pulse)
            shortCaption += QStringLiteral("　緑の線：脈拍");
        const QRectF shortBox = graphBox(shortCaption, longBox.bottom() + mm(3), kShortGraphMm);
        {
            PainterCanvas canvas(m_painter, shortBox, mincho(8));
            modShortGraph graph(clock, screen);
            graph.SetShortSpan(kShortGraphDays);
            graph.RedrawShort(canvas, diary, m_request.Pulse);
        }
        frame(shortBox);
        return shortBox.bottom();
    }

    // ---- The table ------------------------------------------------------------

    std::array<double, ColumnCount + 1> columnEdges() const
    {
        std::array<double, ColumnCount + 1> edges{};
        edges[0] = m_content.left();
        for (int c = 0; c < ColumnCount; ++c)
            edges[static_cast<std::size_t>(c + 1)] = edges[static_cast<std::size_t>(c)] +
                                                     kColumnShares[static_cast<std::size_t>(c)] * m_content.width();
        edges[ColumnCount] = m_content.right();
        return edges;
    }
    double padding() const { return mm(0.9); }

    std::vector<QString> wrap(const QString& text, const QFont& font, double width) const
    {
        std::vector<QString> lines;
        QTextLayout layout(text, font, &m_device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (lines.empty())
            lines.push_back(QString());
        return lines;
    }

    // Each paragraph wrapped to the cell; at most kMaxCellLines lines.
    Cell cell(const QStringList& paragraphs, double width, bool bold = false) const
    {
        Cell c;
        c.bold = bold;
        const QFont& font = bold ? m_tableBold : m_table;
        for (const QString& paragraph : paragraphs)
            for (QString& line : wrap(paragraph, font, width - 2 * padding()))
                c.lines.push_back(std::move(line));
        if (c.lines.size() > static_cast<std::size_t>(kMaxCellLines)) {
            const std::size_t left = c.lines.size() - (kMaxCellLines - 1);
            c.lines.resize(kMaxCellLines - 1);
            c.lines.push_back(QStringLiteral("（ほか %1 行）").arg(left));
        }
        return c;
    }

    double rowHeight(const Row& row) const
    {
        const QFontMetricsF m(m_table, &m_device);
        std::size_t lines = 1;
        for (const Cell& c : row.cells)
            lines = std::max(lines, c.lines.size());
        return static_cast<double>(lines) * m.lineSpacing() + 2 * padding();
    }

    static QStringList readingTexts(const std::vector<Reading>& readings)
    {
        QStringList texts;
        for (const Reading& r : readings)
            texts << fromStd(ReadingCellText(r));
        return texts;
    }

    QString meanText(const std::optional<PressureMean>& mean) const
    {
        if (!mean)
            return QStringLiteral("—");
        return QStringLiteral("%1%2（%3回）")
            .arg(mean->IsHigh() ? QStringLiteral("▲") : QString(), fromStd(PressureMeanText(*mean)))
            .arg(mean->Count);
    }

    void buildRows()
    {
        const auto edges = columnEdges();
        auto width = [&](int c) { return edges[static_cast<std::size_t>(c + 1)] - edges[static_cast<std::size_t>(c)]; };

        m_header.kind = Row::Header;
        const QString headers[ColumnCount] = {QStringLiteral("日付"), QStringLiteral("朝　0:00〜8:59"),
                                              QStringLiteral("晩　18:00〜23:59"), QStringLiteral("日中　9:00〜17:59"),
                                              QStringLiteral("メモ")};
        for (int c = 0; c < ColumnCount; ++c)
            m_header.cells[static_cast<std::size_t>(c)] = cell({headers[c]}, width(c), true);
        m_header.height = rowHeight(m_header);

        for (const ReportWeek& week : m_report.Weeks) {
            std::vector<Row> rows;
            for (const ReportDay& day : week.Days) {
                Row row;
                row.kind = Row::Day;
                row.firstOfWeek = rows.empty();
                row.cells[DateColumn] = cell({fromStd(DayLabel(day.Day))}, width(DateColumn));
                row.cells[MorningColumn] = cell(readingTexts(day.Morning), width(MorningColumn));
                row.cells[EveningColumn] = cell(readingTexts(day.Evening), width(EveningColumn));
                row.cells[DaytimeColumn] = cell(readingTexts(day.Daytime), width(DaytimeColumn));
                QStringList notes;
                for (const std::string& note : day.Notes)
                    notes << fromStd(note);
                row.cells[NotesColumn] = cell(notes, width(NotesColumn));
                row.height = rowHeight(row);
                rows.push_back(std::move(row));
            }
            Row summary;
            summary.kind = Row::Summary;
            summary.lastSpans = true;
            const auto morning = MeanOf(week.Morning);
            const auto evening = MeanOf(week.Evening);
            const auto both = MeanOfTwo(week.Morning, week.Evening);
            summary.cells[DateColumn] = cell({QStringLiteral("週平均")}, width(DateColumn), true);
            summary.cells[MorningColumn] =
                cell({meanText(morning)}, width(MorningColumn), morning && morning->IsHigh());
            summary.cells[EveningColumn] =
                cell({meanText(evening)}, width(EveningColumn), evening && evening->IsHigh());
            summary.cells[DaytimeColumn] = cell({QStringLiteral("朝晩平均　") + meanText(both)},
                                                width(DaytimeColumn) + width(NotesColumn), both && both->IsHigh());
            summary.height = rowHeight(summary);
            rows.push_back(std::move(summary));
            m_weeks.push_back(std::move(rows));
        }
    }

    // Which rows go on which page, and where. A week goes whole onto the page
    // where it fits, else onto the next; only a week taller than a whole page
    // is broken, between its days.
    std::vector<Page> layOut(double firstTop)
    {
        std::vector<Page> pages(1);
        const double bottom = tableBottom();
        const double pageTop = m_content.top();
        double y = firstTop;
        bool headerPlaced = false;
        auto newPage = [&] {
            pages.emplace_back();
            y = pageTop;
            headerPlaced = false;
        };
        auto place = [&](const Row& row) {
            if (!headerPlaced) {
                pages.back().rows.push_back({&m_header, y});
                y += m_header.height;
                headerPlaced = true;
            }
            pages.back().rows.push_back({&row, y});
            y += row.height;
        };
        for (const std::vector<Row>& week : m_weeks) {
            double height = 0;
            for (const Row& row : week)
                height += row.height;
            const double header = headerPlaced ? 0 : m_header.height;
            const bool fitsHere = y + header + height <= bottom;
            const bool fitsOnAPage = pageTop + m_header.height + height <= bottom;
            // A first page whose graphs leave no room for the first week
            // carries the graphs alone.
            if (!fitsHere && fitsOnAPage)
                newPage();
            for (const Row& row : week) {
                const double needed = (headerPlaced ? 0 : m_header.height) + row.height;
                if (y + needed > bottom && !(pages.back().rows.empty() && y == pageTop))
                    newPage();
                place(row);
            }
        }
        return pages;
    }

    void paintRow(const Row& row, double top)
    {
        const auto edges = columnEdges();
        const QRectF whole(edges[0], top, edges[ColumnCount] - edges[0], row.height);
        m_painter.save();
        if (row.kind == Row::Header)
            m_painter.fillRect(whole, kHeaderFill);
        else if (row.kind == Row::Summary)
            m_painter.fillRect(whole, kSummaryFill);

        const QFontMetricsF m(m_table, &m_device);
        for (int c = 0; c < ColumnCount; ++c) {
            const Cell& cellToPaint = row.cells[static_cast<std::size_t>(c)];
            m_painter.setFont(cellToPaint.bold ? m_tableBold : m_table);
            m_painter.setPen(Qt::black);
            double y = top + padding() + m.ascent();
            for (const QString& line : cellToPaint.lines) {
                m_painter.drawText(QPointF(edges[static_cast<std::size_t>(c)] + padding(), y), line);
                y += m.lineSpacing();
            }
            if (row.lastSpans && c == DaytimeColumn)
                break;
        }

        // The rules: between the columns, under every row, and a stronger one
        // under the header and above each week.
        m_painter.setPen(QPen(kRuleColour, mm(0.15)));
        for (int c = 1; c < ColumnCount; ++c) {
            if (row.lastSpans && c == NotesColumn)
                continue;
            const double x = edges[static_cast<std::size_t>(c)];
            m_painter.drawLine(QPointF(x, top), QPointF(x, top + row.height));
        }
        m_painter.drawLine(QPointF(whole.left(), whole.bottom()), QPointF(whole.right(), whole.bottom()));
        m_painter.drawLine(QPointF(whole.left(), top), QPointF(whole.left(), whole.bottom()));
        m_painter.drawLine(QPointF(whole.right(), top), QPointF(whole.right(), whole.bottom()));
        m_painter.setPen(QPen(Qt::black, mm(0.3)));
        if (row.kind == Row::Header || row.firstOfWeek)
            m_painter.drawLine(QPointF(whole.left(), top), QPointF(whole.right(), top));
        if (row.kind == Row::Header)
            m_painter.drawLine(QPointF(whole.left(), whole.bottom()), QPointF(whole.right(), whole.bottom()));
        m_painter.restore();
    }

    void paintFooter(int page, int pages)
    {
        const QFontMetricsF m(m_small, &m_device);
        const double baseline = m_content.bottom() - m.descent();
        m_painter.save();
        m_painter.setPen(QPen(kRuleColour, mm(0.15)));
        m_painter.drawLine(QPointF(m_content.left(), baseline - m.ascent() - mm(1.5)),
                           QPointF(m_content.right(), baseline - m.ascent() - mm(1.5)));
        m_painter.setFont(m_small);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QPointF(m_content.left(), baseline),
                           QStringLiteral("家庭血圧の記録　期間 %1").arg(periodText(m_request.Period)));
        const QString number = QStringLiteral("%1 / %2").arg(page).arg(pages);
        m_painter.drawText(QPointF(m_content.right() - m.horizontalAdvance(number), baseline), number);
        m_painter.restore();
    }

    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    const DiarySnapshot& m_diary;
    const ReportRequest& m_request;
    DiaryReport m_report;
    double m_dpi;
    double m_scale;
    QRectF m_content;
    QFont m_title;
    QFont m_text;
    QFont m_table;
    QFont m_tableBold;
    QFont m_small;
    Row m_header;
    std::vector<std::vector<Row>> m_weeks;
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
    if (!painter.begin(&device))
        return false;
    ReportPainter pages(device, painter, diary, request);
    const bool painted = pages.Paint();
    return painter.end() && painted;
}

bool WriteDiaryReportPdf(QIODevice& out, const DiarySnapshot& diary, const ReportRequest& request)
{
    QPdfWriter writer(&out);
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(DiaryReportPageLayout());
    writer.setCreator(QStringLiteral("Sanvelo"));
    writer.setTitle(QStringLiteral("家庭血圧の記録 %1").arg(periodText(request.Period)));
    return PaintDiaryReport(writer, diary, request);
}

} // namespace sanvelo
