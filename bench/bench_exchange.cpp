// Import and export: the readers at 1x, 10x and 100x the size of their
// slowest inputs (the cost must grow in line with the size), and importing
// 100,000 rows of our own CSV into an empty diary against one plain write of
// the diary it gives, with the same syncs.

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "bench_support.h"
#include "exchange/exchange.h"

namespace sanvelo::bench {

namespace {

std::string readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

QString fixture(const char* name)
{
    return QStringLiteral(SANVELO_SOURCE_DIR "/tests/data/exchange/") + QLatin1String(name);
}

// A fixture grown k times: its rows (CSV), its records (XML) or its entries
// (JSON) repeated, the frame around them once, so the file stays a file of
// its format. The copies are duplicates of the first, which the import still
// reads, checks and counts one by one.
std::string grown(const std::string& name, int k)
{
    const std::string bytes = readFile(fixture(name.c_str()));
    std::string head, body, tail;
    if (name.ends_with(".xml")) {
        const std::size_t start = bytes.find("<ExportDate");
        const std::size_t end = bytes.rfind("</HealthData>");
        head = bytes.substr(0, start);
        body = bytes.substr(start, end - start);
        tail = bytes.substr(end);
    } else if (name.ends_with(".json")) {
        const std::size_t start = bytes.find('[') + 1;
        const std::size_t end = bytes.rfind(']');
        head = bytes.substr(0, start);
        body = bytes.substr(start, end - start);
        tail = bytes.substr(end);
    } else if (name.ends_with(".txt")) {
        // The sectioned export: the rows of its readings section.
        const std::size_t section = bytes.find("# READINGS");
        const std::size_t start = bytes.find('\n', bytes.find('\n', section) + 1) + 1;
        const std::size_t end = bytes.find("\n\n", start) + 1;
        head = bytes.substr(0, start);
        body = bytes.substr(start, end - start);
        tail = bytes.substr(end);
    } else {
        const std::size_t start = bytes.find('\n') + 1;
        head = bytes.substr(0, start);
        body = bytes.substr(start);
    }
    std::string out = head;
    out.reserve(head.size() + body.size() * static_cast<std::size_t>(k) + tail.size() + 16);
    for (int i = 0; i < k; ++i) {
        if (i > 0 && name.ends_with(".json"))
            out += ",";
        out += body;
    }
    return out + tail;
}

void importGrown(benchmark::State& state, const std::string& name)
{
    const std::string bytes = grown(name, static_cast<int>(state.range(0)));
    exchange::ImportOptions options;
    options.zone = QTimeZone(9 * 3600);
    std::int64_t rows = 0;
    for (auto _ : state) {
        QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        const exchange::ImportPreview p = exchange::PreviewImport(buffer, {}, options);
        if (!p.ok()) {
            state.SkipWithError(p.error.toStdString().c_str());
            break;
        }
        rows = p.rowsRead;
        benchmark::DoNotOptimize(p.readings.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

// Our CSV of the 100,000-reading diary, on the disk, and the diary its import
// gives.
struct OwnCsv {
    QString path;
    std::string diaryAfter;
};

const OwnCsv& ownCsv()
{
    static const OwnCsv csv = [] {
        OwnCsv c;
        const QByteArray bytes = exchange::CsvExportBytes(DiaryOf(100000).bytes, {});
        c.path = DiskFolder() + QStringLiteral("/Import-100000.csv");
        WriteFile(c.path, bytes.toStdString());
        const QString diary = DiskFolder() + QStringLiteral("/ImportProbe.txt");
        QFile::remove(diary);
        const exchange::ImportPreview p = exchange::PreviewImport(c.path, {}, {});
        exchange::SaveImport(diary, p);
        c.diaryAfter = readFile(diary);
        QFile::remove(diary);
        return c;
    }();
    return csv;
}

// The whole import as the window and the command line make it: the preview
// of the file, then the save into the (empty) diary on the disk, with its
// lock, its sync of the new file and of the folder.
void importOwnCsv(benchmark::State& state)
{
    const OwnCsv& csv = ownCsv();
    const QString diary = DiskFolder() + QStringLiteral("/ImportInto.txt");
    std::int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(diary);
        state.ResumeTiming();
        const exchange::ImportPreview p = exchange::PreviewImport(csv.path, {}, {});
        if (!p.ok() || !exchange::SaveImport(diary, p)) {
            state.SkipWithError("the import failed");
            break;
        }
        written = static_cast<std::int64_t>(p.readings.size());
    }
    state.counters["readings"] = static_cast<double>(written);
    QFile::remove(diary);
}

// The two halves of it: the preview alone, and the save of its lines alone.
void previewOwnCsv(benchmark::State& state)
{
    const OwnCsv& csv = ownCsv();
    for (auto _ : state)
        benchmark::DoNotOptimize(exchange::PreviewImport(csv.path, {}, {}).readings.data());
}

void saveOwnCsv(benchmark::State& state)
{
    const OwnCsv& csv = ownCsv();
    const exchange::ImportPreview p = exchange::PreviewImport(csv.path, {}, {});
    const QString diary = DiskFolder() + QStringLiteral("/SaveInto.txt");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(diary);
        state.ResumeTiming();
        if (!exchange::SaveImport(diary, p)) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    QFile::remove(diary);
}

// The yardstick: the diary the import gives, written into a new file on the
// same disk with one write(), the file synced and the folder synced, as the
// save syncs both.
void plainWriteSynced(benchmark::State& state)
{
    const OwnCsv& csv = ownCsv();
    const QByteArray folder = QFile::encodeName(DiskFolder());
    const QByteArray path = QFile::encodeName(DiskFolder() + QStringLiteral("/PlainSynced.txt"));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool ok = fd >= 0 &&
                        ::write(fd, csv.diaryAfter.data(), csv.diaryAfter.size()) ==
                            static_cast<ssize_t>(csv.diaryAfter.size()) &&
                        ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
        const bool synced = dir >= 0 && ::fsync(dir) == 0;
        if (dir >= 0)
            ::close(dir);
        if (!ok || !synced) {
            state.SkipWithError("the plain write failed");
            break;
        }
    }
    ::unlink(path.constData());
}

// The fuzzers' CSV corpus (what a run kept, else the seeds): the input that
// takes longest per preview, found by timing each once.
std::string slowestCsvInput()
{
    QString dir = QStringLiteral(SANVELO_SOURCE_DIR "/build/fuzz/corpus/fuzz_import_csv");
    if (!QDir(dir).exists())
        dir = QStringLiteral(SANVELO_SOURCE_DIR "/fuzz/corpus/fuzz_import_csv");
    std::string slowest;
    double worst = -1;
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        const std::string bytes = readFile(dir + QLatin1Char('/') + name);
        if (bytes.size() < 2)
            continue;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) {
            QByteArray data(bytes.data() + 1, static_cast<qsizetype>(bytes.size() - 1));
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            exchange::ImportOptions o;
            o.format = exchange::ImportFormat::Generic;
            benchmark::DoNotOptimize(exchange::PreviewImport(buffer, {}, o).rowsRead);
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (took > worst) {
            worst = took;
            slowest = bytes.substr(1);
        }
    }
    return slowest;
}

// The slowest corpus input repeated k times, read as a generic CSV.
void importRepeated(benchmark::State& state)
{
    static const std::string input = slowestCsvInput();
    std::string bytes;
    for (int i = 0; i < state.range(0); ++i)
        bytes += input;
    exchange::ImportOptions o;
    o.format = exchange::ImportFormat::Generic;
    for (auto _ : state) {
        QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(exchange::PreviewImport(buffer, {}, o).rowsRead);
    }
    state.counters["input_bytes"] = static_cast<double>(input.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

} // namespace

void RegisterExchangeBenchmarks()
{
    benchmark::RegisterBenchmark("ImportSlowestCsvCorpusInput", importRepeated)
        ->Arg(1)
        ->Arg(10)
        ->Arg(100)
        ->Arg(1000)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    for (const char* name : {"own.csv", "bpm_fl.csv", "sectioned.txt", "export.xml", "fhir.json"}) {
        benchmark::RegisterBenchmark((std::string("ImportGrown/") + name).c_str(), importGrown, std::string(name))
            ->Arg(1)
            ->Arg(10)
            ->Arg(100)
            ->Arg(1000)
            ->Arg(10000)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("ImportOwnCsv/100000/disk", importOwnCsv)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ImportOwnCsv/100000/preview", previewOwnCsv)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ImportOwnCsv/100000/save", saveOwnCsv)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("PlainWriteSynced/100000/disk", plainWriteSynced)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace sanvelo::bench
