#pragma once

// The printed report a person takes to the doctor: on the first page the
// title, lines for the name and the date of birth, the period and the date
// made, the period's summary (morning and evening means with their days and
// home categories, their mean and difference, the readings left out), how
// everything is counted, the long-term graph of the period and the short-term
// graph of its last seven days; then a table of the days, a row a day, week
// by week, with the morning and the evening mean under each week (the table
// in report_table), and the readings left out of the means. Pages break
// between weeks and carry the period and their number; a period without
// readings is one page that says so and when the last reading was.
//
// The graphs are the window's graph code on a frame of the paper's own
// (report_graphs), with the window's mode and pulse line.

#include <QPageLayout>
#include <QString>

class QIODevice;
class QPagedPaintDevice;

namespace sanvelo {

struct DiarySnapshot;
struct ReportRequest;

// "家庭血圧の記録 2026/11/16（月）〜 2026/12/13（日）", the document's title.
QString DiaryReportTitle(const ReportRequest& request);

// A4 portrait with margins of 15 mm all round, which every printer reaches.
QPageLayout DiaryReportPageLayout();

// Paints the report onto the device's pages, its page layout giving the paper
// and margins. False when the device cannot be painted on or fails.
bool PaintDiaryReport(QPagedPaintDevice& device, const DiarySnapshot& diary, const ReportRequest& request);

// The report as a PDF document in DiaryReportPageLayout(), written into out
// (open for writing). False when it could not be painted.
bool WriteDiaryReportPdf(QIODevice& out, const DiarySnapshot& diary, const ReportRequest& request);

} // namespace sanvelo
