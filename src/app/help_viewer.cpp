#include "app/help_viewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace sanvelo {

HelpViewer::HelpViewer(QWidget* owner) : QDialog(owner), m_browser(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("Sanvelo ヘルプ"));
    setModal(false);
    // The help page only links within itself; nothing outside is opened.
    m_browser->setOpenExternalLinks(false);
    m_browser->setOpenLinks(true);
    // A caret the arrow keys move, line by line: a screen reader reads the
    // line it lands on, where a page without one is read all at once.
    m_browser->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    m_browser->setAccessibleName(QStringLiteral("ヘルプ"));
    m_browser->setFocus();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(560, 600);
}

void HelpViewer::ShowFile(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        m_browser->setSearchPaths({QFileInfo(path).absolutePath()});
        m_browser->setHtml(QString::fromUtf8(file.readAll()));
    } else {
        m_browser->setPlainText(QStringLiteral("ヘルプ ファイルを開けません。\n%1\n%2")
                                    .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    show();
    raise();
    activateWindow();
}

QString HelpViewer::PlainText() const { return m_browser->toPlainText(); }

} // namespace sanvelo
