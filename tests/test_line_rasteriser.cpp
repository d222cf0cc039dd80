// The line rasteriser against QPainter's raster engine: every test draws the
// same lines and runs with LineRasteriser into one image and with QPainter
// (a one-pixel solid cosmetic pen, no antialiasing) into another, and requires
// identical images, pixel for pixel.

#include <QImage>
#include <QPainter>
#include <QPen>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/line_rasteriser.h"
#include "support/image_difference.h"

namespace sanvelo {
namespace {

constexpr QRgb kBack = 0xFF004000;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kGreen = 0xFF00FF00;

// The rasteriser over one image, QPainter over another of the same size.
// `window` puts the rasteriser's scanlines inside a larger image, so that its
// lines are `bytesPerLine` apart and not `width` pixels; the painter then
// draws everything moved by the window's corner.
class Pair {
public:
    Pair(int width, int height, QRect window = QRect())
        : m_fast(width, height, QImage::Format_RGB32), m_plain(width, height, QImage::Format_RGB32),
          m_window(window.isNull() ? QRect(0, 0, width, height) : window)
    {
        m_fast.fill(kBack);
        m_plain.fill(kBack);
        auto* corner = reinterpret_cast<std::uint32_t*>(m_fast.scanLine(m_window.top())) + m_window.left();
        attached = raster.attach(corner, m_window.width(), m_window.height(), m_fast.bytesPerLine());
        m_painter.begin(&m_plain);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        colour(kYellow);
    }

    void colour(QRgb c)
    {
        m_colour = c;
        raster.setColour(c);
        QPen pen{QColor(c)};
        pen.setCosmetic(true);
        pen.setWidth(1);
        pen.setCapStyle(Qt::SquareCap);
        m_painter.setPen(pen);
    }
    void line(int x1, int y1, int x2, int y2)
    {
        raster.line(x1, y1, x2, y2);
        paint(x1, y1, x2, y2);
    }
    void span(int x, int y1, int y2)
    {
        raster.span(x, y1, y2);
        paint(x, y1, x, y2);
    }
    void clear()
    {
        raster.discard();
        m_fast.fill(kBack);
        m_plain.fill(kBack);
    }
    // What the rasteriser holds back set, then compared.
    std::string difference()
    {
        raster.flush();
        return test::ImageDifference(m_fast, m_plain);
    }
    const QImage& fast() const { return m_fast; }
    const QImage& plain()
    {
        m_painter.end();
        m_painter.begin(&m_plain);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        colour(m_colour);
        return m_plain;
    }
    // A line on the painter's side alone.
    void plainLine(int x1, int y1, int x2, int y2) { paint(x1, y1, x2, y2); }

    LineRasteriser raster;
    bool attached = false;

private:
    void paint(int x1, int y1, int x2, int y2)
    {
        const QPoint at = m_window.topLeft();
        m_painter.drawLine(QLineF(x1 + at.x(), y1 + at.y(), x2 + at.x(), y2 + at.y()));
    }

    QImage m_fast;
    QImage m_plain;
    QRect m_window;
    QPainter m_painter;
    QRgb m_colour = kYellow;
};

struct LineCase {
    const char* what;
    int x1, y1, x2, y2;
};

// On a 40 x 30 image.
const LineCase kLines[] = {
    {"steep, rising to the right", 10, 2, 14, 27},
    {"steep, falling to the right", 10, 27, 13, 3},
    {"steep, one column over", 20, 1, 21, 28},
    {"shallow, rising", 1, 20, 38, 11},
    {"shallow, falling", 2, 3, 37, 9},
    {"shallow, one row over", 0, 14, 39, 15},
    {"diagonal down", 3, 3, 28, 28},
    {"diagonal up", 5, 29, 34, 0},
    {"one step off the diagonal, steep", 4, 4, 20, 21},
    {"one step off the diagonal, shallow", 4, 4, 21, 20},
    {"half slope", 2, 10, 32, 25},
    {"a single pixel", 17, 13, 17, 13},
    {"two pixels side by side", 17, 13, 18, 13},
    {"two pixels corner to corner", 17, 13, 18, 14},
    {"a knight's move", 17, 13, 18, 15},
    {"horizontal", 5, 7, 30, 7},
    {"vertical", 9, 2, 9, 22},
    {"along the top edge", 0, 0, 39, 0},
    {"along the bottom edge", 0, 29, 39, 29},
    {"down the left edge", 0, 0, 0, 29},
    {"down the right edge", 39, 0, 39, 29},
    {"corner to corner", 0, 0, 39, 29},
    {"the other corners", 39, 0, 0, 29},
    {"from the left edge to the bottom edge", 0, 4, 25, 29},
    {"from the top edge to the right edge", 12, 0, 39, 18},
    {"steep from the top edge to the bottom edge", 30, 0, 33, 29},
};

TEST(LineRasteriser, SetsThePixelsOfTheRasterEngineForEveryKindOfLine)
{
    Pair pair(40, 30);
    ASSERT_TRUE(pair.attached);
    for (const LineCase& c : kLines) {
        pair.clear();
        pair.line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(pair.difference(), "") << c.what;
        const QImage forward = pair.fast().copy();

        // Drawn from its other end: the same pixels, on both sides.
        pair.clear();
        pair.line(c.x2, c.y2, c.x1, c.y1);
        EXPECT_EQ(pair.difference(), "") << c.what << ", reversed";
        EXPECT_EQ(pair.fast(), forward) << c.what << ", reversed";
    }
}

// Runs of one column are held back and joined; what they set must be what
// each run drawn as a line of its own sets. Each case starts on a clear image.
TEST(LineRasteriser, RunsJoinedInOneColumnSetThePixelsOfEachRun)
{
    struct Op {
        enum Kind { Span, Line, Colour } kind;
        int a = 0, b = 0, c = 0, d = 0;
    };
    auto span = [](int x, int y1, int y2) { return Op{Op::Span, x, y1, y2}; };
    auto line = [](int x1, int y1, int x2, int y2) { return Op{Op::Line, x1, y1, x2, y2}; };
    auto colour = [](QRgb c) { return Op{Op::Colour, static_cast<int>(c)}; };
    struct Case {
        const char* what;
        std::vector<Op> ops;
    };
    const Case cases[] = {
        {"touching runs", {span(10, 5, 8), span(10, 9, 12)}},
        {"overlapping runs", {span(10, 5, 12), span(10, 8, 20)}},
        {"a run inside another", {span(10, 5, 20), span(10, 8, 9)}},
        {"a run above the one held", {span(10, 10, 15), span(10, 4, 9)}},
        {"a one-pixel gap stays empty", {span(10, 5, 8), span(10, 10, 12)}},
        {"a gap above stays empty", {span(10, 10, 12), span(10, 5, 8)}},
        {"ends given bottom first", {span(10, 12, 5), span(10, 20, 13)}},
        {"single pixels stacked both ways", {span(10, 5, 5), span(10, 6, 6), span(10, 4, 4), span(10, 8, 8)}},
        {"the next column is a run of its own", {span(10, 5, 8), span(11, 9, 12), span(10, 9, 12), span(9, 1, 3)}},
        {"vertical lines join like runs", {line(10, 5, 10, 8), line(10, 12, 10, 9), line(10, 3, 10, 3)}},
        {"a sloped line between runs of one column",
         {span(10, 5, 8), line(3, 3, 30, 9), span(10, 9, 12), line(10, 20, 25, 28), span(10, 13, 14)}},
        {"the full height of the edge columns", {span(0, 0, 29), span(39, 29, 0), span(0, 10, 12)}},
        {"a colour change between runs of one column",
         {span(10, 5, 20), colour(kGreen), span(10, 15, 25), colour(kYellow), span(10, 24, 24)}},
        {"a colour change before a run is joined",
         {span(10, 5, 8), colour(kGreen), span(10, 9, 12), span(10, 4, 4)}},
    };
    Pair pair(40, 30);
    ASSERT_TRUE(pair.attached);
    for (const Case& c : cases) {
        pair.clear();
        pair.colour(kYellow);
        for (const Op& op : c.ops) {
            if (op.kind == Op::Span)
                pair.span(op.a, op.b, op.c);
            else if (op.kind == Op::Line)
                pair.line(op.a, op.b, op.c, op.d);
            else
                pair.colour(static_cast<QRgb>(op.a));
        }
        EXPECT_EQ(pair.difference(), "") << c.what;
    }
}

// The graphs draw a polyline's points inside one pixel column as the first,
// the highest, the lowest and the last of them. Lines inside one column are
// the pixels between their ends, so that chain sets the pixels every line
// between those points sets; the lines into and out of the column are the
// same lines. Polylines of random points, most columns holding many, drawn
// in full by the painter and as that chain by the rasteriser.
TEST(LineRasteriser, AColumnsFirstExtremesAndLastSetThePixelsOfAllItsLines)
{
    std::mt19937 rng(11);
    constexpr int kWidth = 300, kHeight = 200;
    for (int round = 0; round < 40; ++round) {
        Pair pair(kWidth, kHeight);
        ASSERT_TRUE(pair.attached);
        struct Point {
            int x, y;
        };
        std::vector<Point> points;
        int x = static_cast<int>(rng() % 5);
        while (x < kWidth) {
            // Now and then an outlier far from the values around it.
            const int y = rng() % 25 == 0 ? static_cast<int>(rng() % kHeight)
                                          : 80 + static_cast<int>(rng() % 40) + (x * 3 % 50);
            points.push_back({x, std::min(y, kHeight - 1)});
            // Dense rounds: a dozen points a column; sparse ones skip columns.
            const unsigned r = rng() % 100;
            x += round % 2 == 0 ? (r < 92 ? 0 : 1) : static_cast<int>(r % 4);
        }
        for (std::size_t i = 1; i < points.size(); ++i)
            pair.plainLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
        int penX = points[0].x, penY = points[0].y;
        pair.raster.line(penX, penY, penX, penY);
        auto to = [&](int x2, int y2) {
            pair.raster.line(penX, penY, x2, y2);
            penX = x2;
            penY = y2;
        };
        for (std::size_t i = 0; i < points.size();) {
            std::size_t j = i;
            int top = points[i].y, bottom = points[i].y;
            for (; j < points.size() && points[j].x == points[i].x; ++j) {
                top = std::min(top, points[j].y);
                bottom = std::max(bottom, points[j].y);
            }
            to(points[i].x, points[i].y);
            if (j - i > 1) {
                to(points[i].x, top);
                to(points[i].x, bottom);
                to(points[j - 1].x, points[j - 1].y);
            }
            i = j;
        }
        EXPECT_EQ(pair.difference(), "") << "round " << round << ", " << points.size() << " points";
    }
}

// Why a column of a single point reached by a sloped line still gets a line
// of its own when the stretch holds more points: a steep line one column over
// does not set the pixel it ends on.
TEST(LineRasteriser, ASteepLineOneColumnOverMissesItsEndPixel)
{
    // 288 rows down: the steps of 1/288 column, cut to 16.16, fall short of
    // the whole column by more than the half step the line starts with.
    Pair pair(40, 300);
    ASSERT_TRUE(pair.attached);
    pair.line(10, 0, 11, 288);
    EXPECT_EQ(pair.difference(), "");
    EXPECT_EQ(pair.plain().pixel(11, 288), kBack);
    EXPECT_EQ(pair.plain().pixel(10, 288), kYellow);
    pair.line(11, 288, 11, 288);
    EXPECT_EQ(pair.difference(), "");
    EXPECT_EQ(pair.plain().pixel(11, 288), kYellow);
}

// What is held back shows after flush() or detach(), and never after discard().
TEST(LineRasteriser, WhatIsHeldBackIsSetOnFlushAndDetachOnly)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(kBack);
    LineRasteriser raster;
    ASSERT_TRUE(raster.attach(reinterpret_cast<std::uint32_t*>(image.bits()), 8, 8, image.bytesPerLine()));
    raster.setColour(kYellow);
    raster.span(3, 1, 6);
    raster.discard();
    raster.flush();
    EXPECT_EQ(image.pixel(3, 3), kBack);

    raster.span(4, 1, 6);
    raster.detach();
    EXPECT_FALSE(raster.attached());
    EXPECT_EQ(image.pixel(4, 1), kYellow);
    EXPECT_EQ(image.pixel(4, 6), kYellow);
    EXPECT_EQ(image.pixel(4, 7), kBack);

    // Attaching anew starts with nothing held back.
    raster.span(5, 0, 7);
    ASSERT_TRUE(raster.attach(reinterpret_cast<std::uint32_t*>(image.bits()), 8, 8, image.bytesPerLine()));
    raster.flush();
    EXPECT_EQ(image.pixel(5, 3), kBack);
}

// Scanlines further apart than the width: the rasteriser draws inside its
// window of a larger image and leaves every pixel around it alone.
TEST(LineRasteriser, KeepsToItsScanlinesInsideALargerImage)
{
    Pair pair(64, 48, QRect(9, 5, 40, 30));
    ASSERT_TRUE(pair.attached);
    for (const LineCase& c : kLines)
        pair.line(c.x1, c.y1, c.x2, c.y2);
    pair.span(0, 0, 29);
    pair.span(39, 29, 0);
    EXPECT_EQ(pair.difference(), "");
}

// The stepping keeps a pixel coordinate in the integer part of 16.16 fixed
// point: the widest and the tallest scanlines it takes draw right up to their
// far edge, and one pixel more is refused.
TEST(LineRasteriser, DrawsUpToTheLargestSideItTakesAndRefusesLarger)
{
    constexpr int kSide = LineRasteriser::kMaxSide - 1;
    {
        Pair wide(kSide, 6);
        ASSERT_TRUE(wide.attached);
        wide.line(kSide - 2, 0, kSide - 1, 5); // steep: x is the stepped coordinate
        wide.line(kSide - 1, 5, kSide - 3, 1);
        wide.line(0, 0, kSide - 1, 5);
        EXPECT_EQ(wide.difference(), "");
    }
    {
        Pair tall(6, kSide);
        ASSERT_TRUE(tall.attached);
        tall.line(0, kSide - 2, 5, kSide - 1); // shallow: y is the stepped coordinate
        tall.line(5, kSide - 3, 1, kSide - 1);
        tall.line(0, 0, 5, kSide - 1);
        EXPECT_EQ(tall.difference(), "");
    }
    std::uint32_t pixel = 0;
    LineRasteriser raster;
    EXPECT_FALSE(raster.attach(&pixel, LineRasteriser::kMaxSide, 1, 4 * LineRasteriser::kMaxSide));
    EXPECT_FALSE(raster.attach(&pixel, 1, LineRasteriser::kMaxSide, 4));
    EXPECT_FALSE(raster.attach(&pixel, 0, 1, 4));
    EXPECT_FALSE(raster.attached());
}

// Many random lines and runs in changing colours, of every length and slope,
// with a fixed seed: long lines let the cut-off fractions of the steps add up,
// short ones and runs in few columns exercise the joining.
TEST(LineRasteriser, RandomLinesMatchTheRasterEngine)
{
    std::mt19937 rng(20240611);
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (const QSize size : {QSize(257, 131), QSize(1999, 1201)}) {
        const int w = size.width(), h = size.height();
        Pair pair(w, h);
        ASSERT_TRUE(pair.attached);
        auto near = [&](int v, int reach, int limit) {
            return std::clamp(v + below(2 * reach + 1) - reach, 0, limit - 1);
        };
        for (int batch = 0; batch < 40; ++batch) {
            for (int i = 0; i < 100; ++i) {
                if (below(16) == 0)
                    pair.colour(0xFF000000u | (rng() & 0xFFFFFFu));
                const int x1 = below(w), y1 = below(h);
                switch (below(5)) {
                case 0: // anywhere
                    pair.line(x1, y1, below(w), below(h));
                    break;
                case 1: // short, any slope
                    pair.line(x1, y1, near(x1, 4, w), near(y1, 4, h));
                    break;
                case 2: // nearly vertical
                    pair.line(x1, y1, near(x1, 2, w), below(h));
                    break;
                case 3: // nearly horizontal
                    pair.line(x1, y1, below(w), near(y1, 2, h));
                    break;
                default: // runs in a few columns
                    pair.span(x1 % 7, y1, near(y1, 6, h));
                    break;
                }
            }
            const std::string diff = pair.difference();
            ASSERT_EQ(diff, "") << size.width() << " x " << size.height() << ", batch " << batch;
        }
    }
}

} // namespace
} // namespace sanvelo
