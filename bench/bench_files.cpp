// Reading the diary and saving a reading into it.

#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "bench_support.h"
#include "readings/insert_reading.h"
#include "readings/data_file.h"
#include "readings/diary_snapshot.h"

namespace sanvelo::bench {

namespace {

void loadLong(benchmark::State& state)
{
    const Diary& diary = DiaryOf(static_cast<int>(state.range(0)));
    // The list lives on between loads, as the long-term graph's does.
    std::vector<Reading> list;
    int count = 0;
    std::int16_t top = 0, bottom = 0;
    for (auto _ : state) {
        LoadLongReadings(diary.path, list, count, top, bottom);
        benchmark::DoNotOptimize(list.data());
    }
    if (count != state.range(0))
        state.SkipWithError("the load did not give every reading");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(diary.bytes.size()));
}

void loadShort(benchmark::State& state)
{
    const Diary& diary = DiaryOf(static_cast<int>(state.range(0)));
    std::vector<Reading> list;
    int count = 0;
    for (auto _ : state) {
        LoadShortReadings(diary.path, list, count);
        benchmark::DoNotOptimize(list.data());
    }
    if (count != state.range(0))
        state.SkipWithError("the load did not give every reading");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(diary.bytes.size()));
}

// What a resize's two reloads cost now that the diary has not changed: both
// loads through the memos the window's loader keeps, which read the file and
// compare it with the bytes of the last load.
void reloadUnchanged(benchmark::State& state)
{
    const Diary& diary = DiaryOf(static_cast<int>(state.range(0)));
    DiaryLoader loader(diary.path);
    for (auto _ : state) {
        loader.LoadLong();
        loader.LoadShort();
        benchmark::DoNotOptimize(loader.Snapshot().LongReadings.data());
        benchmark::DoNotOptimize(loader.Snapshot().ShortReadings.data());
    }
    const auto n = static_cast<std::size_t>(state.range(0));
    if (loader.Snapshot().LongReadings.size() != n || loader.Snapshot().ShortReadings.size() != n)
        state.SkipWithError("the load did not give every reading");
    state.SetBytesProcessed(2 * static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(diary.bytes.size()));
}

// The load after the diary changed: every load parses the file anew (the
// memo finds other bytes), as after a save or an edit outside; the file is
// rewritten between the loads (untimed), one reading more or less. long: the
// long-term list, its range and what is worked out for drawing it; both: both
// lists, as the window's redraw after a change loads them.
void loadChanged(benchmark::State& state, bool both)
{
    const int n = static_cast<int>(state.range(0));
    const Diary& diary = DiaryOf(n);
    const QString path = MemoryFolder() + QString("/LoadChanged-%1.txt").arg(n);
    const std::string lastLine = diary.bytes.substr(diary.bytes.rfind('\n', diary.bytes.size() - 2) + 1);
    const std::string variants[] = {diary.bytes, diary.bytes + lastLine};
    std::size_t next = 0;
    DiaryLoader loader(path);
    for (auto _ : state) {
        state.PauseTiming();
        next = 1 - next;
        const bool written = WriteFile(path, variants[next]);
        state.ResumeTiming();
        if (!written || !loader.LoadLong() || (both && !loader.LoadShort())) {
            state.SkipWithError("the diary could not be written or loaded");
            break;
        }
        benchmark::DoNotOptimize(loader.Snapshot().LongReadings.data());
    }
    if (loader.Snapshot().LongReadings.size() < static_cast<std::size_t>(n))
        state.SkipWithError("the load did not give every reading");
    QFile::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(diary.bytes.size()));
}

// One new reading of today evening saved into the diary, the file put back as
// it was between the saves (untimed). InsertReading always syncs the new file
// before renaming it over the diary; in a folder in memory that sync has no
// disk to wait for, so the memory variant is the save without the flush to
// the disk and the disk variant the save with it.
void insert(benchmark::State& state, bool onDisk)
{
    const int n = static_cast<int>(state.range(0));
    const Diary& diary = DiaryOf(n);
    const QString path = (onDisk ? DiskFolder() : MemoryFolder()) + QString("/Insert-%1.txt").arg(n);
    const std::string line = "64/06/15 21:45\t 131\t  83\t  70\t";
    for (auto _ : state) {
        state.PauseTiming();
        const bool restored = WriteFile(path, diary.bytes);
        state.ResumeTiming();
        if (!restored || !InsertReading(path, line)) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    QFile::remove(path);
}

// The yardsticks of the load and the save, in the same run: the whole diary
// read with one read() and its line ends counted, as the least any load does;
// the bytes of a save written into a new file with one write(), as the least
// any save does.
void plainRead(benchmark::State& state)
{
    const Diary& diary = DiaryOf(static_cast<int>(state.range(0)));
    std::string buffer(diary.bytes.size() + 1, '\0');
    std::ptrdiff_t lines = 0;
    for (auto _ : state) {
        QFile file(diary.path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
            file.read(buffer.data(), static_cast<qint64>(buffer.size())) != static_cast<qint64>(diary.bytes.size())) {
            state.SkipWithError("the plain read failed");
            break;
        }
        lines = std::count(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(diary.bytes.size()), '\n');
        benchmark::DoNotOptimize(lines);
    }
    if (lines != state.range(0))
        state.SkipWithError("the plain read did not count every line");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(diary.bytes.size()));
}

void plainWrite(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Diary& diary = DiaryOf(n);
    const std::string bytes = diary.bytes + "64/06/15 21:45\t 131\t  83\t  70\t\r\n";
    const QString path = MemoryFolder() + QString("/PlainWrite-%1.txt").arg(n);
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
            state.SkipWithError("the plain write failed");
            break;
        }
    }
    QFile::remove(path);
}

} // namespace

void RegisterFileBenchmarks()
{
    auto sizes = [](benchmark::internal::Benchmark* b) {
        for (int n : kSizes)
            b->Arg(n);
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    // The same with the dense diary; the save to the disk stays at the
    // sizes above (its flush of 34 MB measures the disk).
    auto allSizes = [&](benchmark::internal::Benchmark* b) {
        sizes(b);
        b->Arg(kDenseSize);
    };
    allSizes(benchmark::RegisterBenchmark("LoadLongReadings", loadLong));
    allSizes(benchmark::RegisterBenchmark("LoadShortReadings", loadShort));
    allSizes(benchmark::RegisterBenchmark("LoadChanged/long", loadChanged, false));
    allSizes(benchmark::RegisterBenchmark("LoadChanged/both", loadChanged, true));
    allSizes(benchmark::RegisterBenchmark("Reload/unchanged", reloadUnchanged));
    allSizes(benchmark::RegisterBenchmark("InsertReading/memory", insert, false));
    sizes(benchmark::RegisterBenchmark("InsertReading/disk", insert, true));
    allSizes(benchmark::RegisterBenchmark("PlainRead", plainRead));
    allSizes(benchmark::RegisterBenchmark("PlainWrite/memory", plainWrite));
}

} // namespace sanvelo::bench
