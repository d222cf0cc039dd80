#pragma once

// The two graphs of the report's first page. The readings are drawn by the
// window's own graph code, so every mode keeps its rule; the frame around them
// is the paper's own: the period's plausible range, labels thinned until none
// overlaps, month ticks on month starts with years on long periods, the marks
// at 135 and 85, and every value outside the range marked at the edge with its
// number.

#include <QFont>
#include <QRectF>
#include <QString>

#include "readings/diary_snapshot.h"

class QPainter;

namespace sanvelo {

struct ReportRequest;

inline constexpr int kReportShortGraphDays = 7;

// The reference marks on paper: the home hypertension mark of 135/85.
inline constexpr int kPaperMarkHigh = 135;
inline constexpr int kPaperMarkLow = 85;

// The range both graphs of the report share.
AxisRange ReportGraphRange(const DiarySnapshot& diary, const ReportRequest& request);

// The long-term graph of the period into box (the painter's coordinates).
void PaintReportLongGraph(QPainter& painter, const QRectF& box, const DiarySnapshot& diary,
                          const ReportRequest& request, AxisRange range, const QFont& font);
// The short-term graph of the period's last seven days into box.
void PaintReportShortGraph(QPainter& painter, const QRectF& box, const DiarySnapshot& diary,
                           const ReportRequest& request, AxisRange range, const QFont& font);

// What the lines of the long-term graph are in its mode, in the colours they
// print in: "黒の線：最高・最低（すべての測定）" and so on.
QString ReportLongGraphLegend(const ReportRequest& request);

} // namespace sanvelo
