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
#include <QStandardPaths>

#include "app/frm_main.h"
#include "app/user_files.h"
#include "graphs/mod_long_graph.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/profile.h"
#include "platform/report_document.h"
#include "platform/report_file.h"
#include "readings/data_file.h"
#include "readings/diary_snapshot.h"
#include "report/report_period.h"
#include "report/report_request.h"
#include "report/report_texts.h"
#include "settings/mod_init.h"

namespace sanvelo {

namespace {

// The PDF of a saved report: the resolution the page painting is made for.
constexpr int kReportPdfResolution = 600;

// Where the name for the report's head is kept: UTF-8, unlike the plain ASCII
// of every other value of the settings file.
constexpr const char* kReportSection = "Report";
constexpr const char* kReportNameKey = "Name";

// The message of a report that could not be written to path: what failed,
// why, and that an older file of that name is still whole.
QString writeFailure(const QString& what, const QString& path, int error)
{
    QString text = QStringLiteral("%1\n%2").arg(what, FileWriteFailureText(error));
    if (QFileInfo::exists(path))
        text += QStringLiteral("\n前の %1 はそのまま残っています。").arg(QFileInfo(path).fileName());
    return text;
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
        if (SameFile(path, own)) {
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

    // The name printed in the report's head, set once.
    mnuPrint->addSeparator();
    mnuReportName = mnuPrint->addAction(QStringLiteral("レポートの氏名..."));
    mnuReportName->setObjectName(QStringLiteral("mnuReportName"));
    connect(mnuReportName, &QAction::triggered, this, [this] { mnuReportNameClick(); });
}

void frmMain::mnuReportNameClick()
{
    const QString current = QString::fromStdString(Settings().ReadSetting(kReportSection, kReportNameKey));
    const auto typed = m_dialogs->AskText(
        QStringLiteral("レポートの氏名"),
        QStringLiteral("レポートの先頭に印刷する氏名（空にすると手書きの欄になります。生年月日は保存しません）："), current);
    if (!typed)
        return;
    const std::string name = ReportNameForSettings(typed->toStdString());
    // While another copy holds the lock the name is written when it lets go.
    if (Settings().SaveSetting(kReportSection, kReportNameKey, name) == SettingsWriter::Outcome::Failed)
        m_dialogs->Tell(QStringLiteral("氏名を設定ファイル %1 に保存できませんでした。").arg(QFileInfo(m_settingsPath).fileName()));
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
    // The long-term graph's period ends on the latest reading, wherever it
    // stands in a diary edited out of order.
    request.Period = PeriodFor(choice, m_clock->Today(), m_long->LongStart(),
                               LongReportDays(m_long->LongStart(), m_long->LongDays(), Snapshot().LongReadings));
    request.Name = Settings().ReadSetting(kReportSection, kReportNameKey);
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
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Printed to a file: made whole in memory and written beside the
        // target, so a full disk never leaves half a report in place of an
        // older one.
        const QString path = printer.outputFileName();
        if (refuseOwnFileAsReport(path))
            return;
        const QByteArray pdf = DiaryReportPdfBytes(Snapshot(), request, printer.pageLayout(), printer.resolution());
        if (pdf.isEmpty()) {
            m_dialogs->Tell(QStringLiteral("印刷できませんでした。"));
            return;
        }
        if (const int error = WriteFileBeside(path, pdf))
            m_dialogs->Tell(writeFailure(QStringLiteral("印刷できませんでした（%1 に書き込めません）。").arg(path), path, error));
        else
            announce(QStringLiteral("印刷してファイルに保存しました。%1").arg(QFileInfo(path).fileName()));
        return;
    }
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
    const QString proposed = QDir(DocumentsFolder()).filePath(QString::fromStdString(ReportFileName(m_clock->Today())));
    const QString path = m_dialogs->AskSaveFileName(QStringLiteral("PDF に保存"), proposed, QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty() || refuseOwnFileAsReport(path))
        return;
    if (QFileInfo::exists(path) &&
        !m_dialogs->AskYesNo(QStringLiteral("%1 は既に存在します。\n置き換えますか？").arg(QFileInfo(path).fileName())))
        return;

    // Written beside the old file and renamed over it once whole: a failed
    // save leaves an older report as it was.
    const QByteArray pdf = DiaryReportPdfBytes(Snapshot(), request, DiaryReportPageLayout(), kReportPdfResolution);
    if (pdf.isEmpty()) {
        m_dialogs->Tell(QStringLiteral("PDF を保存できませんでした。"));
        return;
    }
    if (const int error = WriteFileBeside(path, pdf))
        m_dialogs->Tell(writeFailure(QStringLiteral("PDF を保存できませんでした。"), path, error));
    else
        announce(QStringLiteral("PDF を保存しました。%1").arg(QFileInfo(path).fileName()));
}

} // namespace sanvelo
