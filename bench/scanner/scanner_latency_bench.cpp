// Time from a frame file being renamed into the scan folder to the scanner's report, on a
// local folder with change notification (the usual case) and by polling alone.
// Run: bench_scanner --benchmark_counters_tabular=true

#include "scanner/tree_watcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace nightloom;
using Clock = std::chrono::steady_clock;

namespace {

// Passes the watcher's reports to the benchmark loop through a count and a time stamp, both
// guarded by the mutex. The loop blocks in wait(), so reports have to come from another thread.
class ArrivalClock : public FileSystemEventHandler {
public:
    // Creation and move both count, so the timing does not depend on which of them a rename into
    // the folder is reported as.
    void on_created(const FileSystemEvent&) override { _arrived(); }
    void on_moved(const FileSystemEvent&) override { _arrived(); }

    // Seconds until the next report.
    double wait(Clock::time_point since) {
        std::unique_lock lock(_mutex);
        // Testing the count keeps a report that came before the wait began, and ignores spurious
        // wake-ups.
        _signal.wait(lock, [&] { return _count > 0; });
        --_count;
        return std::chrono::duration<double>(_at - since).count();
    }

private:
    void _arrived() {
        {
            const std::lock_guard lock(_mutex);
            // Stamped on the reporting side, so the time the waiting thread takes to wake is left
            // out of the latency.
            _at = Clock::now();
            ++_count;
        }
        _signal.notify_one();
    }
    std::mutex _mutex;
    std::condition_variable _signal;
    Clock::time_point _at;
    int _count = 0;
};

void BM_DetectionLatency(benchmark::State& state) {
    const bool notified = state.range(0) != 0;
    QTemporaryDir scan;
    QTemporaryDir staging;                      // same file system, so the rename is atomic
    for (int i = 0; i < state.range(1); ++i) {  // files already in the folder
        QFile file(scan.filePath(QStringLiteral("old_%1.fits").arg(i)));
        file.open(QIODevice::WriteOnly);
    }
    // Declared before the watcher, which holds its address, and so destroyed after it.
    ArrivalClock clock;
    TreeWatcher watcher(scan.path(), &clock, TreeWatcherOptions{std::chrono::milliseconds(1000), notified});
    std::vector<double> latencies;
    int n = 0;
    for (auto _ : state) {
        const QString staged = staging.filePath(QStringLiteral("f%1").arg(n));
        QFile file(staged);
        file.open(QIODevice::WriteOnly);
        file.write("frame");
        file.close();
        const QString target = scan.filePath(QStringLiteral("frame_%1.fits").arg(n++));
        // Read once the file is written and closed, so that creating it is not counted.
        const auto renamed = Clock::now();
        std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData());
        const double seconds = clock.wait(renamed);
        state.SetIterationTime(seconds);
        latencies.push_back(seconds);
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2] * 1e3;
    // With 200 iterations these are the sorted entries 100 and 190; with 10 they are 5 and 9, so
    // the 95th percentile equals the maximum.
    state.counters["p95_ms"] = latencies[latencies.size() * 95 / 100] * 1e3;
    state.counters["max_ms"] = latencies.back() * 1e3;
}
BENCHMARK(BM_DetectionLatency)
    ->ArgNames({"notified", "files"})
    ->Args({1, 0})
    ->Args({1, 2000})
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectionLatency)
    ->ArgNames({"notified", "files"})
    ->Args({0, 0})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// No Qt event loop is run here, so a report that needed one on this thread would leave wait()
// blocked.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
