#pragma once

#include <QString>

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
    // The same question with No as its default, for one whose Yes gives
    // something up.
    virtual bool AskYesNoDefaultNo(const QString& text) { return AskYesNo(text); }
    virtual void Tell(const QString& text) = 0;
    // The file to save to, the dialog opened on proposedPath's folder with its
    // name filled in; empty when the user cancels. Nothing is asked about a
    // file that is already there: the caller asks, with AskYesNo.
    virtual QString AskSaveFileName(const QString& title, const QString& proposedPath, const QString& filter) = 0;
    // The system print dialog for the printer, which it sets up; false when
    // the user cancels.
    virtual bool AskPrinter(QPrinter& printer) = 0;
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

private:
    QWidget* m_owner;
};

} // namespace sanvelo
