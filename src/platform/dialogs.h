#pragma once

#include <QString>

class QWidget;

namespace sanvelo {

// Every message box of the program goes through this face, so tests answer
// from a queue and never block on a modal box. Boxes carry the title
// "Sanvelo" and no icon; a Yes/No question has Yes as its default.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // true for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
    virtual void Tell(const QString& text) = 0;
};

// Real modal QMessageBoxes, owned by the given window.
class MessageBoxDialogs final : public Dialogs {
public:
    explicit MessageBoxDialogs(QWidget* owner) : m_owner(owner) {}
    bool AskYesNo(const QString& text) override;
    void Tell(const QString& text) override;

private:
    QWidget* m_owner;
};

} // namespace sanvelo
