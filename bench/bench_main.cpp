// The benchmark program: a QApplication for the canvases, every benchmark,
// and a summary of the medians after the table (growth with the diary's size,
// the resize redraw against the plain baseline, the goals).

#include <QApplication>
#include <algorithm>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "bench_support.h"

namespace sanvelo::bench {
// Each registrar is defined in its own bench file; main calls all four, and the run covers only
// the benchmarks they register.
void RegisterFileBenchmarks();
void RegisterRedrawBenchmarks();
void RegisterReportBenchmarks();
void RegisterExchangeBenchmarks();
} // namespace sanvelo::bench

namespace {

using sanvelo::bench::kAllSizes;
using sanvelo::bench::kDenseSize;
// The summary's header names five sizes, and printRow reads v[0], v[1], v[3] and v[4] for its
// growth columns. So kAllSizes is expected to hold 1,000, 10,000, 32,767, 100,000 and 1,000,000 in
// that order.
constexpr int kColumns = static_cast<int>(std::size(kAllSizes));

// This reads the first line of /proc/loadavg with its line end trimmed. Where that file cannot be
// opened, as off Linux, it gives "unknown" rather than failing the run.
std::string loadAverage()
{
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    return f.readLine().trimmed().toStdString();
}

// Shows one row per benchmark, the median when there are repetitions, and
// keeps those medians for the summary.
class SummaryReporter final : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    // This keeps the median aggregate of repeated runs, and a plain iteration run only when it has
    // no repetitions, so the mean, the stddev and the single repetitions never reach the table or
    // the summary. Errored runs are still shown, but they are not stored, so the summary prints
    // "-" for them.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (!median && !single)
                continue;
            shown.push_back(r);
            if (r.error_occurred)
                continue;
            std::string name = r.run_name.str();
            // This is keyed by the full run name. A later run with the same name overwrites the
            // earlier result.
            Result& result = m_results[name];
            // The adjusted real time is per iteration and in the run's own unit. For example,
            // 2,500 in kMicrosecond is stored as 2.5 ms.
            result.ms = toMs(r.GetAdjustedRealTime(), r.time_unit);
            // This counter exists only for benchmarks that called SetBytesProcessed. Without it,
            // bytesPerSecond stays -1.
            const auto bytes = r.counters.find("bytes_per_second");
            if (bytes != r.counters.end())
                result.bytesPerSecond = bytes->second.value;
        }
        // The base reporter is not called for a batch whose every run was filtered out, such as
        // one holding only mean and stddev rows.
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    // The table is finished first, so the summary follows it.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        printSummary();
    }

private:
    // -1 marks "not measured". Every summary figure checks for it before dividing or subtracting.
    struct Result {
        double ms = -1;
        double bytesPerSecond = -1;
    };

    // The default branch takes seconds, the one remaining unit, and multiplies by 1e3.
    static double toMs(double t, benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return t / 1e6;
        case benchmark::kMicrosecond:
            return t / 1e3;
        case benchmark::kMillisecond:
            return t;
        default:
            return t * 1e3;
        }
    }

    // This tries the plain name first, then the real-time one. For example, "Resize/all" at 32767
    // matches "Resize/all/32767/real_time". An entry with a negative ms counts as absent.
    const Result* find(const std::string& family, int n) const
    {
        // Real-time runs carry "/real_time" after their argument.
        for (const std::string& suffix : {std::string(), std::string("/real_time")}) {
            auto it = m_results.find(family + "/" + std::to_string(n) + suffix);
            if (it != m_results.end() && it->second.ms >= 0)
                return &it->second;
        }
        return nullptr;
    }

    double ms(const std::string& family, int n) const
    {
        const Result* r = find(family, n);
        return r ? r->ms : -1;
    }

    // The family is the run name with "/real_time" and then its last "/argument" segment cut off.
    // For example, "LoadChanged/long/10000/real_time" gives "LoadChanged/long". Families come out
    // in the map's sorted name order, each once.
    std::vector<std::string> families() const
    {
        std::vector<std::string> out;
        for (const auto& [name, result] : m_results) {
            std::string family = name;
            if (family.size() > 10 && family.compare(family.size() - 10, 10, "/real_time") == 0)
                family.resize(family.size() - 10);
            family.resize(family.rfind('/'));
            bool known = false;
            for (const auto& f : out)
                known = known || f == family;
            if (!known)
                out.push_back(family);
        }
        return out;
    }

    // The array reference fixes the row at kColumns values. The growth columns are v[3]/v[0],
    // v[3]/v[1] and v[4]/v[1]. For example, 2 ms at 10,000 and 20 ms at 100,000 print "10.00x". A
    // column prints "-" if either value is unmeasured.
    static void printRow(const char* label, const double (&v)[kColumns])
    {
        std::printf("%-36s", label);
        for (double x : v) {
            if (x < 0)
                std::printf(" %10s", "-");
            else
                std::printf(" %10.3f", x);
        }
        auto growth = [](double from, double to) {
            if (from > 0 && to > 0)
                std::printf(" %9.2fx", to / from);
            else
                std::printf(" %10s", "-");
        };
        growth(v[0], v[3]);
        growth(v[1], v[3]);
        growth(v[1], v[4]);
        std::printf("\n");
    }

    void printSummary() const
    {
        std::printf("\nSummary: medians of the real time per call, in ms (load average now: %s)\n",
                    loadAverage().c_str());
        std::printf("%-36s %10s %10s %10s %10s %10s %10s %10s %10s\n", "benchmark", "1,000", "10,000", "32,767",
                    "100,000", "1,000,000", "1k->100k", "10k->100k", "10k->1M");
        for (const std::string& family : families()) {
            double v[kColumns];
            for (int i = 0; i < kColumns; ++i)
                v[i] = ms(family, kAllSizes[i]);
            printRow(family.c_str(), v);
        }

        // The drawing alone: the resize redraw less its two reloads of the
        // unchanged diary; after a change, less the two full loads.
        for (const char* mode : {"all", "composite", "morning", "all-changed"}) {
            // The changed mode subtracts both full loads, because its diary is parsed anew. The
            // unchanged modes subtract the memo reloads.
            const bool changed = std::string(mode) == "all-changed";
            double v[kColumns];
            bool any = false;
            for (int i = 0; i < kColumns; ++i) {
                const double resize = ms(std::string("Resize/") + mode, kAllSizes[i]);
                const double loads = changed ? ms("LoadLongReadings", kAllSizes[i]) + ms("LoadShortReadings", kAllSizes[i])
                                             : ms("Reload/unchanged", kAllSizes[i]);
                // This is checked apart from loads because a missing load makes ms return -1, and
                // the sum could then still look valid. Example: Resize/all 5.0 minus
                // Reload/unchanged 1.2 gives 3.8.
                const bool measured = changed ? ms("LoadLongReadings", kAllSizes[i]) >= 0 &&
                                                    ms("LoadShortReadings", kAllSizes[i]) >= 0
                                              : loads >= 0;
                v[i] = resize >= 0 && measured ? resize - loads : -1;
                any = any || v[i] >= 0;
            }
            // A drawing row is printed only when at least one size had both the resize and its
            // loads measured.
            if (any)
                printRow((std::string("drawing part of Resize/") + mode).c_str(), v);
        }

        std::printf("\nResize redraw (long-term then short-term, reloads included) against the plain baseline\n"
                    "(the long-term redraw, mode all, one QPainter::drawLine per segment), same run:\n");
        for (int n : kAllSizes) {
            // Sizes without a baseline are skipped. Each mode prints r/base and its inverse; for
            // example, r = 0.5 against base = 3.0 prints "0.167 (1/6.0)".
            const double base = ms("Baseline/all", n);
            if (base <= 0)
                continue;
            std::printf("  N = %7d  baseline %8.3f ms", n, base);
            for (const char* mode : {"all", "composite", "morning", "all-changed", "all-sizing"}) {
                const double r = ms(std::string("Resize/") + mode, n);
                if (r > 0)
                    std::printf("   %s %.3f (1/%.1f)", mode, r / base, base / r);
            }
            std::printf("\n");
        }

        // Ratios to the yardsticks of the same run, which move with the
        // machine as the benchmarks do: the load against one read and a
        // count of the line ends, the save without the flush against one
        // write of the same bytes.
        std::printf("\nLoad and save against the plain file operations, same run:\n");
        for (int n : kAllSizes) {
            const double read = ms("PlainRead", n);
            const double write = ms("PlainWrite/memory", n);
            std::printf("  N = %7d", n);
            // Each ratio is printed only when both of its medians exist, so a size can show some
            // ratios and not others.
            if (read > 0 && ms("LoadLongReadings", n) > 0)
                std::printf("   LoadLongReadings / plain read %.2f", ms("LoadLongReadings", n) / read);
            for (const char* load : {"LoadChanged/long", "LoadChanged/both"})
                if (read > 0 && ms(load, n) > 0)
                    std::printf("   %s / plain read %.2f", load, ms(load, n) / read);
            if (write > 0 && ms("InsertReading/memory", n) > 0)
                std::printf("   InsertReading/memory / plain write %.2f", ms("InsertReading/memory", n) / write);
            std::printf("\n");
        }

        std::printf("\nGoals (medians, real time):\n");
        // atMost picks the direction: the value must be at or below the limit when true, and at or
        // above it when false. A negative value means one of its inputs was missing.
        auto goal = [](const char* what, double value, const char* unit, double limit, bool atMost) {
            if (value < 0) {
                std::printf("  %-62s not measured\n", what);
                return;
            }
            const bool met = atMost ? value <= limit : value >= limit;
            std::printf("  %-62s %9.3f %-5s %s\n", what, value, unit, met ? "met" : "MISSED");
        };
        // The resize redraw in the program's default mode, whose long-term
        // series is the baseline's; the other modes stand in the table above.
        const double resize32k = ms("Resize/all", 32767);
        goal("resize redraw at 32,767 (mode all) <= 4 ms", resize32k, "ms", 4.0, true);
        const double base = ms("Baseline/all", 32767);
        goal("resize redraw at 32,767 (mode all) / baseline <= 1/6", base > 0 && resize32k > 0 ? resize32k / base : -1,
             "", 1.0 / 6, true);
        goal("resize redraw at 100,000 (mode all) <= 12 ms", ms("Resize/all", 100000), "ms", 12.0, true);
        // This is the lowest bytes-per-second of LoadLongReadings over the sizes of 10,000 and up,
        // divided by 1e9 for the GB/s goal. Smaller sizes are left out.
        double slowestLoad = -1;
        for (int n : kAllSizes) {
            const Result* r = find("LoadLongReadings", n);
            if (r && r->bytesPerSecond > 0 && n >= 10000)
                slowestLoad = slowestLoad < 0 ? r->bytesPerSecond : std::min(slowestLoad, r->bytesPerSecond);
        }
        goal("LoadLongReadings, slowest of N >= 10,000, >= 1 GB/s", slowestLoad < 0 ? -1 : slowestLoad / 1e9, "GB/s",
             1.0, false);
        goal("InsertReading at 32,767 without the flush to disk <= 5 ms", ms("InsertReading/memory", 32767), "ms", 5.0,
             true);

        // The drawing bounded by the pixels, as ratios of the same run.
        std::printf("\nGoals of the drawing bounded by the pixels (ratios of medians, same run):\n");
        // Each drawing family's growth is its median at kDenseSize divided by its median at
        // 10,000, checked against 1.5.
        for (const char* family : {"DrawLong/all", "DrawLong/composite", "DrawLong/morning", "DrawShort/pulse"}) {
            const double from = ms(family, 10000), to = ms(family, kDenseSize);
            goal((std::string(family) + ", growth 10,000 -> 1,000,000 <= 1.5x").c_str(),
                 from > 0 && to > 0 ? to / from : -1, "x", 1.5, true);
        }
        // Each tuple is a size, the denominator of its limit, and the limit's text. A resize
        // passes when r/baseN is at most 1/limit; for example, at 32,767 that is 1/12, about
        // 0.083.
        for (const auto& [n, limit, text] : {std::tuple{32767, 12.0, "1/12"}, std::tuple{kDenseSize, 30.0, "1/30"}}) {
            const double baseN = ms("Baseline/all", n);
            for (const char* mode : {"all", "composite", "morning"}) {
                const double r = ms(std::string("Resize/") + mode, n);
                const std::string what = "Resize/" + std::string(mode) + " at " + std::to_string(n) +
                                         " / baseline <= " + text;
                goal(what.c_str(), baseN > 0 && r > 0 ? r / baseN : -1, "", 1.0 / limit, true);
            }
        }
        for (int n : kAllSizes) {
            const double read = ms("PlainRead", n);
            for (const char* load : {"LoadChanged/long", "LoadChanged/both"}) {
                const std::string what = std::string(load) + " at " + std::to_string(n) + " / plain read <= 2";
                goal(what.c_str(), read > 0 && ms(load, n) > 0 ? ms(load, n) / read : -1, "", 2.0, true);
            }
        }
        // The summary goes out through printf, apart from the reporter's own stream, so it is
        // flushed as soon as it is complete.
        std::fflush(stdout);
    }

    // The medians stored by ReportRuns are read back only in printSummary, once Finalize is
    // called.
    std::map<std::string, Result> m_results;
};

} // namespace

// The offscreen platform is set only when QT_QPA_PLATFORM is empty, so a platform given from
// outside is kept.
int main(int argc, char** argv)
{
    // The canvases are widgets; they are never shown, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication is built first, because it takes out the Qt arguments it knows from argc and
    // argv. Only the remaining arguments reach benchmark::Initialize.
    QApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    // Any argument left that neither Qt nor the benchmark library took ends the program with 1
    // before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    sanvelo::bench::RegisterFileBenchmarks();
    sanvelo::bench::RegisterRedrawBenchmarks();
    sanvelo::bench::RegisterReportBenchmarks();
    sanvelo::bench::RegisterExchangeBenchmarks();
    // This is paired with the load average printed in the summary, so a run disturbed by other
    // work shows in both figures.
    std::printf("Load average before the run: %s\n", loadAverage().c_str());
    // The tabular form puts counters such as rows, readings and input_bytes in columns of their
    // own.
    SummaryReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
