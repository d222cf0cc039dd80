#include "platform/dialogs.h"

#include <QMessageBox>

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

void MessageBoxDialogs::Tell(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, m_owner);
    box.exec();
}

} // namespace sanvelo
