#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace sanvelo {

// The help window: the help page installed beside the program, shown in a
// window owned by the main window. A missing or unreadable page is reported
// in the viewer itself; the program goes on.
class HelpViewer : public QDialog {
public:
    static inline const QString FileName = QStringLiteral("Sanvelo.html");

    explicit HelpViewer(QWidget* owner);
    void ShowFile(const QString& path);
    // The text on show, for tests.
    QString PlainText() const;

private:
    QTextBrowser* m_browser;
};

} // namespace sanvelo
