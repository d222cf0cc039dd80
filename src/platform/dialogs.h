#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace sanvelo {

// Every message box, file dialog and print dialog of the program goes through
// this face, so tests answer from a queue and never block on a modal box.
// Boxes carry the title "Sanvelo" and no icon; a Yes/No question has Yes as
// its default.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // true for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
    // The same with No as the default, for a question whose Yes goes on with
    // something the user may not have meant: Enter then keeps them safe.
    virtual bool AskYesNoDefaultNo(const QString& text) = 0;
    virtual void Tell(const QString& text) = 0;
    // The file to save to, the dialog opened on proposedPath's folder with its
    // name filled in; empty when the user cancels. Nothing is asked about a
    // file that is already there: the caller asks, with AskYesNo.
    virtual QString AskSaveFileName(const QString& title, const QString& proposedPath, const QString& filter) = 0;
    // The system print dialog for the printer, which it sets up; false when
    // the user cancels.
    virtual bool AskPrinter(QPrinter& printer) = 0;
    // A line of text, the field filled with `current`; nothing when the user
    // cancels.
    virtual std::optional<QString> AskText(const QString& title, const QString& label, const QString& current) = 0;
    // A file to open, the dialog opened on `folder`; empty when the user cancels.
    virtual QString AskOpenFileName(const QString& title, const QString& folder, const QString& filter) = 0;
    // One of `items`, `current` chosen first; nothing when the user cancels.
    virtual std::optional<int> AskChoice(const QString& title, const QString& label, const QStringList& items,
                                         int current) = 0;
    // Runs a dialog of the program's own modally and gives its result
    // (QDialog::Accepted or Rejected).
    virtual int RunDialog(QDialog& dialog) = 0;
};

// Real modal QMessageBoxes and dialogs, owned by the given window.
class MessageBoxDialogs final : public Dialogs {
public:
    explicit MessageBoxDialogs(QWidget* owner) : m_owner(owner) {}
    bool AskYesNo(const QString& text) override;
    bool AskYesNoDefaultNo(const QString& text) override;
    void Tell(const QString& text) override;
    QString AskSaveFileName(const QString& title, const QString& proposedPath, const QString& filter) override;
    bool AskPrinter(QPrinter& printer) override;
    std::optional<QString> AskText(const QString& title, const QString& label, const QString& current) override;
    QString AskOpenFileName(const QString& title, const QString& folder, const QString& filter) override;
    std::optional<int> AskChoice(const QString& title, const QString& label, const QStringList& items,
                                 int current) override;
    int RunDialog(QDialog& dialog) override;

private:
    QWidget* m_owner;
};

} // namespace sanvelo
