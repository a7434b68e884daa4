// The call-tracing wrapper must cost nothing measurable above DEBUG: a traced no-op against
// a plain one, with the log level at INFO (the default) and at DEBUG for scale.

#include "core/log.h"
#include "core/trace.h"

#include <benchmark/benchmark.h>

namespace {
constexpr const char* LOGGER_NAME = "nightloom.bench";

struct Subject {
    int value = 0;

    __attribute__((noinline)) int plain(int n) {
        benchmark::DoNotOptimize(value += n);
        return value;
    }

    __attribute__((noinline)) int traced(int n) {
        NL_TRACE(this, n);
        benchmark::DoNotOptimize(value += n);
        return _trace.result(value);
    }
};

void BM_PlainNoOp(benchmark::State& state) {
    Subject subject;
    for (auto _ : state) benchmark::DoNotOptimize(subject.plain(1));
}

void BM_TracedNoOpAtInfo(benchmark::State& state) {
    nightloom::set_log_level(spdlog::level::info);
    Subject subject;
    for (auto _ : state) benchmark::DoNotOptimize(subject.traced(1));
}

// Writes nowhere (no destination is configured), but builds every text: the cost of DEBUG.
void BM_TracedNoOpAtDebug(benchmark::State& state) {
    nightloom::set_log_level(spdlog::level::debug);
    Subject subject;
    for (auto _ : state) benchmark::DoNotOptimize(subject.traced(1));
    nightloom::set_log_level(spdlog::level::info);
}
}  // namespace

BENCHMARK(BM_PlainNoOp);
BENCHMARK(BM_TracedNoOpAtInfo);
BENCHMARK(BM_TracedNoOpAtDebug);
BENCHMARK_MAIN();
