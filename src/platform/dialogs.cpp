#include "platform/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/accessible_controls.h"

namespace sanvelo {

namespace {
const QString kTitle = QStringLiteral("Sanvelo");
}

namespace {
bool askYesNo(QWidget* owner, const QString& text, QMessageBox::StandardButton byDefault)
{
    QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(byDefault);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
} // namespace

bool MessageBoxDialogs::AskYesNo(const QString& text) { return askYesNo(m_owner, text, QMessageBox::Yes); }

bool MessageBoxDialogs::AskYesNoDefaultNo(const QString& text) { return askYesNo(m_owner, text, QMessageBox::No); }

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
    // Its name field read whole by a screen reader, as the window's fields are.
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>())
        MakeEntryField(field);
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

std::optional<QString> MessageBoxDialogs::AskText(const QString& title, const QString& label, const QString& current)
{
    QInputDialog dialog(m_owner);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(current);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString MessageBoxDialogs::AskOpenFileName(const QString& title, const QString& folder, const QString& filter)
{
    QFileDialog dialog(m_owner, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>())
        MakeEntryField(field);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

namespace {

// The list of choices opens with the given one current and the focus on the
// list, so the arrows move from there and Enter takes it.
class ChoiceDialog final : public QInputDialog {
public:
    ChoiceDialog(QWidget* owner, int current) : QInputDialog(owner), m_current(current) {}

protected:
    void showEvent(QShowEvent* event) override
    {
        QInputDialog::showEvent(event);
        if (auto* list = findChild<QListView*>()) {
            list->setCurrentIndex(list->model()->index(m_current, 0));
            list->setFocus(Qt::OtherFocusReason);
        }
    }

private:
    int m_current;
};

} // namespace

std::optional<int> MessageBoxDialogs::AskChoice(const QString& title, const QString& label, const QStringList& items,
                                                int current)
{
    ChoiceDialog dialog(m_owner, current >= 0 && current < items.size() ? current : 0);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // A list the arrow keys walk, each line read by a screen reader.
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const int chosen = static_cast<int>(items.indexOf(dialog.textValue()));
    if (chosen < 0)
        return std::nullopt;
    return chosen;
}

int MessageBoxDialogs::RunDialog(QDialog& dialog)
{
    return dialog.exec();
}

} // namespace sanvelo
