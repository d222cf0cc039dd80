// The canvas that paints the graphs onto paper: twips to device pixels at any
// resolution, the paper colours, nothing outside its box, and a graph drawn
// through it that lies where the window's canvas puts it.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/numbers.h"
#include "graphs/mod_long_graph.h"
#include "platform/canvas_widget.h"
#include "platform/painter_canvas.h"
#include "readings/diary_snapshot.h"
#include "support/fixed_clock.h"
#include "support/fixed_screen.h"

namespace sanvelo {
namespace {

using test::At;

QImage WhitePage(int width, int height, double dotsPerInch)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(std::lround(dotsPerInch / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dotsPerInch / 0.0254)));
    image.fill(Qt::white);
    return image;
}

bool Inked(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 250; }

TEST(PainterCanvas, TwipsBecomeDevicePixelsAtTheDevicesResolution)
{
    for (const double dpi : {96.0, 300.0, 600.0}) {
        QImage page = WhitePage(static_cast<int>(8 * dpi), static_cast<int>(4 * dpi), dpi);
        QPainter painter(&page);
        // A box of 5 x 2 inches, one inch in from the left and half an inch down.
        const QRectF box(dpi, dpi / 2, 5 * dpi, 2 * dpi);
        PainterCanvas canvas(painter, box, QApplication::font());
        EXPECT_NEAR(canvas.Width(), 5 * 1440.0f, 0.5f) << dpi;
        EXPECT_NEAR(canvas.Height(), 2 * 1440.0f, 0.5f) << dpi;
        const QPointF at = canvas.ToDevice(1440.0f, 720.0f);
        EXPECT_NEAR(at.x(), 2 * dpi, 1e-6) << dpi;
        EXPECT_NEAR(at.y(), dpi, 1e-6) << dpi;
        // Text measures the same in twips on any paper, so the graphs'
        // margins and scales do not depend on the printer.
        canvas.SetFontSize(8);
        EXPECT_NEAR(canvas.TextWidth("00000"), 5 * 0.5 * 8 * 20, 5 * 0.5 * 8 * 20 * 0.35) << dpi;
        EXPECT_NEAR(canvas.TextHeight("H"), 8 * 20 * 1.2, 8 * 20 * 0.4) << dpi;
    }
    // The same text, measured at 96 and at 600 dots to the inch.
    auto widthAt = [](double dpi) {
        QImage page = WhitePage(10, 10, dpi);
        QPainter painter(&page);
        PainterCanvas canvas(painter, QRectF(0, 0, 10, 10), QApplication::font());
        canvas.SetFontSize(8);
        return canvas.TextWidth("00000");
    };
    EXPECT_NEAR(widthAt(600), widthAt(96), widthAt(96) * 0.1);
}

TEST(PainterCanvas, TheWindowsColoursPrintInColoursOfTheirOwn)
{
    const struct {
        Colour window;
        QColor paper;
    } cases[] = {
        {LabelColor, Qt::black},                           // yellow lines and labels
        {GridColorValue, QColor(190, 190, 190)},           // olive grid
        {PulseColor, QColor(0, 130, 0)},                   // bright green pulse
        {BackColour, Qt::white},                           // the dark green ground
        {PainterCanvas::ReferenceOnPaper, QColor(180, 0, 0)}, // the reference lines
        {0x00FF0000, QColor(0, 0, 255)},                   // anything else as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(PainterCanvas::PaperColour(c.window), c.paper) << std::hex << c.window;

    QImage page = WhitePage(10, 10, 96);
    QPainter painter(&page);
    PainterCanvas canvas(painter, QRectF(0, 0, 10, 10), QApplication::font());
    EXPECT_EQ(canvas.ButtonFaceColor(), PainterCanvas::ReferenceOnPaper);
}

TEST(PainterCanvas, NothingItDrawsLeavesItsBox)
{
    QImage page = WhitePage(400, 300, 96);
    const QRect box(100, 100, 200, 100);
    QPainter painter(&page);
    {
        PainterCanvas canvas(painter, box, QApplication::font());
        canvas.Cls();
        canvas.SetForeColor(LabelColor);
        canvas.SetDrawWidth(3);
        // Lines out to every side, one to a value far off, and points and
        // text beyond the edges.
        canvas.Line(1500, 750, -1e6f, 750);
        canvas.Line(1500, 750, 1e6f, 750);
        canvas.Line(1500, 750, 1500, -1e9f);
        canvas.Line(1500, 750, 1500, 3e9f);
        canvas.Line(0, 0, 1e30f, 1e30f);
        canvas.SetDrawStyle(DrawStyle::Dotted);
        canvas.Line(-3000, 300, 6000, 300);
        canvas.PSet(-15, -15);
        canvas.PSet(3000, 1500);
        canvas.PSet(1e12f, 5);
        canvas.SetCurrentX(2900);
        canvas.SetCurrentY(1400);
        canvas.Print("180 mmHg and far beyond the edge");
        canvas.SetCurrentX(std::nanf(""));
        canvas.Print("nowhere");
    }
    // The painter is as it was before the canvas.
    EXPECT_FALSE(painter.hasClipping());
    painter.end();

    int inside = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (box.contains(x, y))
                inside += Inked(page, x, y);
            else
                ASSERT_FALSE(Inked(page, x, y)) << x << "," << y;
        }
    }
    EXPECT_GT(inside, 400);
}

TEST(PainterCanvas, AGraphLiesWhereTheWindowsCanvasPutsIt)
{
    // The long-term graph of a month drawn by the window's canvas and by the
    // paper canvas at the window's 96 dpi with the window's font: each yellow
    // pixel of the window has a dark one on paper beside it, and the other
    // way round, labels included.
    std::string bytes;
    for (int d = 0; d < 30; ++d) {
        const DateTime day = AddDays(At(2026, 5, 17), d);
        bytes += FormatDateTime(AddMinutes(day, 7 * 60), DatePattern::YyMmDdHhMm) + "\t" +
                 std::to_string(120 + (d * 7) % 30) + "\t" + std::to_string(70 + (d * 5) % 20) + "\t  70\t\r\n";
    }
    const DiarySnapshot diary = ParseDiarySnapshot(bytes);
    test::FixedClock clock{At(2026, 6, 15, 10, 0)};
    test::FixedScreen screen;
    const modLongGraph::Host host{modLongGraph::AllData, "", {}};

    CanvasWidget window(screen);
    window.resize(713, 217);
    modLongGraph(clock, screen).RedrawLong(window, diary, host);
    const QImage shown = window.image();

    QImage paper = WhitePage(713, 217, 96);
    {
        QPainter painter(&paper);
        PainterCanvas canvas(painter, QRectF(0, 0, 713, 217), QApplication::font());
        modLongGraph(clock, screen).RedrawLong(canvas, diary, host);
    }

    // Black as the yellow prints, not the dark red of the reference lines.
    auto black = [](QRgb p) { return qRed(p) < 128 && qGreen(p) < 128 && qBlue(p) < 128; };
    auto nearDark = [&](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.rect().contains(x + dx, y + dy) && black(image.pixel(x + dx, y + dy)))
                    return true;
        return false;
    };
    // Yellow, or text smoothed more than half way from the dark green to it
    // (the olive grid has a red of 128).
    auto yellowish = [](QRgb p) { return qRed(p) > 140 && qBlue(p) < 80; };
    auto nearYellow = [&](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.rect().contains(x + dx, y + dy) && yellowish(image.pixel(x + dx, y + dy)))
                    return true;
        return false;
    };
    int yellow = 0, matched = 0, dark = 0, matchedBack = 0;
    for (int y = 0; y < 217; ++y) {
        for (int x = 0; x < 713; ++x) {
            if (yellowish(shown.pixel(x, y))) {
                ++yellow;
                matched += nearDark(paper, x, y);
            }
            if (black(paper.pixel(x, y))) {
                ++dark;
                matchedBack += nearYellow(shown, x, y);
            }
        }
    }
    ASSERT_GT(yellow, 1000);
    ASSERT_GT(dark, 1000);
    EXPECT_GT(matched, yellow * 95 / 100) << matched << " of " << yellow;
    EXPECT_GT(matchedBack, dark * 95 / 100) << matchedBack << " of " << dark;
}

} // namespace
} // namespace sanvelo
