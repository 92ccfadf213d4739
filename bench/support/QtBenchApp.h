#pragma once
// The one QApplication of a benchmark program that paints widgets, on the offscreen platform unless
// another one is asked for; made by the first benchmark that needs it, or by the program's own main
// before shared set-up that needs it.

#include <QApplication>

#include <benchmark/benchmark.h>

inline QApplication& QtBenchApp() {
    static int argc = 1;
    static char arg0[] = "bench";
    static char* argv[] = {arg0, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// The rest of a benchmark program's own main, as benchmark_main runs the benchmarks.
inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
