// The main window's sizes on the offscreen platform: the least size at which
// every control shows and the graphs' labels stand apart, a stored placement
// fitted to the screen, and the date and time fields wide enough for their
// longest texts, at 100 % and at 200 %.

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "platform/canvas_widget.h"
#include "support/program_folder.h"
#include "support/window_controls.h"

void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
void PrintTo(const QSize& s, std::ostream* os) { *os << "QSize(" << s.width() << ", " << s.height() << ")"; }

using namespace sanvelo;
using sanvelo::test::ProgramFolder;
using sanvelo::test::ui;

namespace {

void showAndWait(frmMain& w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
}

// A reading a day for the 30 days up to the test clock's today, 26/12/13, all
// inside the usual range 40 to 180: the long-term graph labels every day.
QByteArray thirtyDays()
{
    QByteArray diary;
    for (int i = 0; i < 30; ++i) {
        const DateTime day = AddDays(test::At(2026, 11, 14, 7, 0), i);
        diary += QStringLiteral("%1/%2/%3 07:00\t 13%4\t  8%4\t  6%4\t\r\n")
                     .arg(day.year() % 100, 2, 10, QLatin1Char('0'))
                     .arg(day.month(), 2, 10, QLatin1Char('0'))
                     .arg(day.day(), 2, 10, QLatin1Char('0'))
                     .arg(i % 10)
                     .toLatin1();
    }
    return diary;
}

QMargins frameMargins(const QWidget& w)
{
    const QRect f = w.frameGeometry();
    const QRect g = w.geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// What a person sees fail at a size: a control of the panel cut off or under
// the status strip, a status label cut off, pressure labels closer than their
// height or day labels closer than their digits and a blank.
std::vector<std::string> faultsAtThisSize(frmMain& w)
{
    std::vector<std::string> faults;
    const auto c = ui(w);
    const QRect client(QPoint(0, 0), w.centralWidget()->size());
    const QRect panel = c.Frame1->geometry();
    if (!client.contains(panel) || panel.bottom() >= c.Picture1->y() || panel.left() <= c.picShortGraph->geometry().right())
        faults.push_back("the panel is not whole");
    for (const QWidget* child : c.Frame1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!QRect(QPoint(0, 0), panel.size()).contains(child->geometry()))
            faults.push_back(child->objectName().toStdString() + " sticks out of the panel");
    for (const QLabel* label : {c.lblstatus, c.lblMean, c.lblTextTip, c.lblSys})
        if (!QRect(QPoint(0, 0), c.Picture1->size()).contains(label->geometry()))
            faults.push_back(label->objectName().toStdString() + " is cut off");
    const float textHeight = c.picLongGraph->TextHeight("H");
    const float dayLabel = c.picLongGraph->TextWidth(" 00");
    const struct {
        const char* name;
        const AxisGeometry& g;
    } graphs[] = {{"long", w.LongGraph().Geometry()}, {"short", w.ShortGraph().Geometry()}};
    for (const auto& g : graphs) {
        if (10 * g.g.YScale < textHeight - 0.01f)
            faults.push_back(std::string(g.name) + ": pressure labels overlap");
        if (24 * g.g.XScale < dayLabel - 0.01f)
            faults.push_back(std::string(g.name) + ": day labels crowd");
    }
    return faults;
}

} // namespace

TEST(WindowSizes, AtItsLeastSizeEveryControlShowsAndTheLabelsStandApart)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), thirtyDays());
    folder.Write(QStringLiteral("Sanvelo.ini"), "[Work]\r\nSpan=7\r\n");
    auto w = folder.Open();
    showAndWait(*w);
    ASSERT_EQ(w->LongGraph().LongDays(), modLongGraph::MaxDayTicks);
    ASSERT_EQ(w->ShortGraph().ShortSpan(), modShortGraph::MaxSpan);
    EXPECT_EQ(faultsAtThisSize(*w), std::vector<std::string>{}) << "at the design size";

    // The window refuses to become smaller than its least size.
    w->resize(1, 1);
    QApplication::processEvents();
    const QSize least = w->centralWidget()->size();
    EXPECT_EQ(least, w->centralWidget()->minimumSize());
    EXPECT_EQ(faultsAtThisSize(*w), std::vector<std::string>{}) << "at the least size";
    // Smaller than the design size, which therefore opens unchanged.
    EXPECT_LT(least.width(), 10695 / 15);
    EXPECT_LT(least.height(), 6900 / 15);

    // And it is the least: a pixel less either way and something is lost.
    for (const QSize& less : {least - QSize(1, 0), least - QSize(0, 1)}) {
        SCOPED_TRACE(testing::PrintToString(less));
        w->centralWidget()->setMinimumSize(less);
        w->layout()->activate();
        w->resize(1, 1);
        QApplication::processEvents();
        ASSERT_EQ(w->centralWidget()->size(), less);
        EXPECT_NE(faultsAtThisSize(*w), std::vector<std::string>{});
    }
}

TEST(WindowSizes, AStoredSizeBelowTheLeastOpensAtTheLeast)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Sanvelo.ini"), "[Windows]\r\nMain=1500,1200,3000,2000\r\n");
    auto w = folder.Open();
    showAndWait(*w);
    EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(100, 80));
    EXPECT_EQ(w->size(), w->minimumSize());
    EXPECT_EQ(w->centralWidget()->size(), w->centralWidget()->minimumSize());
}

TEST(WindowSizes, APlacementOffEveryScreenOpensCentredOnThePrimaryOne)
{
    const struct {
        const char* main;
        QSize frame; // 0 x 0: the whole screen
    } cases[] = {
        {"-40000,-30000,11250,7500", QSize(750, 500)},
        {"1500,99999,11250,7500", QSize(750, 500)},
        {"-90000,-30000,60000,60000", QSize()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.main);
        ProgramFolder folder;
        folder.Write(QStringLiteral("Sanvelo.ini"), QByteArray("[Windows]\r\nMain=") + c.main + "\r\n");
        auto w = folder.Open();
        showAndWait(*w);
        const QRect screen = w->screen()->geometry();
        if (c.frame.isEmpty()) {
            EXPECT_EQ(w->frameGeometry(), screen);
            continue;
        }
        EXPECT_EQ(w->frameGeometry().size(), c.frame);
        // Centred as a first start centres: in twips, the remainder dropped.
        const int left = static_cast<int>(std::lround((screen.width() - c.frame.width()) * 15 / 2 / 15.0));
        const int top = static_cast<int>(std::lround((screen.height() - c.frame.height()) * 15 / 2 / 15.0));
        EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(left, top));
    }
}

// A stored left edge beyond the screen centres the window for the size it
// had before the stored size: the design size, frame included, also when the
// placement is made again once the window has its frame.
TEST(WindowSizes, AStoredLeftEdgeBeyondTheScreenCentresForTheDesignSize)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Sanvelo.ini"), "[Windows]\r\nMain=99999,1500,11250,7500\r\n");
    auto w = folder.Open();
    showAndWait(*w);
    const QMargins frame = frameMargins(*w);
    ASSERT_GT(frame.left() + frame.right(), 0) << "the platform gave the window no frame";
    const int designOuter = 10695 / 15 + frame.left() + frame.right();
    const int screen = w->screen()->geometry().width();
    const int centredForDesign = static_cast<int>(std::lround(((screen - designOuter) * 15 / 2) / 15.0));
    EXPECT_EQ(w->frameGeometry(), QRect(centredForDesign, 100, 750, 500));
}

TEST(WindowSizes, DateAndTimeFieldsHoldTheirLongestTexts)
{
    ProgramFolder folder;
    auto w = folder.Open();
    showAndWait(*w);
    const bool doubled = qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2");
    if (doubled) {
        EXPECT_EQ(w->devicePixelRatio(), 2.0);
    }

    const auto c = ui(*w);
    const struct {
        QLineEdit* field;
        const char* caption;
        QString text;
    } fields[] = {
        {c.txtAfter[frmMain::kDateField], "Label2", QStringLiteral("2026/12/13")},
        {c.txtAfter[frmMain::kTimeField], "Label1", QStringLiteral("23:59")},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.text.toStdString());
        QLineEdit* field = f.field;
        field->setText(f.text);
        const int advance = field->fontMetrics().horizontalAdvance(f.text);

        // The text's advance fits the rectangle the field lays it out in:
        // its contents, less its text margins and the two pixels a line edit
        // keeps on either side.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        EXPECT_LE(advance, contents.width() - field->textMargins().left() - field->textMargins().right() - 4);

        // Shown whole, not scrolled: the cursor before the first character and
        // the one after the last lie the whole text apart, inside the field,
        // wherever the cursor is.
        auto cursorAt = [&](int position) {
            field->setCursorPosition(position);
            field->repaint(); // the field scrolls to its cursor when it paints
            return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        };
        const int end = cursorAt(static_cast<int>(f.text.size()));
        const int start = cursorAt(0);
        EXPECT_EQ(end - start, advance);
        EXPECT_EQ(cursorAt(static_cast<int>(f.text.size())), end);
        EXPECT_GE(start, contents.left());
        EXPECT_LE(end, contents.right());

        // Inside the panel and clear of its caption.
        EXPECT_TRUE(QRect(QPoint(0, 0), c.Frame1->size()).contains(field->geometry()));
        const auto* caption = c.Frame1->findChild<QLabel*>(QString::fromLatin1(f.caption));
        ASSERT_NE(caption, nullptr);
        EXPECT_GT(field->x(), caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()));
    }
    // The date field keeps its text centred under the other fields'.
    const QLineEdit* date = c.txtAfter[frmMain::kDateField];
    const QLineEdit* high = c.txtAfter[frmMain::kHighField];
    EXPECT_LE(std::abs(date->geometry().center().x() - high->geometry().center().x()), 1);

    // And the whole window fits its screen, also where the screen is smaller
    // than the window's design or least size.
    EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry()))
        << testing::PrintToString(w->frameGeometry()) << " on "
        << testing::PrintToString(w->screen()->availableGeometry());
}

// The same at 200 %, in a child process: the scale is fixed when the
// application starts.
TEST(WindowSizes, AtDoubleScaleTheFieldsHoldTheirTextsAndTheWindowFitsTheScreen)
{
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2"))
        GTEST_SKIP() << "this run is the one at 200 %";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WindowSizes.DateAndTimeFieldsHoldTheirLongestTexts")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}
