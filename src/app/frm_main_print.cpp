// The menu "印刷": the report for the doctor, printed through the system's
// print dialog or saved as a PDF, over a period chosen in the same menu.

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/frm_main.h"
#include "graphs/mod_long_graph.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/report_document.h"
#include "readings/data_file.h"
#include "readings/diary_snapshot.h"
#include "report/diary_report.h"
#include "report/report_period.h"
#include "report/report_request.h"

namespace sanvelo {

namespace {

// The folder a saved report is proposed in: the user's documents folder, or
// the home folder where there is none.
QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

// The same file, whether either is there yet or not.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

} // namespace

bool frmMain::confirmLongReport(const ReportRequest& request)
{
    // A long-term graph started years back (or a start day typed by hand)
    // makes a report of a row a day for every one of those days: pages by the
    // hundred, sent to the printer in one go. Past a year the user says so.
    constexpr int kLongReportDays = 366;
    const int days = request.Period.Days();
    return days <= kLongReportDays ||
           m_dialogs->AskYesNo(QStringLiteral("レポートの期間は %1 日間あり、およそ %2 ページになります。このまま続けますか？")
                                   .arg(days)
                                   .arg((days + 20) / 21));
}

bool frmMain::refuseOwnFileAsReport(const QString& path)
{
    // A name picked by mistake in a file dialog must not turn the diary or
    // the settings into a report: the readings would be gone.
    for (const QString& own : {DataFilePath(m_appDir), m_settingsPath}) {
        if (sameFile(path, own)) {
            m_dialogs->Tell(QStringLiteral("%1 は Sanvelo の記録と設定のファイルなので、レポートで置き換えることはできません。"
                                           "別の名前を選んでください。")
                                .arg(QFileInfo(own).fileName()));
            return true;
        }
    }
    return false;
}

void frmMain::createPrintMenu()
{
    // After "編集", before "ヘルプ": the menus before it keep their places.
    mnuPrint = new QMenu(QStringLiteral("印刷"), menuBar());
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    menuBar()->insertMenu(mnuHelp, mnuPrint);

    mnuPrintOut = mnuPrint->addAction(QStringLiteral("印刷..."));
    mnuPrintOut->setObjectName(QStringLiteral("mnuPrintOut"));
    mnuPrintOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // The PDF beside it on the same letter, so either is one step from the
    // keyboard.
    mnuSavePdf = mnuPrint->addAction(QStringLiteral("PDF に保存..."));
    mnuSavePdf->setObjectName(QStringLiteral("mnuSavePdf"));
    mnuSavePdf->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    connect(mnuPrintOut, &QAction::triggered, this, [this] { mnuPrintOutClick(); });
    connect(mnuSavePdf, &QAction::triggered, this, [this] { mnuSavePdfClick(); });

    // The period, one of three, the last four weeks unless chosen otherwise.
    mnuPrint->addSeparator();
    auto* periods = new QActionGroup(mnuPrint);
    periods->setExclusive(true);
    const QString captions[] = {QStringLiteral("期間：直近4週間"), QStringLiteral("期間：直近12週間"),
                                QStringLiteral("期間：長期グラフの期間")};
    for (std::size_t i = 0; i < mnuPeriod.size(); ++i) {
        QAction* item = mnuPrint->addAction(captions[i]);
        item->setObjectName(QStringLiteral("mnuPeriod%1").arg(i));
        item->setCheckable(true);
        periods->addAction(item);
        mnuPeriod[i] = item;
    }
    mnuPeriod[0]->setChecked(true);
}

ReportRequest frmMain::reportRequest()
{
    // The window is redrawn from the diary as it is now, so the report and the
    // window show the same readings and the long-term graph's period is current.
    RedrawLong();
    RedrawShort();

    ReportPeriodChoice choice = ReportPeriodChoice::FourWeeks;
    for (std::size_t i = 0; i < mnuPeriod.size(); ++i)
        if (mnuPeriod[i]->isChecked())
            choice = static_cast<ReportPeriodChoice>(i);

    ReportRequest request;
    request.MadeAt = m_clock->Now();
    request.Period = PeriodFor(choice, m_clock->Today(), m_long->LongStart(), m_long->LongDays());
    for (int i = 0; i <= 2; ++i)
        if (Opt[static_cast<std::size_t>(i)]->isChecked())
            request.LongMode = i;
    request.Pulse = chkPalse->isChecked();
    return request;
}

void frmMain::mnuPrintOutClick()
{
    const ReportRequest request = reportRequest();
    if (!confirmLongReport(request))
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(DiaryReportPageLayout());
    printer.setCreator(QStringLiteral("Sanvelo"));
    printer.setDocName(QFileInfo(QString::fromStdString(ReportFileName(m_clock->Today()))).completeBaseName());
    if (!m_dialogs->AskPrinter(printer))
        return;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
        refuseOwnFileAsReport(printer.outputFileName()))
        return;
    if (!PaintDiaryReport(printer, Snapshot(), request))
        m_dialogs->Tell(QStringLiteral("印刷できませんでした。"));
    else
        announce(QStringLiteral("印刷に送りました。"));
}

void frmMain::mnuSavePdfClick()
{
    const ReportRequest request = reportRequest();
    if (!confirmLongReport(request))
        return;
    const QString proposed = QDir(documentsFolder()).filePath(QString::fromStdString(ReportFileName(m_clock->Today())));
    const QString path = m_dialogs->AskSaveFileName(QStringLiteral("PDF に保存"), proposed, QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty() || refuseOwnFileAsReport(path))
        return;
    if (QFileInfo::exists(path) &&
        !m_dialogs->AskYesNo(QStringLiteral("%1 は既に存在します。\n置き換えますか？").arg(QFileInfo(path).fileName())))
        return;

    // Written beside the old file and renamed over it once whole: a failed
    // save leaves an older report as it was.
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly) && WriteDiaryReportPdf(file, Snapshot(), request) &&
                       file.commit();
    if (!saved)
        m_dialogs->Tell(QStringLiteral("PDF を保存できませんでした。\n%1").arg(file.errorString()));
    else
        announce(QStringLiteral("PDF を保存しました。%1").arg(QFileInfo(path).fileName()));
}

} // namespace sanvelo
