// The JPEG loader refusing progressive files of at most a hundred kilobytes that would cost its
// decoder a gigabyte or many seconds (bench/support/HostileProgressive.h): a frame whose data codes
// only its smallest component, or has more than a thousand scans. Aim: each refused well under a
// second, with a peak growth (peak_growth_mb) well under 64 MB; decoding them took seconds and up to a
// gigabyte. A program of its own, so that no other benchmark's peak hides the growth.

#include "platform/dib/ImageLoaders.h"

#include "bench/support/HostileProgressive.h"
#include "bench/support/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

void RefuseHostileProgressiveJpeg(benchmark::State& state) {
    const benchsupport::HostileProgressive& frame =
        benchsupport::HostileProgressiveFrames().at(std::size_t(state.range(0)));
    state.SetLabel(frame.name);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("orvex-hostile-" + std::to_string(::getpid()) + ".jpg");
    {
        std::ofstream out(path, std::ios::binary);
        out << testsupport::ProgressiveStream(frame.spec);
        if (!out) {
            state.SkipWithError("the file could not be made");
            return;
        }
    }
    const double before = benchsupport::PeakMegabytes();
    for (auto _ : state) {
        CJpeg jpeg;
        if (jpeg.Load(path.string()))
            state.SkipWithError("the file was not refused");
    }
    state.counters["peak_growth_mb"] = benchsupport::PeakMegabytes() - before;
    state.counters["file_bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(RefuseHostileProgressiveJpeg)->ArgName("file")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
