#pragma once

// The report's table on paper: a row a day (date, morning, evening, daytime,
// notes), week by week, each week closed by its means; after it the readings
// left out of the means. Rows are wrapped to their cells and laid out on
// pages: a week goes whole onto the page where it fits, else onto the next.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

#include "report/diary_report.h"

class QPainter;
class QPaintDevice;

namespace sanvelo {

// The mincho face of the report at a size.
QFont ReportFont(double points, bool bold = false);
// The text wrapped to lines of the width, as the device lays it out; one
// empty line for an empty text.
std::vector<QString> WrapText(const QString& text, const QFont& font, double width, QPaintDevice& device);
// A mean with its days, the ▲ of a high one on five days or more, the ＊ of
// one on fewer days; "—" without one.
QString MeanCellText(const std::optional<PressureMean>& mean);

inline const QColor kReportRuleColour(150, 150, 150);

class ReportTable {
public:
    // content: the part of the page within the margins, in the painter's
    // coordinates.
    ReportTable(QPaintDevice& device, QPainter& painter, const DiaryReport& report, const QRectF& content);
    ~ReportTable();
    ReportTable(const ReportTable&) = delete;
    ReportTable& operator=(const ReportTable&) = delete;

    // Lays the rows out from firstTop on the first page and from the top on
    // the others, down to bottom; gives the number of pages.
    int LayOut(double firstTop, double bottom);
    // The rows of the page (from 0).
    void PaintPage(int page);

private:
    class Rows;
    Rows* m_rows;
};

} // namespace sanvelo
