// Every CDib operation side by side with its OpenCV counterpart, on the same pixels: a 1200 x 1600 8-bit
// picture (an intraoral X-ray) and a 4000 x 3000 24-bit one (a camera photo), both sides on one thread
// ("threads:1"); then the large picture with every core on both sides ("threads:all(N)", N the cores).
//
// How it measures, so that both sides see the same machine state:
// - Each benchmark runs a fixed number of rounds (11, or ORVEX_BENCH_ROUNDS), whatever the picture's
//   size, after one untimed round that lets both sides make the destinations they keep.
// - A round times one call of each side; the side that goes first alternates from round to round.
// - Before each timed call its side's input is restored from the scene (outside the timing), then the
//   caches are flushed: every core reads a buffer of twice the last-level cache (its size from sysconf,
//   or ORVEX_BENCH_FLUSH_MB megabytes), so the call starts with its source, its destination and its
//   tables out of the caches.
// - Destinations are of the same kind on both sides: where ours makes a new picture (it recycles the
//   block of the one before), OpenCV writes into a matrix it keeps; the display conversion runs once
//   into a kept buffer and once into a fresh vector against a fresh matrix.
// - The counters give the medians of the rounds and their ratio (ours / OpenCV, below 1 when ours is
//   faster); the time column is the mean time of a round, both sides together.

#include "platform/dib/Dib.h"
#include "platform/dib/DibThreads.h"

#include "bench/platform/dib/DibBenchScenes.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using dibbench::Format;
using dibbench::kFormats;
using dibbench::MakeScene;

// The picture's own pixels as an OpenCV matrix (no copy).
cv::Mat MatOf(CDib& dib) {
    return cv::Mat(dib.GetHeight(), dib.GetWidth(), dib.GetBitCount() == 8 ? CV_8UC1 : CV_8UC3, dib.GetBits(),
                   dib.GetStride());
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::size_t EnvNumber(const char* name, std::size_t fallback) {
    const char* text = std::getenv(name);
    const long value = text != nullptr ? std::atol(text) : 0;
    return value > 0 ? static_cast<std::size_t>(value) : fallback;
}

int Cores() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Reading this buffer on every core leaves none of the pictures in any cache.
class CacheFlush {
public:
    CacheFlush() {
        const long llc = ::sysconf(_SC_LEVEL3_CACHE_SIZE);
        const std::size_t twiceCache = 2 * static_cast<std::size_t>(llc > 0 ? llc : 32L << 20);
        m_bytes.assign(EnvNumber("ORVEX_BENCH_FLUSH_MB", twiceCache >> 20) << 20, 1);
    }
    void operator()() {
        const int threads = Cores();
        const std::size_t slice = m_bytes.size() / static_cast<std::size_t>(threads) / 64 * 64;
        std::vector<std::thread> readers;
        for (int t = 0; t < threads; ++t)
            readers.emplace_back([this, t, slice] {
                const std::uint8_t* p = m_bytes.data() + static_cast<std::size_t>(t) * slice;
                unsigned sum = 0;
                for (std::size_t i = 0; i < slice; i += 64)
                    sum += p[i];
                m_sink += sum;
            });
        for (std::thread& r : readers)
            r.join();
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::atomic<unsigned> m_sink{0};
};

CacheFlush& Flush() {
    static CacheFlush flush;
    return flush;
}

// One comparison: our operation on the picture, and OpenCV's on its matrix of the same pixels (`out` is
// the matrix it keeps between calls).
struct Pair {
    std::function<bool(CDib&)> ours;
    std::function<void(cv::Mat& picture, cv::Mat& out)> theirs;
};

// The scene's pixels back in `picture`: in place when it still has the scene's size and format (so the
// picture keeps its block), else as a new copy (the old block goes back for reuse).
void Restore(std::unique_ptr<CDib>& picture, const CDib& scene) {
    if (picture->GetWidth() == scene.GetWidth() && picture->GetHeight() == scene.GetHeight() &&
        picture->GetBitCount() == scene.GetBitCount())
        std::memcpy(picture->GetBits(), scene.GetBits(),
                    scene.GetStride() * static_cast<std::size_t>(scene.GetHeight()));
    else
        picture = scene.Clone();
}

double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Registers the pair on both pictures with one thread each, and on the large picture with every core
// for both sides.
void Register(const std::string& name, const Pair& pair, bool only24 = false) {
    struct Run {
        Format format;
        bool allCores;
    };
    std::vector<Run> runs;
    for (const Format& f : kFormats)
        if (!only24 || f.bits == 24)
            runs.push_back({f, false});
    runs.push_back({kFormats[1], true});
    const auto rounds = static_cast<benchmark::IterationCount>(EnvNumber("ORVEX_BENCH_ROUNDS", 11));
    for (const Run& run : runs) {
        const Format f = run.format;
        const bool allCores = run.allCores;
        const std::string label =
            name + "/" + f.name + (allCores ? "/threads:all(" + std::to_string(Cores()) + ")" : "/threads:1");
        benchmark::RegisterBenchmark(label.c_str(),
                                     [f, pair, allCores](benchmark::State& state) {
                                         cv::setNumThreads(allCores ? Cores() : 1);
                                         dib::SetThreadLimit(allCores ? 0 : 1);
                                         const CDib scene = MakeScene(f);
                                         std::unique_ptr<CDib> ours = scene.Clone();
                                         std::unique_ptr<CDib> theirsPicture = scene.Clone();
                                         cv::Mat theirs = MatOf(*theirsPicture);
                                         const cv::Mat sceneMat = MatOf(const_cast<CDib&>(scene));
                                         cv::Mat out;
                                         auto runOurs = [&] {
                                             Restore(ours, scene);
                                             Flush()();
                                             const auto t0 = std::chrono::steady_clock::now();
                                             benchmark::DoNotOptimize(pair.ours(*ours));
                                             benchmark::ClobberMemory();
                                             return MsSince(t0);
                                         };
                                         auto runTheirs = [&] {
                                             sceneMat.copyTo(theirs);
                                             Flush()();
                                             const auto t0 = std::chrono::steady_clock::now();
                                             pair.theirs(theirs, out);
                                             benchmark::ClobberMemory();
                                             return MsSince(t0);
                                         };
                                         runOurs();
                                         runTheirs();
                                         std::vector<double> oursMs, theirsMs;
                                         bool oursFirst = true;
                                         for (auto _ : state) {
                                             if (oursFirst) {
                                                 oursMs.push_back(runOurs());
                                                 theirsMs.push_back(runTheirs());
                                             } else {
                                                 theirsMs.push_back(runTheirs());
                                                 oursMs.push_back(runOurs());
                                             }
                                             oursFirst = !oursFirst;
                                             state.SetIterationTime((oursMs.back() + theirsMs.back()) /
                                                                    1000.0);
                                         }
                                         const double a = Median(oursMs), b = Median(theirsMs);
                                         state.counters["ours_ms"] = a;
                                         state.counters["opencv_ms"] = b;
                                         state.counters["ratio"] = b > 0 ? a / b : 0;
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(rounds)
            ->UseManualTime();
    }
}

// The tone curves that the operations apply, for OpenCV's own calls.
int BrightnessShift(int v) {
    return static_cast<int>(std::lround(1.28 * v));
}
double ContrastFactor(int v) {
    return v < 0 ? (100.0 + v) / 100.0 : 100.0 / (100.0 - v);
}

const bool kRegistered = [] {
    using M = cv::Mat;
    Register("Rotate90", {[](CDib& d) { return d.Rotate90(); },
                          [](M& m, M& o) { cv::rotate(m, o, cv::ROTATE_90_CLOCKWISE); }});
    Register("Rotate270", {[](CDib& d) { return d.Rotate270(); },
                           [](M& m, M& o) { cv::rotate(m, o, cv::ROTATE_90_COUNTERCLOCKWISE); }});
    Register("Rotate180", {[](CDib& d) { return d.Rotate180(); }, [](M& m, M&) { cv::flip(m, m, -1); }});
    Register("FlipHorz", {[](CDib& d) { return d.FlipHorz(); }, [](M& m, M&) { cv::flip(m, m, 1); }});
    Register("FlipVert", {[](CDib& d) { return d.FlipVert(); }, [](M& m, M&) { cv::flip(m, m, 0); }});
    Register("ResizeHalf/INTER_AREA",
             {[](CDib& d) { return d.ChangeImageSize(d.GetWidth() / 2, d.GetHeight() / 2); },
              [](M& m, M& o) { cv::resize(m, o, cv::Size(m.cols / 2, m.rows / 2), 0, 0, cv::INTER_AREA); }});
    Register("ResizeToSlot300x400/INTER_AREA",
             {[](CDib& d) { return d.ChangeImageSize(300, 400); },
              [](M& m, M& o) { cv::resize(m, o, cv::Size(300, 400), 0, 0, cv::INTER_AREA); }});
    Register(
        "ResizeDouble/INTER_LINEAR",
        {[](CDib& d) { return d.ChangeImageSize(d.GetWidth() * 2, d.GetHeight() * 2); },
         [](M& m, M& o) { cv::resize(m, o, cv::Size(m.cols * 2, m.rows * 2), 0, 0, cv::INTER_LINEAR); }});
    Register("ConvertFormat", {[](CDib& d) { return d.ConvertFormat(d.GetBitCount() == 8 ? 24 : 8); },
                               [](M& m, M& o) {
                                   cv::cvtColor(m, o,
                                                m.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGR2GRAY);
                               }});
    Register("AdjustBrightness", {[](CDib& d) { return d.AdjustBrightness(20); },
                                  [](M& m, M&) { cv::add(m, cv::Scalar::all(BrightnessShift(20)), m); }});
    Register("AdjustContrast", {[](CDib& d) { return d.AdjustContrast(20); },
                                [](M& m, M&) {
                                    const double f = ContrastFactor(20);
                                    m.convertTo(m, -1, f, 127.5 * (1 - f));
                                }});
    Register("AdjustColor", {[](CDib& d) { return d.AdjustColor(0, 10, -20, 5); },
                             [](M& m, M& o) {
                                 if (m.channels() == 1) {
                                     cv::cvtColor(m, o, cv::COLOR_GRAY2BGR);
                                     cv::add(o, cv::Scalar(5, -20, 10), o);
                                 } else {
                                     cv::add(m, cv::Scalar(5, -20, 10), m);
                                 }
                             }});
    Register("ChangeToGrayscale",
             {[](CDib& d) { return d.ChangeToGrayscale(0, 0.30, 0.59, 0.11); },
              [](M& m, M& o) { cv::cvtColor(m, o, cv::COLOR_BGR2GRAY); }},
             true);
    Register("CorrectGamma", {[](CDib& d) { return d.CorrectGamma(1.6); },
                              [](M& m, M&) {
                                  static const M table = [] {
                                      M t(1, 256, CV_8U);
                                      for (int x = 0; x < 256; ++x)
                                          t.at<std::uint8_t>(x) = cv::saturate_cast<std::uint8_t>(
                                              std::lround(255.0 * std::pow(x / 255.0, 1.0 / 1.6)));
                                      return t;
                                  }();
                                  cv::LUT(m, table, m);
                              }});
    Register("Negative", {[](CDib& d) { return d.Negative(); }, [](M& m, M&) { cv::bitwise_not(m, m); }});
    Register("LowPass",
             {[](CDib& d) { return d.LowPass(3, 1); },
              [](M& m, M&) { cv::blur(m, m, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE); }});
    Register("HighPass/filter2D", {[](CDib& d) { return d.HighPass(3, 1); },
                                   [](M& m, M&) {
                                       cv::Mat k(3, 3, CV_32F, cv::Scalar(-1.0f / 9));
                                       k.at<float>(1, 1) = 17.0f / 9;
                                       cv::filter2D(m, m, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
                                   }});
    Register("DifferenceEdegeDetect/morphologyEx", {[](CDib& d) { return d.DifferenceEdegeDetect(); },
                                                    [](M& m, M&) {
                                                        cv::morphologyEx(m, m, cv::MORPH_GRADIENT, cv::Mat(),
                                                                         cv::Point(-1, -1), 1,
                                                                         cv::BORDER_REPLICATE);
                                                    }});
    Register("MedianFilter",
             {[](CDib& d) { return d.MedianFilter(); }, [](M& m, M& o) { cv::medianBlur(m, o, 3); }});
    Register("Embossment/filter2D", {[](CDib& d) { return d.Embossment(100); },
                                     [](M& m, M&) {
                                         cv::Mat k = cv::Mat::zeros(3, 3, CV_32F);
                                         k.at<float>(0, 0) = -1;
                                         k.at<float>(2, 2) = 1;
                                         cv::filter2D(m, m, -1, k, cv::Point(-1, -1), 128,
                                                      cv::BORDER_REPLICATE);
                                     }});
    // The display conversion into a buffer kept between calls, as OpenCV writes into the matrix it keeps;
    // and into a fresh vector against a fresh matrix.
    auto kept = std::make_shared<std::vector<std::uint32_t>>();
    Register("ToArgb32TopDownInto/cvtColor",
             {[kept](CDib& d) {
                  d.ToArgb32TopDown(*kept);
                  return !kept->empty();
              },
              [](M& m, M& o) {
                  cv::cvtColor(m, o, m.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
              }});
    Register("ToArgb32TopDown/cvtColor_fresh",
             {[](CDib& d) { return !d.ToArgb32TopDown().empty(); },
              [](M& m, M&) {
                  M fresh;
                  cv::cvtColor(m, fresh, m.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
                  benchmark::DoNotOptimize(fresh.data);
              }});
    // A copy that recycles the block of the one before, against a copy into the matrix kept.
    Register("Clone/copyTo", {[](CDib& d) { return d.Clone() != nullptr; },
                              [](M& m, M& o) {
                                  m.copyTo(o);
                                  benchmark::DoNotOptimize(o.data);
                              }});
    return true;
}();

} // namespace
