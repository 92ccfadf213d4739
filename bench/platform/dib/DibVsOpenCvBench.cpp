// Every CDib operation side by side with its OpenCV counterpart, on the same pixels, one thread each:
// a 1200 x 1600 8-bit picture (an intraoral X-ray) and a 4000 x 3000 24-bit one (a camera photo); then
// the large picture again with every core on both sides ("all_cores").
// Each iteration times our operation and then OpenCV's, so both see the same machine state; the
// counters give the medians and their ratio (ours / OpenCV, below 1 when ours is faster).

#include "platform/dib/Dib.h"
#include "platform/dib/DibThreads.h"

#include "bench/platform/dib/DibBenchScenes.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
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

// One side of a comparison. `fresh` operations change the picture's size or format, so ours starts
// from a fresh copy each time (taken outside the timing) while OpenCV writes into a matrix it keeps.
struct Pair {
    std::function<bool(CDib&)> ours;
    std::function<void(cv::Mat& picture, cv::Mat& out)> theirs;
    bool fresh = false;
};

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
    for (const Run& run : runs) {
        const Format f = run.format;
        const bool allCores = run.allCores;
        const std::string label = name + "/" + f.name + (allCores ? "/all_cores" : "");
        benchmark::RegisterBenchmark(
            label.c_str(),
            [f, pair, allCores](benchmark::State& state) {
                cv::setNumThreads(allCores ? -1 : 1);
                dib::SetThreadLimit(allCores ? 0 : 1);
                const CDib scene = MakeScene(f);
                std::unique_ptr<CDib> ours = scene.Clone();
                std::unique_ptr<CDib> theirsPicture = scene.Clone();
                cv::Mat theirs = MatOf(*theirsPicture);
                cv::Mat out;
                std::vector<double> oursMs, theirsMs;
                using Clock = std::chrono::steady_clock;
                for (auto _ : state) {
                    if (pair.fresh) {
                        state.PauseTiming();
                        ours = scene.Clone();
                        state.ResumeTiming();
                    }
                    const auto t0 = Clock::now();
                    benchmark::DoNotOptimize(pair.ours(*ours));
                    const auto t1 = Clock::now();
                    pair.theirs(theirs, out);
                    benchmark::ClobberMemory();
                    const auto t2 = Clock::now();
                    oursMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                    theirsMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
                }
                const double a = Median(oursMs), b = Median(theirsMs);
                state.counters["ours_ms"] = a;
                state.counters["opencv_ms"] = b;
                state.counters["ratio"] = b > 0 ? a / b : 0;
            })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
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
              [](M& m, M& o) { cv::resize(m, o, cv::Size(m.cols / 2, m.rows / 2), 0, 0, cv::INTER_AREA); },
              true});
    Register("ResizeToSlot300x400/INTER_AREA",
             {[](CDib& d) { return d.ChangeImageSize(300, 400); },
              [](M& m, M& o) { cv::resize(m, o, cv::Size(300, 400), 0, 0, cv::INTER_AREA); }, true});
    Register("ResizeDouble/INTER_LINEAR",
             {[](CDib& d) { return d.ChangeImageSize(d.GetWidth() * 2, d.GetHeight() * 2); },
              [](M& m, M& o) { cv::resize(m, o, cv::Size(m.cols * 2, m.rows * 2), 0, 0, cv::INTER_LINEAR); },
              true});
    Register(
        "ConvertFormat",
        {[](CDib& d) { return d.ConvertFormat(d.GetBitCount() == 8 ? 24 : 8); },
         [](M& m, M& o) { cv::cvtColor(m, o, m.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGR2GRAY); },
         true});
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
                             },
                             true});
    Register("ChangeToGrayscale",
             {[](CDib& d) { return d.ChangeToGrayscale(0, 0.30, 0.59, 0.11); },
              [](M& m, M& o) { cv::cvtColor(m, o, cv::COLOR_BGR2GRAY); }, true},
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
    Register("ToArgb32TopDown/cvtColor",
             {[](CDib& d) { return !d.ToArgb32TopDown().empty(); },
              [](M& m, M& o) {
                  cv::cvtColor(m, o, m.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
              }});
    // The same into a vector kept between calls, as OpenCV writes into the matrix it keeps; and the fresh
    // vector against a fresh matrix.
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
    Register("Clone", {[](CDib& d) { return d.Clone() != nullptr; },
                       [](M& m, M& o) {
                           o = m.clone();
                           benchmark::DoNotOptimize(o.data);
                       }});
    return true;
}();

} // namespace
