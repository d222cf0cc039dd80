#include "platform/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace sanvelo {

namespace {
const QString kTitle = QStringLiteral("Sanvelo");
}

bool MessageBoxDialogs::AskYesNo(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Yes | QMessageBox::No, m_owner);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool MessageBoxDialogs::AskYesNoDefaultNo(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Yes | QMessageBox::No, m_owner);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MessageBoxDialogs::Tell(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, m_owner);
    box.exec();
}

QString MessageBoxDialogs::AskSaveFileName(const QString& title, const QString& proposedPath, const QString& filter)
{
    const QFileInfo proposed(proposedPath);
    QFileDialog dialog(m_owner, title, proposed.absolutePath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog: the question about a file that is already there is the
    // program's (the caller asks it), and a desktop's native dialog would ask
    // it a second time. It also answers the keyboard the same on every desktop.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    // A name typed without its ending gets the proposed one.
    dialog.setDefaultSuffix(proposed.suffix());
    dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

bool MessageBoxDialogs::AskPrinter(QPrinter& printer)
{
    QPrintDialog dialog(&printer, m_owner);
    // The report is printed whole: a page range chosen here would only be
    // stored on the printer for the program to honour, and printing to a
    // file would still get every page.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace sanvelo
