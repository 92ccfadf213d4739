// The main of a benchmark program that paints widgets and needs no set-up of its own: the
// application lives for as long as the benchmarks run.
#include "bench/support/QtBenchApp.h"
#include "bench/support/RunBenchmarks.h"

int main(int argc, char** argv) {
    QtBenchApp app;
    return RunBenchmarks(argc, argv);
}
