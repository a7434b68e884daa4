// main() of the benchmark programs: memory is set up as the program sets it up, so that the
// figures include (or spare) the same page faults a session sees.
#include "core/memory_tuning.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    nightloom::keep_freed_memory_for_reuse();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
