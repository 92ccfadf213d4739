// Image store timings: writing a picture and reading it back, replaying a history, saving one.
#include "bench/imagestore/StoreBenchFolder.h"
#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"
#include "platform/dib/Dib.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Each row is reached through GetStride, and only its first width * (bits / 8) bytes are filled
// with (x * 7 + y * 3) cut to 8 bits; at x = 40, y = 1 that is 283, stored as 27.
CDib MakePicture(std::int32_t width, std::int32_t height, int bits) {
    CDib picture;
    picture.Create(width, height, bits);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.GetBits() + std::size_t(y) * picture.GetStride();
        for (std::size_t x = 0; x < std::size_t(width) * (bits / 8); ++x)
            row[x] = std::uint8_t(x * 7 + y * 3);
    }
    return picture;
}

// Each iteration times both the write and the read of the same file. A failure only marks the run
// as errored, so the loop still goes on.
void WriteAndReadBack(benchmark::State& state) {
    EnterScratchFolder();
    const CDib picture =
        MakePicture(std::int32_t(state.range(0)), std::int32_t(state.range(1)), int(state.range(2)));
    CDcmConverter converter;
    const std::string path = GetImageFilePath(1, 1, 1);
    for (auto _ : state) {
        if (converter.convertCdib2Dcm(&picture, path, 1, 1, 1, 0, "aa", "bb", "cc") != 0)
            state.SkipWithError("write failed");
        CDib back;
        if (converter.ReadDcmFile(&back, path, nullptr) != 0 || back.IsEmpty())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(back.GetBits());
    }
}

// The same file is written over in every iteration, and only the write is timed.
void Write(benchmark::State& state) {
    EnterScratchFolder();
    const CDib picture =
        MakePicture(std::int32_t(state.range(0)), std::int32_t(state.range(1)), int(state.range(2)));
    CDcmConverter converter;
    for (auto _ : state) {
        if (converter.convertCdib2Dcm(&picture, GetImageFilePath(1, 1, 2), 1, 2, 1, 0, "aa", "bb", "cc") != 0)
            state.SkipWithError("write failed");
    }
}

void Read(benchmark::State& state) {
    EnterScratchFolder();
    const CDib picture =
        MakePicture(std::int32_t(state.range(0)), std::int32_t(state.range(1)), int(state.range(2)));
    CDcmConverter converter;
    const std::string path = GetImageFilePath(1, 1, 3);
    // The file is written once, before timing, and its result is not checked. A missing file then
    // shows up as "read failed" in the loop.
    converter.convertCdib2Dcm(&picture, path, 1, 3, 1, 0, "aa", "bb", "cc");
    for (auto _ : state) {
        CDib back;
        if (converter.ReadDcmFile(&back, path, nullptr) != 0 || back.IsEmpty())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(back.GetBits());
    }
}

// 50 actions cycling through every action type, replayed on a 1200x1600 8-bit picture.
void Replay50Actions(benchmark::State& state) {
    const PicActionType types[] = {PA_ROTATE90,  PA_ROTATE180,  PA_ROTATE270, PA_FLIPHORZ,
                                   PA_FLIPVERT,  PA_BRIGHTNESS, PA_CONTRAST,  PA_COLOR,
                                   PA_GRAYSCALE, PA_GAMMA,      PA_NEGATIVE,  PA_LOWPASS,
                                   PA_HIGHPASS,  PA_EDGE,       PA_MEDIAN,    PA_EMBOSS};
    PicActions history{};
    history.saves[0].actionNum = 50;
    // Taking k % 16 over 50 actions runs through all 16 types three times (48 actions) and then
    // adds ROTATE90 and ROTATE180 once more.
    for (int k = 0; k < 50; ++k) {
        const PicActionType t = types[k % 16];
        const std::int32_t value = (t == PA_BRIGHTNESS || t == PA_CONTRAST) ? 256 + 10
                                   : t == PA_COLOR                          ? EncodeColorValue(5, 0, -5)
                                                                            : 0;
        history.saves[0].actions[k] = {t, value};
    }
    // A nonzero argument replaces the whole list with the first five types (three rotations and
    // two flips), each with value 0.
    const bool geometryOnly = state.range(0) != 0;
    if (geometryOnly)
        for (int k = 0; k < 50; ++k)
            history.saves[0].actions[k] = {types[k % 5], 0};
    const CDib stored = MakePicture(1200, 1600, 8);
    CDcmConverter converter;
    for (auto _ : state) {
        // The working picture is rebuilt from the stored bytes in every iteration, so each replay
        // starts from the same pixels. Making that copy is not counted in the time.
        state.PauseTiming();
        CDib working;
        working.Create(stored.GetHandle()->data(), stored.GetHandle()->size());
        state.ResumeTiming();
        converter.ImplementAction(&working, &history);
        benchmark::DoNotOptimize(working.GetBits());
    }
}

// Saving a history rewrites the whole file (through a temporary beside it).
void SaveHistory(benchmark::State& state) {
    EnterScratchFolder();
    const CDib picture = MakePicture(1920, 1080, 24);
    CDcmConverter converter;
    const std::string path = GetImageFilePath(1, 1, 4);
    // The file is written once; each iteration then saves a history of one negative onto it.
    converter.convertCdib2Dcm(&picture, path, 1, 4, 1, 0, "aa", "bb", "cc");
    for (auto _ : state) {
        PicActions history{};
        history.saves[0].actionNum = 1;
        history.saves[0].actions[0] = {PA_NEGATIVE, 0};
        if (converter.SaveDcmFile(path, &history) != 0)
            state.SkipWithError("save failed");
    }
}

} // namespace

// Each Args triple is the width, height and bits per pixel, read back as state.range(0), (1) and
// (2).
BENCHMARK(WriteAndReadBack)->Args({1200, 1600, 8})->Args({1920, 1080, 24})->Unit(benchmark::kMillisecond);
BENCHMARK(Write)->Args({1200, 1600, 8})->Args({1920, 1080, 24})->Unit(benchmark::kMillisecond);
BENCHMARK(Read)->Args({1200, 1600, 8})->Args({1920, 1080, 24})->Unit(benchmark::kMillisecond);
// Arg 0 runs the mixed list of actions and Arg 1 the geometry-only list.
BENCHMARK(Replay50Actions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveHistory)->Unit(benchmark::kMillisecond);
