// The redraws: each graph alone, the resize redraw of both, and the plain
// one-drawLine-per-segment baseline, all on canvases of a full-HD window.

#include <QFile>
#include <QImage>
#include <benchmark/benchmark.h>
#include <string>

#include "bench_support.h"
#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "graphs/status_readouts.h"
#include "platform/canvas_widget.h"
#include "readings/diary_snapshot.h"
#include "support/reference_canvas.h"

namespace sanvelo::bench {

namespace {

constexpr const char* kModeNames[] = {"all", "composite", "morning"};

// The window's readouts after the long-term series: the seven-day mean and the
// last reading's text, from the long-term snapshot.
modLongGraph::Host hostFor(int mode, const DiaryLoader& loader, const Clock& clock)
{
    modLongGraph::Host host;
    host.mode = mode;
    host.readouts = [&loader, &clock] {
        const DiarySnapshot& diary = loader.Snapshot();
        auto mean = MeanText(diary.LongReadings, static_cast<int>(diary.LongReadings.size()), clock.Today(),
                             diary.LongInTimeOrder);
        benchmark::DoNotOptimize(mean);
        if (!diary.LongReadings.empty()) {
            auto last = LastReadingText(diary.LongReadings.back());
            benchmark::DoNotOptimize(last);
        }
    };
    return host;
}

// The window's redraws: each graph's list reloaded (an unchanged diary through
// the memo), then drawn; the short-term graph on the range of the last
// long-term load.
void reloadAndDrawLong(DiaryLoader& loader, modLongGraph& graph, Canvas& canvas, const modLongGraph::Host& host)
{
    loader.LoadLong();
    graph.RedrawLong(canvas, loader.Snapshot(), host);
}

void reloadAndDrawShort(DiaryLoader& loader, modShortGraph& graph, Canvas& canvas)
{
    loader.LoadShort();
    graph.RedrawShort(canvas, loader.Snapshot(), true);
}

// The widget at a fixed size, never shown: it draws into an image of that size.
bool fitted(benchmark::State& state, CanvasWidget& canvas, int width, int height)
{
    canvas.setFixedSize(width, height);
    if (canvas.image().size() != QSize(width, height)) {
        state.SkipWithError("the canvas does not draw at its fixed size");
        return false;
    }
    return true;
}

// Every benchmark draws once before the timing starts: a window has been drawn
// before it is resized, so its canvases' images exist and the loader holds the
// diary. (Without it the first of a few timed calls would carry the images'
// first allocation and both first parses.)
//
// Every timed redraw ends as the window's paint does: the image is taken as it
// stands, so nothing the canvas still holds back escapes the timing.
void shown(const QImage& image) { benchmark::DoNotOptimize(image.constBits()); }

// A check that a redraw drew something besides the background.
bool drewData(const QImage& image)
{
    const QRgb yellow = qRgb(255, 255, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == yellow)
                return true;
    }
    return false;
}

void redrawLong(benchmark::State& state, int mode)
{
    const int n = static_cast<int>(state.range(0));
    const Diary& diary = DiaryOf(n);
    Screen96 screen;
    test::FixedClock clock(Today());
    CanvasWidget canvas(screen);
    if (!fitted(state, canvas, kLongWidth, kLongHeight))
        return;
    DiaryLoader loader(diary.path);
    modLongGraph graph(clock, screen);
    const auto host = hostFor(mode, loader, clock);
    reloadAndDrawLong(loader, graph, canvas, host);
    for (auto _ : state) {
        reloadAndDrawLong(loader, graph, canvas, host);
        shown(canvas.image());
    }
    if (!drewData(canvas.image()))
        state.SkipWithError("nothing was drawn");
}

void redrawShort(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Diary& diary = DiaryOf(n);
    Screen96 screen;
    test::FixedClock clock(Today());
    CanvasWidget canvas(screen);
    if (!fitted(state, canvas, kShortWidth, kShortHeight))
        return;
    DiaryLoader loader(diary.path);
    loader.LoadLong(); // the axis range the short-term graph draws with
    modShortGraph graph(clock, screen);
    reloadAndDrawShort(loader, graph, canvas);
    for (auto _ : state) {
        reloadAndDrawShort(loader, graph, canvas);
        shown(canvas.image());
    }
    if (!drewData(canvas.image()))
        state.SkipWithError("nothing was drawn in the last days");
}

// The drawing alone: the diary loaded once (as the window's last load left
// it), then only the graph drawn from that snapshot, without the readouts.
void drawLong(benchmark::State& state, int mode)
{
    const Diary& diary = DiaryOf(static_cast<int>(state.range(0)));
    Screen96 screen;
    test::FixedClock clock(Today());
    CanvasWidget canvas(screen);
    if (!fitted(state, canvas, kLongWidth, kLongHeight))
        return;
    DiaryLoader loader(diary.path);
    loader.LoadLong();
    modLongGraph graph(clock, screen);
    modLongGraph::Host host;
    host.mode = mode;
    graph.RedrawLong(canvas, loader.Snapshot(), host);
    for (auto _ : state) {
        graph.RedrawLong(canvas, loader.Snapshot(), host);
        shown(canvas.image());
    }
    if (!drewData(canvas.image()))
        state.SkipWithError("nothing was drawn");
}

void drawShort(benchmark::State& state)
{
    const Diary& diary = DiaryOf(static_cast<int>(state.range(0)));
    Screen96 screen;
    test::FixedClock clock(Today());
    CanvasWidget canvas(screen);
    if (!fitted(state, canvas, kShortWidth, kShortHeight))
        return;
    DiaryLoader loader(diary.path);
    loader.LoadLong();
    loader.LoadShort();
    modShortGraph graph(clock, screen);
    graph.RedrawShort(canvas, loader.Snapshot(), true);
    for (auto _ : state) {
        graph.RedrawShort(canvas, loader.Snapshot(), true);
        shown(canvas.image());
    }
    if (!drewData(canvas.image()))
        state.SkipWithError("nothing was drawn in the last days");
}

// What a resize does: both graphs reloaded and redrawn, the long-term first.
// changing: the resize right after the diary changed (a save, an edit
// outside): before every redraw a copy of the diary is rewritten (untimed), one
// reading more or less, so both lists are parsed anew.
// sizing: the canvases really change their size before every redraw (timed),
// a pixel narrower and back, as while a window's edge is dragged.
void resize(benchmark::State& state, int mode, bool changing, bool sizing)
{
    const int n = static_cast<int>(state.range(0));
    const Diary& diary = DiaryOf(n);
    const QString path = changing ? MemoryFolder() + QString("/Changed-%1.txt").arg(n) : diary.path;
    const std::string lastLine = diary.bytes.substr(diary.bytes.rfind('\n', diary.bytes.size() - 2) + 1);
    const std::string variants[] = {diary.bytes, diary.bytes + lastLine};
    std::size_t next = 0;
    auto rewrite = [&] {
        if (!changing)
            return true;
        next = 1 - next;
        return WriteFile(path, variants[next]);
    };
    Screen96 screen;
    test::FixedClock clock(Today());
    CanvasWidget longCanvas(screen);
    CanvasWidget shortCanvas(screen);
    if (!fitted(state, longCanvas, kLongWidth, kLongHeight) || !fitted(state, shortCanvas, kShortWidth, kShortHeight))
        return;
    DiaryLoader loader(path);
    modLongGraph longGraph(clock, screen);
    modShortGraph shortGraph(clock, screen);
    const auto host = hostFor(mode, loader, clock);
    if (!rewrite()) {
        state.SkipWithError("the diary could not be written");
        return;
    }
    reloadAndDrawLong(loader, longGraph, longCanvas, host);
    reloadAndDrawShort(loader, shortGraph, shortCanvas);
    for (auto _ : state) {
        if (changing) {
            state.PauseTiming();
            const bool written = rewrite();
            state.ResumeTiming();
            if (!written) {
                state.SkipWithError("the diary could not be rewritten");
                break;
            }
        }
        if (sizing) {
            const int narrower = state.iterations() % 2 == 0 ? 1 : 0;
            longCanvas.setFixedSize(kLongWidth - narrower, kLongHeight);
            shortCanvas.setFixedSize(kShortWidth - narrower, kShortHeight);
        }
        reloadAndDrawLong(loader, longGraph, longCanvas, host);
        reloadAndDrawShort(loader, shortGraph, shortCanvas);
        shown(longCanvas.image());
        shown(shortCanvas.image());
    }
    if (changing)
        QFile::remove(path);
    if (!drewData(longCanvas.image()) || !drewData(shortCanvas.image()))
        state.SkipWithError("nothing was drawn");
}

// The yardstick: the same long-term redraw on a canvas that hands every
// operation to QPainter as it comes, one drawLine per segment.
void baseline(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Diary& diary = DiaryOf(n);
    Screen96 screen;
    test::FixedClock clock(Today());
    test::ReferenceCanvas canvas(kLongWidth, kLongHeight, 15.0, 0x00F0F0F0);
    DiaryLoader loader(diary.path);
    modLongGraph graph(clock, screen);
    const auto host = hostFor(modLongGraph::AllData, loader, clock);
    reloadAndDrawLong(loader, graph, canvas, host);
    for (auto _ : state) {
        reloadAndDrawLong(loader, graph, canvas, host);
        shown(canvas.image());
    }
    if (!drewData(canvas.image()))
        state.SkipWithError("nothing was drawn");
}

} // namespace

void RegisterRedrawBenchmarks()
{
    auto sizes = [](benchmark::internal::Benchmark* b) {
        for (int n : kSizes)
            b->Arg(n);
        b->Arg(kDenseSize);
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (int mode = 0; mode < 3; ++mode)
        sizes(benchmark::RegisterBenchmark((std::string("DrawLong/") + kModeNames[mode]).c_str(), drawLong, mode));
    sizes(benchmark::RegisterBenchmark("DrawShort/pulse", drawShort));
    for (int mode = 0; mode < 3; ++mode)
        sizes(benchmark::RegisterBenchmark((std::string("RedrawLong/") + kModeNames[mode]).c_str(), redrawLong, mode));
    sizes(benchmark::RegisterBenchmark("RedrawShort/pulse", redrawShort));
    for (int mode = 0; mode < 3; ++mode)
        sizes(benchmark::RegisterBenchmark((std::string("Resize/") + kModeNames[mode]).c_str(), resize, mode, false,
                                           false));
    sizes(benchmark::RegisterBenchmark("Resize/all-changed", resize, modLongGraph::AllData, true, false));
    sizes(benchmark::RegisterBenchmark("Resize/all-sizing", resize, modLongGraph::AllData, false, true));
    sizes(benchmark::RegisterBenchmark("Baseline/all", baseline));
}

} // namespace sanvelo::bench
