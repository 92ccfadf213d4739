#pragma once
// The rest of a benchmark program's own main, as benchmark_main runs the benchmarks.

#include <benchmark/benchmark.h>

inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
