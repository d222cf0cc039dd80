// The window's canvas draws lines straight into its image's pixels and joins
// runs inside one pixel column before drawing them. What it shows must not
// change by that: every test here draws the same operations on the canvas
// widget and on a plain canvas that hands each one to QPainter as it comes
// (one drawLine per Line, one drawPoint per PSet), and requires identical
// images, pixel for pixel, with no tolerance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "common/calendar.h"
#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "platform/canvas_widget.h"
#include "platform/screen.h"
#include "readings/diary_snapshot.h"
#include "support/image_difference.h"
#include "support/fixed_clock.h"
#include "support/fixed_screen.h"
#include "support/recording_canvas.h"
#include "support/reference_canvas.h"

namespace sanvelo {
namespace {

using test::FixedScreen;

constexpr float kTpp = 15.0f; // twips per pixel

// A canvas widget and a plain canvas of the same size, side by side. Twips
// per pixel other than 15 stand for other screens: 10 for one and a half
// pixels to the 96 dpi pixel, 7.5 for two.
struct CanvasPair {
    // The widget comes first, so the plain canvas takes its button face.
    CanvasPair(int width, int height, double twipsPerPixel = kTpp)
        : screen(1920 * twipsPerPixel, 1080 * twipsPerPixel, twipsPerPixel),
          plain(width, height, twipsPerPixel, fast.ButtonFaceColor())
    {
        fast.setFixedSize(width, height);
    }
    // Both canvases get the same operation.
    void Do(const std::function<void(Canvas&)>& op)
    {
        op(fast);
        op(plain);
    }
    std::string Difference() { return test::ImageDifference(fast.image(), plain.image()); }

    FixedScreen screen;
    CanvasWidget fast{screen};
    test::ReferenceCanvas plain;
};

// Twips at the centre of pixel p, so rounding gives exactly p.
float At(int p) { return static_cast<float>(p) * kTpp; }

// Every line from one pixel to each pixel around it, one at a time on a cleared
// canvas: all slopes up to 45 pixels each way, both directions, points included.
TEST(CanvasEquality, EveryShortLineSetsThePixelsOfTheRasterEngine)
{
    constexpr int kSide = 91, kCentre = 45;
    CanvasPair c(kSide, kSide);
    c.Do([](Canvas& k) { k.SetForeColor(LabelColor); });
    for (int x = 0; x < kSide; ++x) {
        for (int y = 0; y < kSide; ++y) {
            const bool outward = (x + y) % 2 == 0; // half drawn from the centre, half towards it
            c.Do([&](Canvas& k) {
                k.Cls();
                if (outward)
                    k.Line(At(kCentre), At(kCentre), At(x), At(y));
                else
                    k.Line(At(x), At(y), At(kCentre), At(kCentre));
            });
            const std::string diff = c.Difference();
            ASSERT_TRUE(diff.empty()) << "line between the centre and (" << x << ", " << y << "): " << diff;
        }
    }
}

// Long lines of every kind across a full-HD graph, each in its own colour so
// a pixel set by the wrong line shows: shallow and steep, rising and falling,
// lengths up to the whole width and height, where the 16.16 steps add up.
TEST(CanvasEquality, LongLinesAcrossTheImageMatch)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 6; ++round) {
        CanvasPair c(1920, 540);
        c.Do([](Canvas& k) { k.Cls(); });
        for (int i = 0; i < 120; ++i) {
            const int x1 = static_cast<int>(rng() % 1920), y1 = static_cast<int>(rng() % 540);
            int x2 = static_cast<int>(rng() % 1920), y2 = static_cast<int>(rng() % 540);
            if (i % 4 == 1)
                x2 = std::clamp(x1 + static_cast<int>(rng() % 7) - 3, 0, 1919); // steep
            if (i % 4 == 2)
                y2 = std::clamp(y1 + static_cast<int>(rng() % 7) - 3, 0, 539); // shallow
            const Colour colour = 0x00101010u + static_cast<Colour>(i) * 0x00020305u;
            c.Do([&](Canvas& k) {
                k.SetForeColor(colour);
                k.Line(At(x1), At(y1), At(x2), At(y2));
            });
        }
        const std::string diff = c.Difference();
        ASSERT_TRUE(diff.empty()) << "round " << round << ": " << diff;
    }
}

// The cases beside the common one, each drawn over the one before, in the
// order a graph could ask for them.
TEST(CanvasEquality, EveryKindOfOperationMatches)
{
    struct Case {
        const char* what;
        std::function<void(Canvas&)> draw;
    };
    const Case cases[] = {
        {"horizontal and vertical lines, both ways",
         [](Canvas& k) {
             k.Line(At(5), At(10), At(150), At(10));
             k.Line(At(150), At(12), At(5), At(12));
             k.Line(At(20), At(5), At(20), At(90));
             k.Line(At(22), At(90), At(22), At(5));
         }},
        {"a line that ends where it begins, and PSet points",
         [](Canvas& k) {
             k.Line(At(40), At(40), At(40), At(40));
             k.PSet(At(41), At(42));
             k.PSet(At(0), At(0));
             k.PSet(At(199), At(99));
         }},
        {"twips between pixels round to the nearest one",
         [](Canvas& k) {
             k.Line(157.0f, 749.9f, 1499.9f, 752.6f);
             k.Line(7.4f, 7.6f, 1492.5f, 1312.4f);
             k.PSet(1507.4f, 1492.6f);
         }},
        {"a polyline of many short steps inside few columns",
         [](Canvas& k) {
             k.SetCurrentX(At(60));
             k.SetCurrentY(At(50));
             for (int i = 0; i < 60; ++i)
                 k.LineTo(At(60) + static_cast<float>(i) * 4.0f, At(20 + (i * 37) % 60));
         }},
        {"a polyline longer than the canvas collects before it draws",
         [](Canvas& k) {
             k.SetCurrentX(At(10));
             k.SetCurrentY(At(50));
             for (int i = 0; i < 70000; ++i)
                 k.LineTo(At(10) + static_cast<float>(i % 2800) * 0.97f, At(45 + (i * 7) % 11));
         }},
        {"points and lines on half pixels and one float beside them",
         [](Canvas& k) {
             // 15 twips a pixel: 15p - 7.5 lies exactly between pixels p - 1 and p.
             for (int p = 1; p < 95; ++p) {
                 const float edge = 15.0f * static_cast<float>(p) - 7.5f;
                 const float below = std::nextafter(edge, -1e9f), above = std::nextafter(edge, 1e9f);
                 k.PSet(below, At(2 + p % 10));
                 k.PSet(edge, At(14 + p % 10));
                 k.PSet(above, At(26 + p % 10));
                 k.Line(At(100 + p), below, At(100 + p), edge);
                 k.Line(At(100 + p), above, At(101 + p), 15.0f * static_cast<float>(p % 40) + 7.5f);
             }
         }},
        {"dotted lines of every direction",
         [](Canvas& k) {
             k.SetDrawStyle(DrawStyle::Dotted);
             k.Line(At(3), At(95), At(190), At(95));
             k.Line(At(190), At(80), At(3), At(60));
             k.Line(At(100), At(2), At(130), At(97));
             k.PSet(At(101), At(50));
             k.SetDrawStyle(DrawStyle::Solid);
         }},
        {"lines partly outside the image, on every side",
         [](Canvas& k) {
             k.Line(At(-20), At(30), At(50), At(35));
             k.Line(At(180), At(70), At(260), At(20));
             k.Line(At(70), At(-40), At(75), At(40));
             k.Line(At(120), At(60), At(110), At(160));
             k.Line(At(-5), At(-5), At(205), At(105));
             k.PSet(At(-1), At(50));
             k.PSet(At(200), At(50));
         }},
        {"a line beside the image, wholly outside",
         [](Canvas& k) {
             k.Line(At(-30), At(-10), At(230), At(-3));
             k.Line(At(210), At(0), At(215), At(99));
         }},
        {"lines reaching outside, then another colour and style before anything is shown",
         [](Canvas& k) {
             k.SetForeColor(LabelColor);
             k.Line(At(150), At(50), At(250), At(60));
             k.PSet(At(205), At(40));
             k.SetForeColor(PulseColor);
             k.Line(At(150), At(52), At(160), At(80));
             k.Line(At(170), At(90), At(175), At(130));
             k.SetDrawStyle(DrawStyle::Dotted);
             k.Line(At(140), At(95), At(190), At(95));
             k.SetDrawStyle(DrawStyle::Solid);
             k.SetForeColor(LabelColor);
         }},
        {"a colour change between two runs in one column",
         [](Canvas& k) {
             k.SetForeColor(PulseColor);
             k.Line(At(30), At(20), At(30), At(80));
             k.SetForeColor(LabelColor);
             k.Line(At(30), At(50), At(30), At(60));
             k.SetForeColor(PulseColor);
             k.PSet(At(30), At(55));
         }},
        {"text printed over a run of the same colour",
         [](Canvas& k) {
             k.SetForeColor(LabelColor);
             k.SetFontSize(8);
             k.Line(At(90), At(60), At(90), At(80));
             k.SetCurrentX(At(84));
             k.SetCurrentY(At(62));
             k.Print(" 12 ");
             k.Line(At(92), At(60), At(92), At(80));
         }},
        {"a wider pen",
         [](Canvas& k) {
             k.SetDrawWidth(3);
             k.Line(At(10), At(70), At(60), At(90));
             k.PSet(At(70), At(70));
             k.SetDrawWidth(1);
         }},
    };

    CanvasPair c(200, 100);
    c.Do([](Canvas& k) {
        k.Cls();
        k.SetForeColor(LabelColor);
    });
    for (const Case& each : cases) {
        c.Do(each.draw);
        const std::string diff = c.Difference();
        EXPECT_TRUE(diff.empty()) << each.what << ": " << diff;
    }
    // Clearing leaves nothing of what was drawn, nor of what was still pending.
    c.Do([](Canvas& k) {
        k.Line(At(50), At(10), At(50), At(20));
        k.Cls();
    });
    EXPECT_TRUE(c.Difference().empty());
}

// An image handed out is a value: drawing on afterwards never changes it.
TEST(CanvasEquality, AnImageHandedOutStaysAsItWas)
{
    FixedScreen screen;
    CanvasWidget canvas(screen);
    canvas.setFixedSize(60, 40);
    canvas.Cls();
    canvas.SetForeColor(LabelColor);
    canvas.Line(At(5), At(5), At(5), At(30));
    const QImage kept = canvas.image();
    const QImage copy = kept.copy();
    canvas.Line(At(10), At(5), At(10), At(30));
    canvas.Line(At(12), At(5), At(40), At(30));
    canvas.Cls();
    EXPECT_EQ(kept, copy);
}

// ---- Whole graphs ------------------------------------------------------------

struct DiaryShape {
    const char* what;
    int days;          // days the diary spans
    int perDay;        // readings a day, at most
    int daysAfterToday; // the last day lies this far after today (negative: before)
    bool outOfOrder;   // a few lines swapped
    bool zeros;        // some values left empty (0), pulling lines below the image
    bool outliers = false;       // now and then a value far outside the usual ones
    bool reversedStretch = false; // a stretch of days written newest first
};

void PrintTo(const DiaryShape& shape, std::ostream* out) { *out << shape.what; }

std::string TwoDigits(int v)
{
    return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

std::string Field(int v)
{
    std::string s = std::to_string(v);
    return std::string(s.size() < 4 ? 4 - s.size() : 0, ' ') + s;
}

// A diary of random readings in the written form.
std::string RandomDiary(const DiaryShape& shape, const DateTime& today, std::mt19937& rng)
{
    std::vector<std::string> lines;
    const DateTime last = AddDays(today, shape.daysAfterToday);
    for (int d = shape.days - 1; d >= 0; --d) {
        const DateTime day = AddDays(last, -d);
        const int count = static_cast<int>(rng() % static_cast<unsigned>(shape.perDay)) + (d == 0 ? 1 : 0);
        std::vector<int> minutes;
        for (int i = 0; i < count; ++i)
            minutes.push_back(static_cast<int>(rng() % 1440));
        std::sort(minutes.begin(), minutes.end());
        for (int m : minutes) {
            int high = 100 + static_cast<int>(rng() % 90);
            int low = 50 + static_cast<int>(rng() % 50);
            int pulse = 45 + static_cast<int>(rng() % 60);
            if (shape.outliers && rng() % 300 == 0) {
                high = rng() % 2 ? 290 + static_cast<int>(rng() % 400) : 35;
                low = rng() % 2 ? 20 : 160;
                pulse = rng() % 2 ? 5 : 240;
            }
            if (shape.zeros && rng() % 9 == 0)
                (rng() % 2 ? low : pulse) = 0;
            if (shape.zeros && rng() % 40 == 0)
                high = 0;
            lines.push_back(FormatDateTime(day, DatePattern::YyMmDd) + " " + TwoDigits(m / 60) + ":" +
                            TwoDigits(m % 60) + "\t" + Field(high) + "\t" + Field(low) + "\t" + Field(pulse) + "\t");
        }
    }
    if (shape.reversedStretch && lines.size() > 10) {
        const std::size_t from = rng() % (lines.size() / 2);
        std::reverse(lines.begin() + static_cast<std::ptrdiff_t>(from),
                     lines.begin() + static_cast<std::ptrdiff_t>(from + lines.size() / 3));
    }
    if (shape.outOfOrder && lines.size() > 4)
        for (int i = 0; i < 3; ++i)
            std::swap(lines[rng() % lines.size()], lines[rng() % lines.size()]);
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

class GraphEquality : public ::testing::TestWithParam<DiaryShape> {
protected:
    FixedScreen screen;
    test::FixedClock clock{*DateTime::fromParts(2026, 5, 20, 10, 15)};
};

// The long-term graph in every mode (none selected too) and the short-term
// graph with and without the pulse line, for a few random diaries of each
// shape, at a full-HD size and at a small odd one.
TEST_P(GraphEquality, BothGraphsMatchInEveryMode)
{
    const DiaryShape& shape = GetParam();
    std::mt19937 rng(static_cast<unsigned>(shape.days * 31 + shape.perDay));
    struct Size {
        int longWidth, longHeight, shortWidth, shortHeight;
    };
    for (const Size& size : {Size{1920, 540, 1560, 540}, Size{523, 181, 397, 181}}) {
        for (int diary = 0; diary < 2; ++diary) {
            const DiarySnapshot snapshot = ParseDiarySnapshot(RandomDiary(shape, clock.Today(), rng));
            CanvasPair longPair(size.longWidth, size.longHeight);
            CanvasPair shortPair(size.shortWidth, size.shortHeight);
            modLongGraph longGraph(clock, screen);
            modShortGraph shortGraph(clock, screen);
            const std::optional<int> modes[] = {0, 1, 2, std::nullopt};
            for (const auto& mode : modes) {
                // Now and then a stored start day some days into the diary.
                const std::string startDay =
                    rng() % 3 == 0 ? FormatDateTime(AddDays(clock.Today(), -static_cast<int>(rng() % (shape.days + 1)) +
                                                                               shape.daysAfterToday),
                                                    DatePattern::YyMmDd)
                                   : std::string();
                const modLongGraph::Host host{mode, startDay, {}};
                longPair.Do([&](Canvas& k) { longGraph.RedrawLong(k, snapshot, host); });
                const std::string longDiff = longPair.Difference();
                EXPECT_TRUE(longDiff.empty()) << shape.what << ", " << size.longWidth << " px, diary " << diary
                                              << ", mode " << mode.value_or(-1) << ", start '" << startDay
                                              << "': " << longDiff;
                for (bool pulse : {true, false}) {
                    shortPair.Do([&](Canvas& k) { shortGraph.RedrawShort(k, snapshot, pulse); });
                    const std::string shortDiff = shortPair.Difference();
                    EXPECT_TRUE(shortDiff.empty()) << shape.what << ", " << size.shortWidth << " px, diary " << diary
                                                   << ", pulse " << pulse << ": " << shortDiff;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Diaries, GraphEquality,
    ::testing::Values(
        // Many readings share each pixel column: the case the runs are joined for.
        DiaryShape{"years of four a day", 1500, 5, 0, false, false},
        // Under 150 days back: the early-morning line is dotted; day ticks below 31 days.
        DiaryShape{"a recent month", 25, 8, 0, false, false},
        DiaryShape{"a recent season with empty values", 120, 6, 0, false, true},
        // Readings after today run past the short-term graph's right end.
        DiaryShape{"a diary running past today", 40, 6, 3, true, true},
        DiaryShape{"a diary out of order with empty values", 400, 4, -2, true, true},
        DiaryShape{"dozens a day", 60, 40, 0, false, false}),
    [](const ::testing::TestParamInfo<DiaryShape>& info) { return std::to_string(info.index); });

// ---- Drawing bounded by the pixels ------------------------------------------

// The window's canvas is drawn a column's first, last, least and greatest
// reading where the plain canvas is drawn every segment: diaries dense and
// sparse, in time order and out of it, with outliers and empty values, on
// canvases from a few pixels to 4K, at 15, 10 and 7.5 twips a pixel (the 96
// dpi pixel at device pixel ratios 1, 1.5 and 2).
struct ReducedCase {
    DiaryShape shape;
    int longWidth, longHeight, shortWidth, shortHeight;
    double twipsPerPixel;
};

void PrintTo(const ReducedCase& c, std::ostream* out)
{
    *out << c.shape.what << ", " << c.longWidth << "x" << c.longHeight << " at " << c.twipsPerPixel << " twips/px";
}

class ReducedEquality : public ::testing::TestWithParam<ReducedCase> {
protected:
    test::FixedClock clock{*DateTime::fromParts(2026, 5, 20, 10, 15)};
};

TEST_P(ReducedEquality, EveryModeMatchesTheFullDrawing)
{
    const ReducedCase& c = GetParam();
    std::mt19937 rng(static_cast<unsigned>(c.shape.days * 7 + c.longWidth));
    const DiarySnapshot snapshot = ParseDiarySnapshot(RandomDiary(c.shape, clock.Today(), rng));
    ASSERT_TRUE(snapshot.LongIndex.Describes(snapshot.LongReadings));
    CanvasPair longPair(c.longWidth, c.longHeight, c.twipsPerPixel);
    CanvasPair shortPair(c.shortWidth, c.shortHeight, c.twipsPerPixel);
    modLongGraph longGraph(clock, longPair.screen);
    modShortGraph shortGraph(clock, shortPair.screen);
    for (int mode : {0, 1, 2}) {
        for (bool storedStart : {false, true}) {
            // A stored start day some way into the diary: the readings before
            // it are passed over, and the first one shown begins the line.
            const std::string startDay =
                storedStart ? FormatDateTime(AddDays(clock.Today(), c.shape.daysAfterToday - c.shape.days / 3),
                                             DatePattern::YyMmDd)
                            : std::string();
            const modLongGraph::Host host{mode, startDay, {}};
            longPair.Do([&](Canvas& k) { longGraph.RedrawLong(k, snapshot, host); });
            const std::string diff = longPair.Difference();
            EXPECT_TRUE(diff.empty()) << "mode " << mode << ", start '" << startDay << "': " << diff;
        }
    }
    for (bool pulse : {true, false}) {
        shortPair.Do([&](Canvas& k) { shortGraph.RedrawShort(k, snapshot, pulse); });
        const std::string diff = shortPair.Difference();
        EXPECT_TRUE(diff.empty()) << "short-term graph, pulse " << pulse << ": " << diff;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Diaries, ReducedEquality,
    ::testing::Values(
        // Ten years of a dozen a day: dozens of readings in every column.
        ReducedCase{{"ten years, a dozen a day", 3650, 24, 0, false, false}, 1920, 540, 1560, 540, 15.0},
        ReducedCase{{"ten years on 4K at twice the pixels", 3650, 24, 0, false, false}, 3840, 1080, 3120, 1080, 7.5},
        // Hundreds a day: the short-term graph's columns fill too.
        ReducedCase{{"half a year, hundreds a day", 180, 540, 0, false, false}, 2560, 720, 2080, 720, 10.0},
        ReducedCase{{"years out of order, outliers and empty values", 1000, 40, -1, true, true, true, true}, 1366,
                    400, 1100, 400, 10.0},
        ReducedCase{{"a stretch newest first", 900, 30, 0, false, false, false, true}, 1920, 540, 1560, 540, 7.5},
        ReducedCase{{"running past today with outliers", 300, 60, 2, true, true, true}, 1024, 300, 800, 300, 15.0},
        // Sparse: a column holds one reading or none.
        ReducedCase{{"a few readings", 60, 2, 0, false, false}, 800, 300, 640, 300, 15.0},
        ReducedCase{{"a few readings with empty values", 40, 2, 0, true, true}, 1920, 540, 1560, 540, 10.0},
        // Canvases of a few pixels, where the plot lies partly off the image.
        ReducedCase{{"years on a few pixels", 2000, 10, 0, false, true}, 9, 60, 7, 50, 15.0},
        ReducedCase{{"years on a strip", 2000, 10, 0, true, true, true}, 40, 12, 30, 9, 7.5},
        ReducedCase{{"a season on a narrow canvas", 120, 40, 0, false, false, true}, 64, 200, 48, 200, 10.0}),
    [](const ::testing::TestParamInfo<ReducedCase>& info) { return std::to_string(info.index); });

// What a canvas of pixel columns is given follows its pixels, not the
// diary's length: ten years of readings drawn ten times as densely cost the
// recorder about the same operations, a few per column and day, while a
// canvas without columns is still given every segment.
TEST(PixelBound, TheOperationsFollowThePixelsNotTheReadings)
{
    test::FixedClock clock{*DateTime::fromParts(2026, 5, 20, 10, 15)};
    FixedScreen screen;
    constexpr int kWidth = 1920, kHeight = 540;
    constexpr int kDays = 3650;
    auto seriesOps = [&](int perDay, int mode, bool columns, std::size_t* readings) {
        std::mt19937 rng(static_cast<unsigned>(perDay));
        const DiarySnapshot snapshot =
            ParseDiarySnapshot(RandomDiary(DiaryShape{"", kDays, perDay, 0, false, false}, clock.Today(), rng));
        *readings = snapshot.LongReadings.size();
        test::RecordingCanvas canvas(kWidth * kTpp, kHeight * kTpp);
        if (columns)
            canvas.ReportColumns(kTpp);
        modLongGraph graph(clock, screen);
        graph.RedrawLong(canvas, snapshot, modLongGraph::Host{mode, "", {}});
        std::size_t ops = 0;
        bool afterFrame = false;
        // The series are the yellow solid points and lines after the frame's
        // last label.
        for (const test::CanvasOp& op : canvas.ops) {
            if (op.kind == test::CanvasOp::Print)
                afterFrame = true;
            else if (afterFrame && op.colour == LabelColor && op.kind != test::CanvasOp::Cls)
                ++ops;
        }
        return ops;
    };
    for (int mode : {modLongGraph::AllData, modLongGraph::Composite, modLongGraph::Morning}) {
        SCOPED_TRACE(mode);
        std::size_t sparseReadings = 0, denseReadings = 0;
        const std::size_t sparse = seriesOps(6, mode, true, &sparseReadings);
        const std::size_t dense = seriesOps(60, mode, true, &denseReadings);
        ASSERT_GT(denseReadings, 8 * sparseReadings);
        // Two series, each at most a new line, first, least, greatest and
        // last per column and day.
        EXPECT_LE(dense, 2u * 5u * (kWidth + kDays));
        // The lines broken at every day and the early-morning line have a
        // few points a day, whatever the readings (and a day of many readings
        // has its morning one more often); the one line of all data has a few
        // a column.
        if (mode == modLongGraph::AllData) {
            EXPECT_LE(dense, sparse + sparse / 2) << sparse << " operations for " << sparseReadings << " readings, "
                                                  << dense << " for " << denseReadings;
        }
        if (mode != modLongGraph::Morning) {
            std::size_t readings = 0;
            EXPECT_GE(seriesOps(60, mode, false, &readings), readings) << "every segment without columns";
        }
    }
}

} // namespace
} // namespace sanvelo
