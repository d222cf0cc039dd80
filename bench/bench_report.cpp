// The doctor's report over ten years of a diary: every page (a row a day, both
// graphs on the first) painted into a PDF in memory, as the PDF save and the
// print to file make it before a byte reaches the disk.

#include <QBuffer>
#include <QByteArray>
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "diary_generator.h"
#include "platform/report_document.h"
#include "readings/diary_snapshot.h"
#include "report/report_request.h"

namespace sanvelo::bench {

namespace {

// About three readings a day for ten years.
constexpr int kTenYearsOfReadings = 11000;

void reportTenYears(benchmark::State& state)
{
    const DateTime last = *DateTime::fromParts(2026, 12, 13);
    const DiarySnapshot diary = ParseDiarySnapshot(GenerateDiary(kTenYearsOfReadings, last));
    ReportRequest request;
    request.Period = {*DateTime::fromParts(2016, 12, 14), last};
    request.MadeAt = last;
    request.LongMode = 1;
    request.Pulse = true;
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray pdf;
        QBuffer out(&pdf);
        out.open(QIODevice::WriteOnly);
        if (!WriteDiaryReportPdf(out, diary, request))
            state.SkipWithError("the report was not painted");
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pdf_kB"] = static_cast<double>(bytes) / 1024.0;
}

} // namespace

void RegisterReportBenchmarks()
{
    benchmark::RegisterBenchmark("Report/ten-years", reportTenYears)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace sanvelo::bench
