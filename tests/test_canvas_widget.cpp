#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

#include "graphs/mod_long_graph.h"
#include "platform/canvas_widget.h"
#include "platform/screen.h"
#include "readings/diary_snapshot.h"
#include "support/fixed_clock.h"
#include "support/fixed_screen.h"
#include "support/image_difference.h"
#include "support/reference_canvas.h"

namespace sanvelo {
namespace {

using test::FixedScreen;

constexpr QRgb kBack = 0xFF004000; // dark green as the image holds it
constexpr QRgb kYellow = 0xFFFFFF00;

class CanvasWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvas.resize(200, 100);
        canvas.show();
    }
    QRgb at(int x, int y) { return canvas.image().pixel(x, y); }
    int countInRow(int y, QRgb colour)
    {
        int n = 0;
        for (int x = 0; x < canvas.image().width(); ++x)
            n += at(x, y) == colour;
        return n;
    }

    FixedScreen screen;
    CanvasWidget canvas{screen};
};

TEST_F(CanvasWidgetTest, KeepsAnImageOfItsSizeInTheBackColour)
{
    EXPECT_EQ(canvas.image().size(), QSize(200, 100));
    EXPECT_EQ(canvas.image().format(), QImage::Format_RGB32);
    EXPECT_EQ(at(0, 0), kBack);
    EXPECT_EQ(at(199, 99), kBack);
    EXPECT_FLOAT_EQ(canvas.Width(), 3000.0f);
    EXPECT_FLOAT_EQ(canvas.Height(), 1500.0f);
}

TEST_F(CanvasWidgetTest, ColoursArriveAsBgr)
{
    EXPECT_EQ(CanvasWidget::toQColor(0x00008080), QColor(128, 128, 0));
    EXPECT_EQ(CanvasWidget::toQColor(0x0000FFFF), QColor(255, 255, 0));
    EXPECT_EQ(CanvasWidget::fromQColor(QColor(1, 2, 3)), 0x00030201u);
    EXPECT_EQ(canvas.ButtonFaceColor(), CanvasWidget::fromQColor(canvas.palette().color(QPalette::Button)));
}

TEST_F(CanvasWidgetTest, TwipsRoundToTheNearestPixelAndPointsMeetLineEnds)
{
    canvas.SetForeColor(0x0000FFFF);
    // 1499.9 twips is pixel 100, as 1500 is; 157 twips (10.47 px) is pixel 10.
    canvas.Line(157.0f, 749.9f, 1499.9f, 749.9f);
    EXPECT_FLOAT_EQ(canvas.CurrentX(), 1499.9f);
    for (int x = 10; x <= 100; ++x)
        ASSERT_EQ(at(x, 50), kYellow) << x;
    EXPECT_EQ(at(9, 50), kBack);
    EXPECT_EQ(at(101, 50), kBack);
    EXPECT_EQ(countInRow(49, kYellow) + countInRow(51, kYellow), 0);

    canvas.SetForeColor(0x00FF0000); // blue
    canvas.PSet(1500.0f, 750.0f);
    EXPECT_EQ(at(100, 50), qRgb(0, 0, 255));
    EXPECT_EQ(at(99, 50), kYellow);
}

TEST_F(CanvasWidgetTest, DottedLinesLeaveEveryOtherPixel)
{
    canvas.SetForeColor(0x00C0C0C0);
    canvas.SetDrawStyle(DrawStyle::Dotted);
    canvas.Line(0.0f, 300.0f, 1500.0f, 300.0f); // row 20, pixels 0..100
    const QRgb grey = qRgb(192, 192, 192);
    int on = 0;
    for (int x = 0; x < 100; ++x) {
        const bool lit = at(x, 20) == grey;
        on += lit;
        if (x > 0) {
            ASSERT_NE(lit, at(x - 1, 20) == grey) << "pixels " << x - 1 << " and " << x;
        }
    }
    EXPECT_EQ(on, 50);

    canvas.SetDrawStyle(DrawStyle::Solid);
    canvas.Line(0.0f, 600.0f, 1500.0f, 600.0f);
    EXPECT_EQ(countInRow(40, grey), 101);
}

TEST_F(CanvasWidgetTest, ClsClearsToTheBackColourAndHomesThePosition)
{
    canvas.SetForeColor(0x0000FFFF);
    canvas.Line(0.0f, 0.0f, 2985.0f, 1485.0f);
    canvas.Cls();
    EXPECT_EQ(countInRow(50, kYellow), 0);
    EXPECT_EQ(canvas.CurrentX(), 0.0f);
    EXPECT_EQ(canvas.CurrentY(), 0.0f);
}

TEST_F(CanvasWidgetTest, FarOffLinesAreCutWithoutChangingTheirCourse)
{
    canvas.SetForeColor(0x0000FFFF);
    canvas.Line(-1e30f, 450.0f, 1e30f, 450.0f); // row 30, right across
    EXPECT_EQ(countInRow(30, kYellow), 200);
    canvas.Line(1e30f, 0.0f, 2e30f, 1500.0f); // wholly outside
    canvas.PSet(-1e38f, 1e38f);
    canvas.Line(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f);
    canvas.Line(std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 0.0f);
    int yellow = 0;
    for (int y = 0; y < 100; ++y)
        yellow += countInRow(y, kYellow);
    EXPECT_EQ(yellow, 200);
}

TEST_F(CanvasWidgetTest, PrintDrawsBelowAndRightOfThePositionAndAdvancesByItsWidth)
{
    canvas.SetFontSize(8);
    const float height = canvas.TextHeight("H");
    EXPECT_GT(height, 0.0f);
    EXPECT_FLOAT_EQ(canvas.TextHeight("00000"), height);
    EXPECT_GT(canvas.TextWidth("00000"), canvas.TextWidth("0"));
    // 8 points at 96 dpi are about 11 pixels: a line of text is 12 to 20 pixels high.
    EXPECT_GE(height, 12 * 15.0f);
    EXPECT_LE(height, 20 * 15.0f);

    canvas.SetForeColor(0x0000FFFF);
    canvas.SetCurrentX(300.0f);
    canvas.SetCurrentY(300.0f);
    canvas.PrintNumber(88);
    EXPECT_FLOAT_EQ(canvas.CurrentX(), 300.0f + canvas.TextWidth(" 88 "));
    EXPECT_FLOAT_EQ(canvas.CurrentY(), 300.0f);

    // Every inked pixel lies in the text's box, from (20, 20) on.
    const int right = 20 + static_cast<int>(canvas.TextWidth(" 88 ") / 15.0f) + 1;
    const int bottom = 20 + static_cast<int>(height / 15.0f) + 1;
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (at(x, y) != kBack)
                (x >= 20 && x <= right && y >= 20 && y <= bottom ? inside : outside)++;
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
}

TEST_F(CanvasWidgetTest, ResizeKeepsTheOldDrawingAtTheTopLeft)
{
    canvas.SetForeColor(0x0000FFFF);
    canvas.PSet(150.0f, 150.0f); // pixel (10, 10)
    canvas.resize(300, 50);
    ASSERT_EQ(canvas.image().size(), QSize(300, 50));
    EXPECT_EQ(at(10, 10), kYellow);
    EXPECT_EQ(at(250, 10), kBack);
    canvas.resize(0, 0);
    canvas.PSet(0.0f, 0.0f); // no image to draw in: nothing happens
    EXPECT_TRUE(canvas.image().isNull());
    canvas.resize(20, 20);
    EXPECT_EQ(at(10, 10), kBack);
}

TEST_F(CanvasWidgetTest, PaintingShowsTheKeptImage)
{
    canvas.SetForeColor(0x0000FFFF);
    canvas.Line(0.0f, 750.0f, 2985.0f, 750.0f);
    const QImage shown = canvas.grab().toImage();
    EXPECT_EQ(shown.pixel(5, 50), kYellow);
    EXPECT_EQ(shown.pixel(5, 40), kBack);
}

TEST_F(CanvasWidgetTest, MouseMovesAreReportedInTwips)
{
    QSignalSpy spy(&canvas, &CanvasWidget::mouseMovedTwips);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 20), canvas.mapToGlobal(QPointF(10, 20)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FLOAT_EQ(spy.at(0).at(0).toFloat(), 150.0f);
    EXPECT_FLOAT_EQ(spy.at(0).at(1).toFloat(), 300.0f);
    EXPECT_TRUE(canvas.hasMouseTracking());
}

// An image as wide as the line rasteriser's fixed point no longer holds is
// drawn by QPainter alone, and its lines land where the painter puts them.
TEST(CanvasWidgetWide, LinesBeyondWhatTheRasteriserTakesLandWhereThePainterPutsThem)
{
    constexpr int kWidth = 33000, kHeight = 8;
    FixedScreen screen;
    CanvasWidget canvas(screen);
    canvas.setFixedSize(kWidth, kHeight);
    canvas.SetForeColor(0x0000FFFF);
    // Steep lines step their x in fixed point; these lie past 2^15.
    const QLine lines[] = {{32770, 0, 32772, 7}, {32999, 7, 32990, 0}, {10, 1, 12, 6}, {0, 3, 32999, 4}};
    QImage expected(kWidth, kHeight, QImage::Format_RGB32);
    expected.fill(kBack);
    {
        QPainter p(&expected);
        QPen pen{QColor(kYellow)};
        pen.setCosmetic(true);
        p.setPen(pen);
        for (const QLine& l : lines) {
            canvas.Line(l.x1() * 15.0f, l.y1() * 15.0f, l.x2() * 15.0f, l.y2() * 15.0f);
            p.drawLine(QLineF(l));
        }
    }
    const QImage& drawn = canvas.image();
    ASSERT_EQ(drawn.size(), expected.size());
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            lit += expected.pixel(x, y) == kYellow;
            ASSERT_EQ(drawn.pixel(x, y), expected.pixel(x, y)) << x << ", " << y;
        }
    EXPECT_GT(lit, kWidth);
}

// The long-term graph drawn for real: the pixels lie where the geometry says.
TEST_F(CanvasWidgetTest, LongGraphPixelsLieWhereTheGeometryPutsThem)
{
    canvas.resize(480, 240);
    // Two readings of 150/90 four days apart: flat yellow lines.
    const DiarySnapshot diary =
        ParseDiarySnapshot("26/06/01 07:00\t 150\t  90\t  70\t\r\n26/06/05 07:00\t 150\t  90\t  70\t\r\n");
    test::FixedClock clock(*DateTime::fromParts(2026, 6, 15, 10, 0));
    modLongGraph graph(clock, screen);
    graph.RedrawLong(canvas, diary, {modLongGraph::AllData, "", {}});
    ASSERT_EQ(graph.LongDays(), 5);

    const AxisGeometry& g = graph.Geometry();
    auto row = [&](int v) { return static_cast<int>(std::lround(g.YAt(v, diary.RangeBottom) / 15.0)); };
    auto column = [&](int day, int hour) {
        return static_cast<int>(std::lround(g.XAtHours(24LL * day + hour) / 15.0));
    };
    const QRgb olive = qRgb(128, 128, 0);
    const QRgb face = CanvasWidget::toQColor(canvas.ButtonFaceColor()).rgb();
    ASSERT_NE(face, olive);

    // Data: the high and the low line, between the two readings.
    for (int day = 1; day <= 3; ++day) {
        EXPECT_EQ(at(column(day, 12), row(150)), kYellow) << day;
        EXPECT_EQ(at(column(day, 12), row(90)), kYellow) << day;
        EXPECT_EQ(at(column(day, 12), row(150) - 1), kBack);
    }
    // Grid: olive at every 10 but 130, across the plot; the rows between are empty.
    for (int v : {40, 100, 120, 140, 180}) {
        EXPECT_EQ(at(column(2, 3), row(v)), olive) << v;
        EXPECT_EQ(at(column(4, 20), row(v)), olive) << v;
    }
    EXPECT_EQ(at(column(2, 3), row(100) + 3), kBack);
    // The reference lines: dotted, in the button face colour, at 130 and 85.
    for (int v : {130, 85}) {
        int lit = 0, other = 0;
        for (int x = column(0, 2); x < column(0, 22); ++x) {
            const QRgb p = at(x, row(v));
            lit += p == face;
            other += p != face && p != kBack;
        }
        const int span = column(0, 22) - column(0, 2);
        EXPECT_NEAR(lit, span / 2, 1) << v;
        EXPECT_EQ(other, 0) << v;
    }
    // The day lines stand on the baseline and reach the top of the plot.
    EXPECT_EQ(at(column(2, 0), row(60)), olive);
    EXPECT_EQ(at(column(2, 0), row(175)), olive);
}


// At 150 % the image has the screen's pixels: every line is one screen pixel
// wide, as a plain canvas of one and a half times the pixels at two thirds of
// the twips draws it, and painting shows the image one to one. (An image of the
// widget's size stretched by 1.5 shows lines one and two pixels wide by turns.)
TEST(CanvasWidgetScaled, AtOneAndAHalfLinesAreOneScreenPixelAndShownOneToOne)
{
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != QStringLiteral("1.5"))
        GTEST_SKIP() << "runs in the child at 150 %";
    FixedScreen screen; // 15 twips to the device-independent pixel
    CanvasWidget canvas(screen);
    canvas.resize(200, 100);
    canvas.show();
    ASSERT_EQ(canvas.devicePixelRatioF(), 1.5);
    ASSERT_EQ(canvas.image().size(), QSize(300, 150));
    EXPECT_FLOAT_EQ(canvas.Width(), 3000.0f);

    test::ReferenceCanvas plain(300, 150, 10.0, canvas.ButtonFaceColor());
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-200.0f, 3200.0f), y(-200.0f, 1700.0f);
    for (Canvas* k : {static_cast<Canvas*>(&canvas), static_cast<Canvas*>(&plain)}) {
        std::mt19937 same = rng;
        k->Cls();
        k->SetForeColor(0x0000FFFF);
        for (int i = 0; i < 200; ++i)
            k->Line(x(same), y(same), x(same), y(same));
        k->SetDrawStyle(DrawStyle::Dotted);
        k->SetForeColor(0x0000FF00);
        k->Line(0.0f, 745.0f, 3000.0f, 745.0f);
        k->SetDrawStyle(DrawStyle::Solid);
        k->PSet(1234.0f, 567.0f);
    }
    EXPECT_EQ(test::ImageDifference(canvas.image(), plain.image()), "");

    // A flat line is one pixel high in every column it crosses.
    canvas.Cls();
    canvas.SetForeColor(0x0000FFFF);
    canvas.Line(0.0f, 700.0f, 2985.0f, 760.0f);
    const QImage& drawn = canvas.image();
    for (int column = 0; column < drawn.width(); ++column) {
        int lit = 0;
        for (int row = 0; row < drawn.height(); ++row)
            lit += drawn.pixel(column, row) == kYellow;
        EXPECT_EQ(lit, 1) << "column " << column;
    }

    QImage shown = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), drawn.size());
    shown.setDevicePixelRatio(1.0);
    EXPECT_EQ(test::ImageDifference(shown, drawn), "");
}

TEST(CanvasWidgetScaled, RunAtOneAndAHalf)
{
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("1.5"))
        GTEST_SKIP() << "this run is the one at 150 %";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CanvasWidgetScaled.AtOneAndAHalf*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}

} // namespace
} // namespace sanvelo
