// One full 1200 x 1600 X-ray frame through calibration (offset, gain, pixel map), windowing and
// the 8-bit bitmap write, as the acquisition poll runs it; and each step on its own.

#include "acquire/XrayBitmap.h"
#include "acquire/XrayCorrection.h"
#include "acquire/XrayFrameSize.h"
#include "acquire/XrayWindowLevels.h"
#include "tests/support/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

constexpr std::uint32_t kRawBytes = 3'840'000;
constexpr int kWidth = 1200, kHeight = 1600;
constexpr std::size_t kCount = std::size_t{kWidth} * kHeight;
constexpr unsigned kDefects = 2000;

using Samples = std::vector<std::uint16_t>;

void PutBigEndian(const std::string& path, const Samples& samples) {
    std::string bytes;
    bytes.reserve(samples.size() * 2);
    for (std::uint16_t s : samples) {
        bytes += static_cast<char>(s >> 8);
        bytes += static_cast<char>(s & 0xFF);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// A working folder with the settings and the calibration files of sensor B1, and a phantom
// frame: a tooth-like gradient with noise in the sensor's 12-bit range.
struct Fixture {
    Fixture() {
        if (!dir.Ok())
            std::abort();
        std::ofstream("orvex.ini") << "[Setting]\r\nXraySensorID=B1\r\nXrayOffsetCr=1\r\n"
                                      "XrayGainCorr=1\r\nXrayPixelCorr=1\r\n";
        std::mt19937 random(7);
        std::uniform_int_distribution<int> noise(0, 63);
        Samples offset(kCount), gain(kCount);
        frame.assign(kXrayFrameBufferSamples, 0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t i = std::size_t(y) * kWidth + x;
                offset[i] = static_cast<std::uint16_t>(80 + noise(random));
                gain[i] = static_cast<std::uint16_t>(900 + noise(random) * 3);
                frame[i] = static_cast<std::uint16_t>(400 + (x * 2 + y) % 3000 + noise(random));
            }
        }
        PutBigEndian("B1_Offset Image", offset);
        PutBigEndian("B1_Gain Image", gain);
        std::string map = "SPXM";
        auto put16 = [&map](unsigned v) {
            map += static_cast<char>(v >> 8);
            map += static_cast<char>(v & 0xFF);
        };
        put16(kWidth);
        put16(kHeight);
        put16(kDefects >> 16);
        put16(kDefects & 0xFFFF);
        std::uniform_int_distribution<int> column(0, kWidth - 1), row(0, kHeight - 1);
        for (unsigned d = 0; d < kDefects; ++d) {
            put16(static_cast<unsigned>(column(random)));
            put16(static_cast<unsigned>(row(random)));
        }
        std::ofstream("B1_Pixel Map", std::ios::binary) << map;
        // Calibration files are made long before frames arrive: dated an hour back, as the program
        // sees them, their samples are kept between frames.
        for (const char* name : {"B1_Offset Image", "B1_Gain Image", "B1_Pixel Map"}) {
            timespec times[2]{};
            ::clock_gettime(CLOCK_REALTIME, &times[0]);
            times[0].tv_sec -= 3600;
            times[1] = times[0];
            ::utimensat(AT_FDCWD, name, times, 0);
        }
    }
    testsupport::ScratchDir dir{testsupport::ScratchDir::kEnter, "orvex-xraybench"};
    Samples frame;
};

// Every calibration on, with the files of sensor B1.
const XrayCorrectionSwitches kSwitches{"B1", true, true, true};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_CorrectWindowWriteFullFrame(benchmark::State& state) {
    Fixture& f = TheFixture();
    Samples frame(f.frame.size());
    for (auto _ : state) {
        state.PauseTiming();
        frame = f.frame;
        state.ResumeTiming();
        CorrectXrayImage(frame, kRawBytes, kSwitches);
        std::filesystem::remove(kXrayBitmapPath);
        if (!WriteXrayBitmap(frame, kRawBytes))
            state.SkipWithError("bitmap not written");
    }
}
BENCHMARK(BM_CorrectWindowWriteFullFrame)->Unit(benchmark::kMillisecond);

void BM_CorrectFullFrame(benchmark::State& state) {
    Fixture& f = TheFixture();
    Samples frame(f.frame.size());
    for (auto _ : state) {
        state.PauseTiming();
        frame = f.frame;
        state.ResumeTiming();
        CorrectXrayImage(frame, kRawBytes, kSwitches);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_CorrectFullFrame)->Unit(benchmark::kMillisecond);

// What the acquisition does with a frame before the bitmap file: calibration, then the window and
// the mapping of every sample through it, as the bitmap writer maps them.
void BM_CorrectAndWindowFullFrame(benchmark::State& state) {
    Fixture& f = TheFixture();
    Samples frame(f.frame.size());
    std::vector<std::uint8_t> pixels(kCount);
    for (auto _ : state) {
        state.PauseTiming();
        frame = f.frame;
        state.ResumeTiming();
        CorrectXrayImage(frame, kRawBytes, kSwitches);
        MapToWindow(frame.data(), kCount, FindWindowLevels(frame, kWidth, kHeight, kWidth), pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_CorrectAndWindowFullFrame)->Unit(benchmark::kMillisecond);

void BM_FindWindowLevelsFullFrame(benchmark::State& state) {
    const Fixture& f = TheFixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindWindowLevels(f.frame, kWidth, kHeight, kWidth));
}
BENCHMARK(BM_FindWindowLevelsFullFrame)->Unit(benchmark::kMillisecond);

void BM_WriteBitmapFullFrame(benchmark::State& state) {
    const Fixture& f = TheFixture();
    for (auto _ : state)
        if (!WriteXrayBitmap(f.frame, kRawBytes))
            state.SkipWithError("bitmap not written");
}
BENCHMARK(BM_WriteBitmapFullFrame)->Unit(benchmark::kMillisecond);

} // namespace
