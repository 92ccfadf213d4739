// Every CDib operation on a 1200 x 1600 8-bit picture (an intraoral X-ray) and a 4000 x 3000 24-bit
// picture (a camera photo), plus the BMP and JPEG file round trips.

#include "platform/dib/Dib.h"
#include "platform/dib/ImageLoaders.h"

#include "bench/platform/dib/DibBenchScenes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using dibbench::Format;
using dibbench::kFormats;
using dibbench::MakeScene;

using Op = std::function<bool(CDib&)>;

// In-place operations run again and again on one picture; the others get a fresh copy each time.
void Register(const std::string& name, Op op, bool freshCopy) {
    // Each operation is registered once per entry of kFormats, under its name plus the format's
    // name, such as "Rotate90/1200x1600x8".
    for (const Format& f : kFormats) {
        benchmark::RegisterBenchmark((name + "/" + f.name).c_str(), [f, op,
                                                                     freshCopy](benchmark::State& state) {
            // The scene is built once per benchmark run, before the timed loop, so making it is
            // never measured.
            const CDib scene = MakeScene(f);
            std::unique_ptr<CDib> work = scene.Clone();
            for (auto _ : state) {
                // Pausing keeps the copy out of the timing. A fresh copy gives every call the
                // scene's own pixels and size, since these operations would otherwise feed on
                // their last result.
                if (freshCopy) {
                    state.PauseTiming();
                    work = scene.Clone();
                    state.ResumeTiming();
                }
                // DoNotOptimize keeps the result alive, so the compiler cannot drop the call.
                benchmark::DoNotOptimize(op(*work));
            }
            // The bytes come from width times height times bytes per pixel, with stride padding
            // ignored. That is 1200 * 1600 * 1 = 1,920,000 per iteration for the X-ray and 4000 *
            // 3000 * 3 = 36,000,000 for the photo.
            state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * f.width * f.height *
                                    (f.bits / 8));
        })->Unit(benchmark::kMillisecond);
    }
}

// The process id in the name keeps benchmark processes running at once from sharing a file.
std::string TempPath(const char* ext) {
    return "/tmp/orvex-dib-bench-" + std::to_string(::getpid()) + ext;
}

// This runs during static initialisation, so every benchmark is registered before the benchmark
// library's main lists them. The bool only gives the lambda a place to run.
const bool kRegistered = [] {
    Register(
        "Clone", [](CDib& d) { return d.Clone() != nullptr; }, false);
    Register(
        "Rotate90", [](CDib& d) { return d.Rotate90(); }, false);
    Register(
        "Rotate180", [](CDib& d) { return d.Rotate180(); }, false);
    Register(
        "Rotate270", [](CDib& d) { return d.Rotate270(); }, false);
    Register(
        "FlipHorz", [](CDib& d) { return d.FlipHorz(); }, false);
    Register(
        "FlipVert", [](CDib& d) { return d.FlipVert(); }, false);
    Register(
        "ChangeImageSizeHalf", [](CDib& d) { return d.ChangeImageSize(d.GetWidth() / 2, d.GetHeight() / 2); },
        true);
    Register(
        "ChangeImageSizeToSlot", [](CDib& d) { return d.ChangeImageSize(300, 400); }, true);
    Register(
        "ChangeImageSizeDouble",
        [](CDib& d) { return d.ChangeImageSize(d.GetWidth() * 2, d.GetHeight() * 2); }, true);
    Register(
        "ConvertFormat", [](CDib& d) { return d.ConvertFormat(d.GetBitCount() == 8 ? 24 : 8); }, true);
    Register(
        "AdjustBrightness", [](CDib& d) { return d.AdjustBrightness(20); }, false);
    Register(
        "AdjustContrast", [](CDib& d) { return d.AdjustContrast(20); }, false);
    Register(
        "AdjustColor", [](CDib& d) { return d.AdjustColor(0, 10, -20, 5); }, true);
    Register(
        "ChangeToGrayscale", [](CDib& d) { return d.ChangeToGrayscale(0, 0.30, 0.59, 0.11); }, true);
    Register(
        "CorrectGamma", [](CDib& d) { return d.CorrectGamma(1.6); }, false);
    Register(
        "Negative", [](CDib& d) { return d.Negative(); }, false);
    Register(
        "LowPass", [](CDib& d) { return d.LowPass(3, 1); }, false);
    Register(
        "HighPass", [](CDib& d) { return d.HighPass(3, 1); }, false);
    Register(
        "DifferenceEdegeDetect", [](CDib& d) { return d.DifferenceEdegeDetect(); }, false);
    Register(
        "MedianFilter", [](CDib& d) { return d.MedianFilter(); }, false);
    Register(
        "Embossment", [](CDib& d) { return d.Embossment(100); }, false);
    Register(
        "ToArgb32TopDown", [](CDib& d) { return !d.ToArgb32TopDown().empty(); }, false);
    Register(
        "BmpSaveLoad",
        [](CDib& d) {
            const std::string path = TempPath(".bmp");
            // If Save fails, Load is skipped. The file is removed whatever the outcome.
            const bool ok = d.Save(path) && d.Load(path);
            std::remove(path.c_str());
            return ok;
        },
        false);
    Register(
        "JpegSaveLoad75",
        [](CDib& d) {
            const std::string path = TempPath(".jpg");
            CJpeg jpeg;
            // The file is loaded into the CJpeg, not back into d, so d stays unchanged across
            // iterations.
            const bool ok = jpeg.Save(path, &d, 1, 75) && jpeg.Load(path);
            std::remove(path.c_str());
            return ok;
        },
        false);
    return true;
}();

} // namespace
