// The real modal dialogs of the program that a person answers with the keys
// alone: the list of choices (the copies to put back, the export's period)
// and the file to open for an import.

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

#include "platform/dialogs.h"

namespace sanvelo {
namespace {

// Runs `keys` on the modal dialog as soon as it is open.
void whenOpen(std::function<void(QWidget*)> keys)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, keys] {
        // Open, active and with the focus inside, as before a person's first
        // key; on a busy machine that takes a moment after the show.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || QApplication::activeWindow() != modal ||
            !modal->isAncestorOf(QApplication::focusWidget()))
            return;
        poll->stop();
        poll->deleteLater();
        keys(modal);
    });
    poll->start();
}

void key(QWidget*, Qt::Key k)
{
    QTest::keyClick(QApplication::focusWidget(), k);
}

TEST(RealDialogs, AChoiceIsMadeWithTheArrowsAndEnterAndEscapeChoosesNothing)
{
    QWidget owner;
    MessageBoxDialogs dialogs(&owner);
    const QStringList items{QStringLiteral("直近4週間"), QStringLiteral("直近12週間"), QStringLiteral("長期グラフの期間"),
                            QStringLiteral("全期間")};

    // Opened on the item given, one Up and Enter.
    whenOpen([](QWidget* d) {
        key(d, Qt::Key_Up);
        key(d, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.AskChoice(QStringLiteral("書き出し"), QStringLiteral("書き出す期間："), items, 3), std::optional<int>(2));

    whenOpen([](QWidget* d) { key(d, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.AskChoice(QStringLiteral("書き出し"), QStringLiteral("書き出す期間："), items, 0), std::nullopt);
}

TEST(RealDialogs, TheFileToOpenIsTypedAndEnteredOrCancelled)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("in.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QWidget owner;
    MessageBoxDialogs dialogs(&owner);

    whenOpen([](QWidget* d) {
        // Qt's own dialog: its name field, as Tab would reach it.
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            ADD_FAILURE() << "no name field";
            d->close();
            return;
        }
        name->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(name, QStringLiteral("in.csv"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.AskOpenFileName(QStringLiteral("読み込み"), dir.path(), QStringLiteral("CSV (*.csv)")),
              dir.filePath(QStringLiteral("in.csv")));

    whenOpen([](QWidget* d) { key(d, Qt::Key_Escape); });
    EXPECT_TRUE(dialogs.AskOpenFileName(QStringLiteral("読み込み"), dir.path(), QStringLiteral("CSV (*.csv)")).isEmpty());
}

} // namespace
} // namespace sanvelo
