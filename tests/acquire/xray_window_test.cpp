// Frame sizes by byte count, the histogram window and the inverted 8-bit mapping.

#include "acquire/XrayFrameSize.h"
#include "acquire/XrayWindowLevels.h"
#include "platform/simd/VectorKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using Samples = std::vector<std::uint16_t>;

struct SizeCase {
    std::uint32_t rawBytes;
    int width, height, rowWidth;
};

class FrameSizeTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FrameSizeTable, WidthHeightAndRowWidthByByteCount) {
    const SizeCase c = GetParam();
    const XrayFrameSize size = GetSensorImageSize(c.rawBytes);
    EXPECT_EQ(size, (XrayFrameSize{c.width, c.height}));
    EXPECT_EQ(size.RowWidth(), c.rowWidth);
    // Every size fits the raw frame buffer.
    EXPECT_LE(size.SampleCount(), kXrayFrameBufferSamples);
}

INSTANTIATE_TEST_SUITE_P(
    ByteCounts, FrameSizeTable,
    ::testing::Values(SizeCase{3'840'000, 1200, 1600, 1200}, SizeCase{2'639'360, 910, 1450, 908},
                      SizeCase{960'000, 600, 800, 600}, SizeCase{3'839'998, 455, 725, 452},
                      SizeCase{2'639'000, 455, 725, 452}, SizeCase{0, 455, 725, 452},
                      SizeCase{0xFFFFFFFFu, 455, 725, 452}),
    [](const ::testing::TestParamInfo<SizeCase>& p) { return "Bytes" + std::to_string(p.param.rawBytes); });

struct LevelsCase {
    const char* name;
    Samples samples;
    int stride, rows, columns;
    WindowLevels expected;
};

Samples Filled(std::size_t n, std::uint16_t value) {
    return Samples(n, value);
}

Samples TwoLevel(std::size_t n, std::uint16_t first, std::uint16_t second) {
    Samples s(n, first);
    std::fill(s.begin() + static_cast<std::ptrdiff_t>(n / 2), s.end(), second);
    return s;
}

// 1000 samples at 500 (t = 10) with `lowOnes` of them at 0 and `highOnes` at 4000.
Samples WithTails(int lowOnes, int highOnes) {
    Samples s(1000, 500);
    std::fill_n(s.begin(), lowOnes, 0);
    std::fill_n(s.end() - highOnes, highOnes, 4000);
    return s;
}

// 10 rows of stride 12: 10 used columns at 1000 or 3000, 2 padding columns at 0 and 65535 that
// would move both cut points if they were counted (20 of 100 used samples is above t = 1).
Samples Padded() {
    Samples s;
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c)
            s.push_back(r < 5 ? 1000 : 3000);
        s.push_back(0);
        s.push_back(65535);
    }
    return s;
}

class WindowLevelCases : public ::testing::TestWithParam<LevelsCase> {};

TEST_P(WindowLevelCases, CutPointsAtOnePercent) {
    const LevelsCase& c = GetParam();
    EXPECT_EQ(FindWindowLevels(c.samples, c.stride, c.rows, c.columns), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WindowLevelCases,
    ::testing::Values(LevelsCase{"flat", Filled(400, 2000), 20, 20, 20, {2000, 2000}},
                      LevelsCase{"two_level", TwoLevel(400, 1000, 3000), 20, 20, 20, {3000, 1000}},
                      // Samples above 4095 count as 4095.
                      LevelsCase{"clamped", Filled(400, 50000), 20, 20, 20, {4095, 4095}},
                      LevelsCase{"clamped_upper_half", TwoLevel(400, 100, 65535), 20, 20, 20, {4095, 100}},
                      // The tails reach t = 10 exactly at 10 samples, not at 9.
                      LevelsCase{"tails_below_threshold", WithTails(9, 9), 100, 10, 100, {500, 500}},
                      LevelsCase{"tails_at_threshold", WithTails(10, 10), 100, 10, 100, {4000, 0}},
                      LevelsCase{"stride_wider_than_columns", Padded(), 12, 10, 10, {3000, 1000}},
                      // Fewer than 100 samples: t = 0.
                      LevelsCase{"threshold_zero", Filled(99, 2000), 99, 1, 99, {4095, 0}},
                      LevelsCase{"no_rows", Filled(10, 2000), 10, 0, 10, {4095, 0}},
                      // Geometries that do not fit the samples count nothing.
                      LevelsCase{"rows_beyond_buffer", Filled(400, 2000), 20, 21, 20, {4095, 0}},
                      LevelsCase{"columns_beyond_stride", Filled(400, 2000), 20, 20, 21, {4095, 0}},
                      LevelsCase{"negative_rows", Filled(400, 2000), 20, -1, 20, {4095, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowLevels, FullFrameThresholdIsOnePercent) {
    // 1200 x 1600: t = 19,200. 19,199 samples at 0 leave low at the body's value, 19,200 move it.
    Samples frame(1200 * 1600, 2000);
    std::fill_n(frame.begin(), 19'199, 0);
    EXPECT_EQ(FindWindowLevels(frame, 1200, 1600, 1200).low, 2000);
    frame[19'199] = 0;
    EXPECT_EQ(FindWindowLevels(frame, 1200, 1600, 1200).low, 0);
}

TEST(MapToWindow, InvertedLinearWithClampedEnds) {
    const WindowLevels levels{3000, 1000};
    EXPECT_EQ(MapToWindow(1000, levels), 255); // quotient 256, clamped
    EXPECT_EQ(MapToWindow(0, levels), 255);
    EXPECT_EQ(MapToWindow(3000, levels), 0);
    EXPECT_EQ(MapToWindow(65535, levels), 0); // above 4095 keeps its value and maps to 0
    EXPECT_EQ(MapToWindow(2000, levels), 128);
    EXPECT_EQ(MapToWindow(2999, levels), 0);   // 0.128 truncates to 0
    EXPECT_EQ(MapToWindow(1005, levels), 255); // 255.36
    EXPECT_EQ(MapToWindow(1008, levels), 254); // 254.98 truncates
}

TEST(MapToWindow, FlatWindowGivesZeroEverywhere) {
    const WindowLevels flat{2000, 2000};
    for (std::uint16_t s : {0, 1999, 2000, 2001, 4095, 65535})
        EXPECT_EQ(MapToWindow(s, flat), 0) << s;
}

} // namespace

TEST(MapToWindow, EverySampleAsTheDivisionGivesIt) {
    // Samples outside the window are answered without dividing; every sample must still map as
    // (high - s) / ((high - low) / 256), truncated and clamped, maps it.
    for (const WindowLevels levels : {WindowLevels{3000, 1000}, WindowLevels{4095, 0}, WindowLevels{1, 0},
                                      WindowLevels{2049, 2047}, WindowLevels{100, 3000}}) {
        const double scale = (levels.high - levels.low) / 256.0;
        for (int s = 0; s < 65536; ++s) {
            const double v = (levels.high - static_cast<double>(s)) / scale;
            const int expected = v >= 255.0 ? 255 : v <= 0.0 ? 0 : static_cast<int>(v);
            ASSERT_EQ(MapToWindow(static_cast<std::uint16_t>(s), levels), expected)
                << s << " in " << levels.low << ".." << levels.high;
        }
    }
}

TEST(WindowLevels, RowsOfAnyLengthCountEverySample) {
    // The histogram is kept in four parts by position; rows whose length is no multiple of four, and
    // a stride beyond the columns, still count each sample once.
    Samples frame(7 * 5, 4095);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            frame[static_cast<std::size_t>(r * 7 + c)] =
                static_cast<std::uint16_t>(r * 5 + c < 12 ? 100 : 200);
    // 25 samples: threshold 0, so the cut points are the extremes.
    EXPECT_EQ(FindWindowLevels(frame, 7, 5, 5), (WindowLevels{4095, 0}));
    Samples tall;
    for (int k = 0; k < 20; ++k)
        tall.insert(tall.end(), frame.begin(), frame.end());
    // 100 rows of 5 = 500 samples, threshold 5: 12 of every 25 are 100, the rest 200.
    EXPECT_EQ(FindWindowLevels(tall, 7, 100, 5), (WindowLevels{200, 100}));
}

TEST(MapToWindow, RunsMapEverySampleAsOneSampleAtATime) {
    // Every window of width 1 to 4096 at the bottom of the range, and at some other places, with every
    // sample from just below the window to just above it and the extremes: the run form computes the
    // integer quotient, which must equal the division for each of them.
    std::vector<std::uint16_t> samples;
    std::vector<std::uint8_t> mapped;
    auto check = [&](WindowLevels levels) {
        samples.clear();
        for (int s = std::max(levels.low - 2, 0); s <= std::min(levels.high + 2, 65535); ++s)
            samples.push_back(static_cast<std::uint16_t>(s));
        samples.insert(samples.end(), {0, 65535});
        mapped.assign(samples.size(), 0xAA);
        MapToWindow(samples.data(), samples.size(), levels, mapped.data());
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (mapped[i] != MapToWindow(samples[i], levels))
                return ::testing::AssertionFailure()
                       << "sample " << samples[i] << " in " << levels.low << ".." << levels.high
                       << " maps to " << int{mapped[i]} << ", not " << int{MapToWindow(samples[i], levels)};
        return ::testing::AssertionSuccess();
    };
    for (int width = 0; width <= 4096; ++width) {
        ASSERT_TRUE(check(WindowLevels{width, 0}));
        ASSERT_TRUE(check(WindowLevels{4095, 4095 - std::min(width, 4095)}));
    }
    // Windows the histogram never gives go sample by sample: wider, reversed, beyond 16 bits.
    for (const WindowLevels levels : {WindowLevels{5000, 0}, WindowLevels{65535, 1}, WindowLevels{100, 3000},
                                      WindowLevels{70000, 60000}, WindowLevels{10, -5}})
        EXPECT_TRUE(check(levels));
}

namespace {

// The definition: every counted sample in one histogram, then the 1 % cut points from either end.
WindowLevels ReferenceLevels(const Samples& samples, int stride, int rows, int columns) {
    std::vector<std::uint64_t> counts(4096, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            ++counts[std::min<std::uint16_t>(samples[static_cast<std::size_t>(r) * stride + c], 4095)];
    const auto threshold = static_cast<std::uint64_t>(static_cast<double>(rows) * columns * 0.01);
    WindowLevels levels{4095, 0};
    std::uint64_t sum = 0;
    for (levels.low = 0; levels.low < 4095; ++levels.low)
        if ((sum += counts[static_cast<std::size_t>(levels.low)]) >= threshold)
            break;
    sum = 0;
    for (levels.high = 4095; levels.high > 0; --levels.high)
        if ((sum += counts[static_cast<std::size_t>(levels.high)]) >= threshold)
            break;
    return levels;
}

} // namespace

TEST(WindowLevels, LargeFramesGiveTheCutPointsOfTheirWholeHistogram) {
    // Large frames find their window from an estimate and exact counts of the tails; frames that mislead
    // the estimate (rows it samples unlike the others) and frames whose tails hold everything must still
    // give the cut points of the whole histogram.
    struct Frame {
        const char* name;
        int stride, rows, columns;
        std::function<std::uint16_t(int r, int c, std::uint32_t noise)> sample;
    };
    const Frame frames[] = {
        {"noisy gradient", 1200, 1600, 1200,
         [](int r, int c, std::uint32_t n) {
             return static_cast<std::uint16_t>(400 + (2 * c + r) % 3000 + n % 64);
         }},
        {"clamped tails, dropped columns", 910, 1450, 908,
         [](int r, int c, std::uint32_t n) {
             return static_cast<std::uint16_t>(c < 30 ? 60000 + n % 5000
                                                      : (r < 20 ? n % 40 : 1000 + n % 2000));
         }},
        {"sampled rows unlike the others", 1200, 1600, 1200,
         [](int r, int, std::uint32_t n) {
             return static_cast<std::uint16_t>(r % 32 == 0 ? n % 4096 : 2000 + n % 3);
         }},
        {"sampled rows hide a dark band", 600, 800, 600,
         [](int r, int, std::uint32_t n) {
             return static_cast<std::uint16_t>(r % 32 == 0 ? 1500 + n % 1000
                                                           : (r % 32 < 3 ? 10 : 1500 + n % 1000));
         }},
        {"flat", 455, 725, 452, [](int, int, std::uint32_t) { return std::uint16_t{2345}; }},
        {"two levels", 1200, 1600, 1200,
         [](int r, int c, std::uint32_t) {
             return static_cast<std::uint16_t>((r * 1200 + c) % 100 == 0 ? 5 : 3000);
         }},
    };
    for (const Frame& f : frames) {
        Samples samples(static_cast<std::size_t>(f.stride) * f.rows, 0);
        std::uint32_t seed = 5;
        for (int r = 0; r < f.rows; ++r)
            for (int c = 0; c < f.stride; ++c) {
                seed = seed * 1664525u + 1013904223u;
                samples[static_cast<std::size_t>(r) * f.stride + c] =
                    c < f.columns ? f.sample(r, c, seed >> 8) : 0;
            }
        EXPECT_EQ(FindWindowLevels(samples, f.stride, f.rows, f.columns),
                  ReferenceLevels(samples, f.stride, f.rows, f.columns))
            << f.name;
    }
}

TEST(WindowLevels, PlainTailCountFindsWhatTheVectorCountFinds) {
    // Machines without AVX2 count the tails of a large frame with the plain loop: both counts must give
    // the cut points of the whole histogram, rows of odd length and samples beyond 4095 included.
    const int stride = 1203, rows = 1600, columns = 1201;
    Samples samples(static_cast<std::size_t>(stride) * rows, 0);
    std::uint32_t seed = 11;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t n = seed >> 8;
            samples[static_cast<std::size_t>(r) * stride + c] =
                static_cast<std::uint16_t>(c % 97 == 0 ? 4000 + n % 9000 : 300 + (3 * c + r) % 2500 + n % 50);
        }
    const WindowLevels want = ReferenceLevels(samples, stride, rows, columns);
    for (bool avx2 : {true, false}) {
        simd::SetAvx2Kernels(avx2);
        EXPECT_EQ(FindWindowLevels(samples, stride, rows, columns), want) << (avx2 ? "vector" : "plain");
    }
    simd::SetAvx2Kernels(true);
}
