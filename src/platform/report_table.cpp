/*
 * Builds the report's table as rows of pre-wrapped cells and spreads those rows over printed
 * pages. Rows::buildRows turns the DiaryReport into three things: a header row, one list of rows
 * per week (its days, then a shaded means row), and an optional tail listing the excluded
 * readings. Each cell is wrapped and each row's height is fixed when the row is built. layOut then
 * assigns rows to pages by pointer and top, and paintRow draws one placed row with its fill, text
 * and rules. ReportTable owns one Rows, and LayOut must run before PaintPage, which indexes the
 * pages that LayOut produced.
 */
#include "platform/report_table.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <array>

#include "platform/fonts.h"
#include "report/report_texts.h"

namespace sanvelo {

namespace {

// A cell never grows taller than this many lines, so that one day's row
// always fits on a page; the lines left out are counted in the last one.
constexpr int kMaxCellLines = 16;

// The columns of the table and their share of the width.
enum Column { DateColumn, MorningColumn, EveningColumn, DaytimeColumn, NotesColumn, ColumnCount };
// Each set of shares sums to 1.0, so the five columns fill the content width exactly.
constexpr std::array<double, ColumnCount> kColumnShares = {0.13, 0.235, 0.245, 0.17, 0.22};
// With the year in the date, the date column takes from the notes.
constexpr std::array<double, ColumnCount> kColumnSharesWithYears = {0.165, 0.235, 0.245, 0.17, 0.185};

const QColor kHeaderFill(225, 225, 225);
const QColor kSummaryFill(240, 240, 240);
const QColor& kRuleColour = kReportRuleColour;

QString fromStd(const std::string& s) { return QString::fromStdString(s); }

// The lines of one cell, already wrapped, which paintRow draws one line spacing apart; bold
// selects the bold face both when wrapping and when painting.
struct Cell {
    std::vector<QString> lines;
    bool bold = false;
};

// One table row. height is set when the row is built, from its tallest cell, and layOut relies on
// it without measuring again.
struct Row {
    enum Kind { Header, Day, Summary } kind = Day;
    std::array<Cell, ColumnCount> cells;
    // The summary's last cell runs across the daytime and the notes columns.
    bool lastSpans = false;
    // The first cell runs across the whole width.
    bool spansAll = false;
    bool firstOfWeek = false;
    double height = 0;
};

// A row's place on a page. row points into the header, a week or the tail held by Rows, and all of
// these are built before layOut takes their addresses.
struct PlacedRow {
    const Row* row;
    double top;
};

struct Page {
    std::vector<PlacedRow> rows;
};

} // namespace

QFont ReportFont(double points, bool bold)
{
    QFont font = MinchoFont(points);
    font.setBold(bold);
    return font;
}

// QTextLayout breaks the text using the device's own metrics, at word boundaries where it can and
// anywhere otherwise. Text without spaces therefore still breaks. Each line is cut from the source
// by its start and length, and the spaces at the break are trimmed.
std::vector<QString> WrapText(const QString& text, const QFont& font, double width, QPaintDevice& device)
{
    std::vector<QString> lines;
    QTextLayout layout(text, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // Keeps the one-line guarantee, so every cell has at least one line.
    if (lines.empty())
        lines.push_back(QString());
    return lines;
}

// Traced: a mean that is Enough and IsHigh over 6 days gives ▲, then the mean's text, then （6日）. A
// mean over 3 days that is not Enough gets no ▲, only （3日） and a trailing ＊.
QString MeanCellText(const std::optional<PressureMean>& mean)
{
    if (!mean)
        return QStringLiteral("—");
    return QStringLiteral("%1%2（%3日）%4")
        .arg(mean->Enough() && mean->IsHigh() ? QStringLiteral("▲") : QString(), fromStd(PressureMeanText(*mean)))
        .arg(mean->Days)
        .arg(mean->Enough() ? QString() : QStringLiteral("＊"));
}

class ReportTable::Rows {
public:
    // m_metrics and m_boldMetrics are built from m_table and m_tableBold. This works because those
    // fonts are declared, and so initialised, before the metrics.
    Rows(QPaintDevice& device, QPainter& painter, const DiaryReport& report, const QRectF& content)
        : m_device(device),
          m_painter(painter),
          m_report(report),
          m_content(content),
          m_dpi(device.logicalDpiY()),
          m_table(ReportFont(9)),
          m_tableBold(ReportFont(9, true)),
          m_metrics(m_table, &device),
          m_boldMetrics(m_tableBold, &device)
    {
    }

    // Filled by LayOut; it is empty until LayOut runs.
    std::vector<Page> Pages;

    void LayOut(double firstTop, double bottom)
    {
        buildRows();
        Pages = layOut(firstTop, bottom);
    }

    void PaintPage(int page)
    {
        for (const PlacedRow& placed : Pages[static_cast<std::size_t>(page)].rows)
            paintRow(*placed.row, placed.top);
    }

private:
    // Converts millimetres to device units at the device's vertical logical dpi: at 600 dpi, 0.9
    // mm is 0.9 × 600 / 25.4 ≈ 21.3 units.
    double mm(double v) const { return v * m_dpi / 25.4; }

    std::array<double, ColumnCount + 1> columnEdges() const
    {
        const auto& shares = m_report.CrossesYear() ? kColumnSharesWithYears : kColumnShares;
        std::array<double, ColumnCount + 1> edges{};
        edges[0] = m_content.left();
        for (int c = 0; c < ColumnCount; ++c)
            edges[static_cast<std::size_t>(c + 1)] = edges[static_cast<std::size_t>(c)] +
                                                     shares[static_cast<std::size_t>(c)] * m_content.width();
        // Pins the last edge to the right margin, so rounding in the running sum can neither leave
        // a sliver nor overshoot.
        edges[ColumnCount] = m_content.right();
        return edges;
    }
    double padding() const { return mm(0.9); }

    std::vector<QString> wrap(const QString& text, const QFont& font, double width) const
    {
        // Most cells hold a line that fits: measured, it needs no layout. A
        // ten-year report has some twenty thousand of them.
        const QFontMetricsF& metrics = &font == &m_tableBold ? m_boldMetrics : m_metrics;
        // The fast path applies only to the two table fonts, recognised by address, because only
        // their metrics are kept; any other font goes through WrapText.
        if (&font == &m_table || &font == &m_tableBold) {
            if (metrics.horizontalAdvance(text) <= width)
                return {text.trimmed()};
        }
        return WrapText(text, font, width, m_device);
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
            // Example: with 20 wrapped lines, left = 20 − 15 = 5. The cell keeps 15 lines and a
            // sixteenth line reports the 5 dropped, so it stays at kMaxCellLines.
            const std::size_t left = c.lines.size() - (kMaxCellLines - 1);
            c.lines.resize(kMaxCellLines - 1);
            c.lines.push_back(QStringLiteral("（ほか %1 行）").arg(left));
        }
        return c;
    }

    double rowHeight(const Row& row) const
    {
        const QFontMetricsF& m = m_metrics;
        std::size_t lines = 1;
        for (const Cell& c : row.cells)
            lines = std::max(lines, c.lines.size());
        // A row is as tall as its tallest cell, with at least one line even when every cell is
        // empty, plus padding above and below. Three lines give 3 line spacings + 2 × padding.
        return static_cast<double>(lines) * m.lineSpacing() + 2 * padding();
    }

    static QStringList readingTexts(const std::vector<DayReading>& readings)
    {
        QStringList texts;
        for (const DayReading& r : readings)
            texts << fromStd(ReadingCellText(r));
        return texts;
    }

    void buildRows()
    {
        const auto edges = columnEdges();
        auto width = [&](int c) { return edges[static_cast<std::size_t>(c + 1)] - edges[static_cast<std::size_t>(c)]; };
        // A report that crosses a year puts the year in each date; columnEdges makes the same test
        // to choose the wider date column.
        const bool withYear = m_report.CrossesYear();

        m_header.kind = Row::Header;
        const QString headers[ColumnCount] = {QStringLiteral("日付"), QStringLiteral("朝　3:00〜8:59"),
                                              QStringLiteral("晩　18:00〜翌2:59"), QStringLiteral("日中　9:00〜17:59"),
                                              QStringLiteral("メモ")};
        for (int c = 0; c < ColumnCount; ++c)
            m_header.cells[static_cast<std::size_t>(c)] = cell({headers[c]}, width(c), true);
        m_header.height = rowHeight(m_header);

        for (const ReportWeek& week : m_report.Weeks) {
            std::vector<Row> rows;
            for (const ReportDay& day : week.Days) {
                Row row;
                row.kind = Row::Day;
                // Only a week's first day gets the heavier top rule in paintRow.
                row.firstOfWeek = rows.empty();
                row.cells[DateColumn] = cell({fromStd(DayLabel(day.Day, withYear))}, width(DateColumn));
                row.cells[MorningColumn] = cell(readingTexts(day.Morning.Readings), width(MorningColumn));
                row.cells[EveningColumn] = cell(readingTexts(day.Evening.Readings), width(EveningColumn));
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
            // lastSpans makes paintRow stop after the daytime cell and leave out the rule before
            // the notes. That is why the daytime cell below is wrapped to the width of both
            // columns.
            summary.lastSpans = true;
            const auto morning = MeanOf(week.Morning);
            const auto evening = MeanOf(week.Evening);
            const auto both = MeanOfTwo(week.Morning, week.Evening);
            // A means cell turns bold under the same condition that makes MeanCellText add ▲.
            auto marked = [](const std::optional<PressureMean>& m) { return m && m->Enough() && m->IsHigh(); };
            summary.cells[DateColumn] = cell({QStringLiteral("週平均")}, width(DateColumn), true);
            summary.cells[MorningColumn] = cell({MeanCellText(morning)}, width(MorningColumn), marked(morning));
            summary.cells[EveningColumn] = cell({MeanCellText(evening)}, width(EveningColumn), marked(evening));
            summary.cells[DaytimeColumn] =
                cell({QStringLiteral("朝晩平均　") + (both ? fromStd(PressureMeanText(*both)) : QStringLiteral("—"))},
                     width(DaytimeColumn) + width(NotesColumn));
            summary.height = rowHeight(summary);
            rows.push_back(std::move(summary));
            m_weeks.push_back(std::move(rows));
        }

        // The readings left out of the means, after the table, each with
        // its date, time and why.
        if (!m_report.Excluded.empty()) {
            // Tail rows span the whole table, so their single cell is wrapped to the full width,
            // and spansAll stops painting after it.
            const double all = edges[ColumnCount] - edges[0];
            auto spanning = [&](const QString& text, bool bold, Row::Kind kind) {
                Row row;
                row.kind = kind;
                row.spansAll = true;
                row.cells[DateColumn] = cell({text}, all, bold);
                row.height = rowHeight(row);
                return row;
            };
            std::vector<Row> rows;
            rows.push_back(spanning(QStringLiteral("平均から除いた値（%1件）").arg(m_report.Excluded.size()), true,
                                    Row::Summary));
            // The tail's heading takes the heavy top rule, as a week's first day does.
            rows.back().firstOfWeek = true;
            for (const ExcludedReading& e : m_report.Excluded) {
                QString reading = QStringLiteral("%1/%2").arg(e.Value.High).arg(e.Value.Low);
                // A pulse of 0 is left out of the text.
                if (e.Value.Pulse != 0)
                    reading += QStringLiteral(" %1").arg(e.Value.Pulse);
                rows.push_back(spanning(QStringLiteral("%1　%2　%3")
                                            .arg(fromStd(DateTimeText(e.Value.TakenAt)), reading,
                                                 fromStd(ExclusionText(e.Value, e.Why))),
                                        false, Row::Day));
            }
            m_tail = std::move(rows);
        }
    }

    // Which rows go on which page, and where. A week goes whole onto the page
    // where it fits, else onto the next; only a week taller than a whole page
    // is broken, between its days.
    std::vector<Page> layOut(double firstTop, double bottom)
    {
        // The first page is open from the start, so the table begins at firstTop, below whatever
        // that page already carries.
        std::vector<Page> pages(1);
        const double pageTop = m_content.top();
        double y = firstTop;
        bool headerPlaced = false;
        // Later pages start at the content top, and each one repeats the header before its first
        // week row.
        auto newPage = [&] {
            pages.emplace_back();
            y = pageTop;
            headerPlaced = false;
        };
        auto place = [&](const Row& row, bool withHeader) {
            if (withHeader && !headerPlaced) {
                pages.back().rows.push_back({&m_header, y});
                y += m_header.height;
                headerPlaced = true;
            }
            pages.back().rows.push_back({&row, y});
            y += row.height;
        };
        auto placeGroup = [&](const std::vector<Row>& group, bool withHeader) {
            double height = 0;
            for (const Row& row : group)
                height += row.height;
            const double header = withHeader ? m_header.height : 0;
            // fitsHere counts the header only while this page still lacks one; fitsOnAPage asks
            // whether the whole group would fit on a fresh page with its header. Example: a week
            // needing 120 units, with 80 left here and 250 on a fresh page, moves whole to the
            // next page. A week needing 300 stays where it is and is split by the loop below.
            const bool fitsHere = y + (headerPlaced ? 0 : header) + height <= bottom;
            const bool fitsOnAPage = pageTop + header + height <= bottom;
            // A first page whose graphs leave no room for the first week
            // carries the graphs alone.
            if (!fitsHere && fitsOnAPage)
                newPage();
            for (const Row& row : group) {
                const double needed = (withHeader && !headerPlaced ? m_header.height : 0) + row.height;
                // Breaks between rows when the next row does not fit. It does not break on a later
                // page that is still empty at its top, because moving on would only open another
                // empty page; a row taller than a page is placed there anyway. On the first page y
                // starts at firstTop, so even an empty first page can break.
                if (y + needed > bottom && !(pages.back().rows.empty() && y == pageTop))
                    newPage();
                place(row, withHeader);
            }
        };
        for (const std::vector<Row>& week : m_weeks)
            placeGroup(week, true);
        if (!m_tail.empty()) {
            // A 3 mm gap separates the tail from the last week, and the tail is laid out without
            // the header.
            y += mm(3);
            placeGroup(m_tail, false);
        }
        return pages;
    }

    void paintRow(const Row& row, double top)
    {
        const auto edges = columnEdges();
        const QRectF whole(edges[0], top, edges[ColumnCount] - edges[0], row.height);
        m_painter.save();
        // Fills come first so the text and rules drawn afterwards lie on top of them.
        if (row.kind == Row::Header)
            m_painter.fillRect(whole, kHeaderFill);
        else if (row.kind == Row::Summary)
            m_painter.fillRect(whole, kSummaryFill);

        const QFontMetricsF& m = m_metrics;
        for (int c = 0; c < ColumnCount; ++c) {
            const Cell& cellToPaint = row.cells[static_cast<std::size_t>(c)];
            m_painter.setFont(cellToPaint.bold ? m_tableBold : m_table);
            m_painter.setPen(Qt::black);
            // The first baseline sits one padding plus one ascent below the row's top. Every cell
            // uses the regular metrics, the same ones rowHeight used, so the lines land within the
            // height that was allowed for them.
            double y = top + padding() + m.ascent();
            for (const QString& line : cellToPaint.lines) {
                m_painter.drawText(QPointF(edges[static_cast<std::size_t>(c)] + padding(), y), line);
                y += m.lineSpacing();
            }
            // Stops after a spanning cell, so the columns it covers paint nothing over its text.
            if ((row.lastSpans && c == DaytimeColumn) || row.spansAll)
                break;
        }

        // The rules: between the columns, under every row, and a stronger one
        // under the header and above each week.
        m_painter.setPen(QPen(kRuleColour, mm(0.15)));
        // Column rules are skipped for rows that span the whole width, and for the covered notes
        // edge of a summary.
        for (int c = 1; c < ColumnCount && !row.spansAll; ++c) {
            if (row.lastSpans && c == NotesColumn)
                continue;
            const double x = edges[static_cast<std::size_t>(c)];
            m_painter.drawLine(QPointF(x, top), QPointF(x, top + row.height));
        }
        // Every row draws its own bottom and side borders, so the grid closes on each page without
        // depending on neighbouring rows.
        m_painter.drawLine(QPointF(whole.left(), whole.bottom()), QPointF(whole.right(), whole.bottom()));
        m_painter.drawLine(QPointF(whole.left(), top), QPointF(whole.left(), whole.bottom()));
        m_painter.drawLine(QPointF(whole.right(), top), QPointF(whole.right(), whole.bottom()));
        // The 0.3 mm rule is drawn after the thin one, so it covers the thin line at the same
        // place.
        m_painter.setPen(QPen(Qt::black, mm(0.3)));
        if (row.kind == Row::Header || row.firstOfWeek)
            m_painter.drawLine(QPointF(whole.left(), top), QPointF(whole.right(), top));
        if (row.kind == Row::Header)
            m_painter.drawLine(QPointF(whole.left(), whole.bottom()), QPointF(whole.right(), whole.bottom()));
        // Restores the font and pen, so one row's settings do not carry into the next.
        m_painter.restore();
    }

    QPaintDevice& m_device;
    QPainter& m_painter;
    const DiaryReport& m_report;
    QRectF m_content;
    double m_dpi;
    QFont m_table;
    QFont m_tableBold;
    QFontMetricsF m_metrics;
    QFontMetricsF m_boldMetrics;
    Row m_header;
    std::vector<std::vector<Row>> m_weeks;
    std::vector<Row> m_tail;
};

// The table owns its Rows and deletes it in the destructor; copying is deleted, so two tables
// never share one Rows.
ReportTable::ReportTable(QPaintDevice& device, QPainter& painter, const DiaryReport& report, const QRectF& content)
    : m_rows(new Rows(device, painter, report, content))
{
}

ReportTable::~ReportTable() { delete m_rows; }

// The count returned is one past the last valid index for PaintPage.
int ReportTable::LayOut(double firstTop, double bottom)
{
    m_rows->LayOut(firstTop, bottom);
    return static_cast<int>(m_rows->Pages.size());
}

void ReportTable::PaintPage(int page) { m_rows->PaintPage(page); }

} // namespace sanvelo
