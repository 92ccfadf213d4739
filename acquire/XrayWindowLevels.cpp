#include "acquire/XrayWindowLevels.h"

#include "acquire/XrayWindowLevelsKernels.h"
#include "platform/simd/VectorKernels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace {

using xraywindow::kHistogramSize;

bool GeometryFits(std::size_t size, int stride, int rows, int columns) {
    if (stride < 0 || rows < 0 || columns < 0 || columns > stride)
        return false;
    if (rows == 0 || columns == 0)
        return true;
    const std::size_t end = static_cast<std::size_t>(rows - 1) * static_cast<std::size_t>(stride) +
                            static_cast<std::size_t>(columns);
    return end <= size;
}

// The counts a window is found from: counts[v] samples of value v, samples above 4095 counted at 4095.
struct XrayHistogram {
    std::array<std::uint32_t, kHistogramSize> counts{};
    std::uint64_t samples = 0; // how many were counted
};

XrayHistogram CountWindowHistogram(std::span<const std::uint16_t> samples, int stride, int rows,
                                   int columns) {
    if (!GeometryFits(samples.size(), stride, rows, columns))
        rows = columns = 0;

    // Four histograms, one for each sample position modulo 4, added at the end: neighbouring samples
    // of a smooth frame often share a value, and one histogram would make each increment wait for
    // the one before it.
    std::array<std::array<std::uint32_t, kHistogramSize>, 4> parts{};
    auto bin = [](std::uint16_t s) { return s > kHistogramSize - 1 ? kHistogramSize - 1 : s; };
    for (int r = 0; r < rows; ++r) {
        const std::uint16_t* row = samples.data() + static_cast<std::size_t>(r) * stride;
        int c = 0;
        for (; c + 4 <= columns; c += 4) {
            ++parts[0][bin(row[c])];
            ++parts[1][bin(row[c + 1])];
            ++parts[2][bin(row[c + 2])];
            ++parts[3][bin(row[c + 3])];
        }
        for (; c < columns; ++c)
            ++parts[0][bin(row[c])];
    }
    XrayHistogram histogram;
    for (std::size_t v = 0; v < histogram.counts.size(); ++v)
        histogram.counts[v] = parts[0][v] + parts[1][v] + parts[2][v] + parts[3][v];
    histogram.samples = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns);
    return histogram;
}

WindowLevels WindowLevelsOf(const XrayHistogram& histogram) {
    const auto threshold = static_cast<std::uint64_t>(static_cast<double>(histogram.samples) * 0.01);
    const auto& counters = histogram.counts;

    WindowLevels levels{0, kHistogramSize - 1};
    std::uint64_t sum = 0;
    for (levels.low = 0; levels.low < kHistogramSize - 1; ++levels.low) {
        sum += counters[levels.low];
        if (sum >= threshold)
            break;
    }
    sum = 0;
    for (levels.high = kHistogramSize - 1; levels.high > 0; --levels.high) {
        sum += counters[levels.high];
        if (sum >= threshold)
            break;
    }
    return levels;
}

// A large frame's window is found from its tails: an estimate from every kEstimateRowStep-th row bounds
// the values within which the 1 % cut points lie, and only the samples at or beyond those bounds are
// counted exactly. The cut points come from exact counts wherever the tails hold at least 1 % of the
// samples each (checked); else, and for small frames, every sample is counted.
constexpr int kEstimateRowStep = 32;
constexpr std::uint64_t kTailsFrom = std::uint64_t{1} << 16;

int Bin(std::uint16_t s) {
    return s > kHistogramSize - 1 ? kHistogramSize - 1 : s;
}

// Adds each sample of the run at or below `low` or at or above `high` (as a bin) to `counts`.
void CountTailsPlain(const std::uint16_t* run, std::size_t n, int low, int high, std::uint32_t* counts) {
    for (std::size_t c = 0; c < n; ++c) {
        const int v = Bin(run[c]);
        if (v <= low || v >= high)
            ++counts[v];
    }
}

// The window from the tails, or nothing when the tails cannot decide it (see above).
std::optional<WindowLevels> LevelsFromTails(std::span<const std::uint16_t> samples, int stride, int rows,
                                            int columns) {
    const std::uint64_t total = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns);
    if (total < kTailsFrom)
        return std::nullopt;
    auto row = [&](int r) {
        return samples.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(stride);
    };

    // The estimate: bounds at 2 % of the sampled rows' samples from either end.
    std::array<std::uint32_t, kHistogramSize> estimate{};
    std::uint64_t sampled = 0;
    for (int r = 0; r < rows; r += kEstimateRowStep, sampled += static_cast<std::uint64_t>(columns))
        for (int c = 0; c < columns; ++c)
            ++estimate[static_cast<std::size_t>(Bin(row(r)[c]))];
    const std::uint64_t share = sampled / 50 + 1;
    int low = 0, high = kHistogramSize - 1;
    for (std::uint64_t sum = estimate[0]; sum < share && low < kHistogramSize - 1;)
        sum += estimate[static_cast<std::size_t>(++low)];
    for (std::uint64_t sum = estimate[kHistogramSize - 1]; sum < share && high > 0;)
        sum += estimate[static_cast<std::size_t>(--high)];
    if (low + 1 >= high)
        return std::nullopt; // the tails would hold every sample

    XrayHistogram tails;
    tails.samples = total;
    thread_local std::vector<std::uint16_t> packed;
    packed.resize(static_cast<std::size_t>(columns) + 16);
    const auto n = static_cast<std::size_t>(columns);
    [[maybe_unused]] const bool avx2 = simd::UseAvx2Kernels();
    for (int r = 0; r < rows; ++r) {
        std::size_t done = 0;
#ifdef ORVEX_AVX2_KERNELS
        if (avx2)
            done = xraywindow::CountTailsAvx2(row(r), n, low, high, tails.counts.data(), packed.data());
#endif
        CountTailsPlain(row(r) + done, n - done, low, high, tails.counts.data());
    }

    const auto threshold = static_cast<std::uint64_t>(static_cast<double>(total) * 0.01);
    std::uint64_t lowTail = 0, highTail = 0;
    for (int v = 0; v <= low; ++v)
        lowTail += tails.counts[static_cast<std::size_t>(v)];
    for (int v = high; v < kHistogramSize; ++v)
        highTail += tails.counts[static_cast<std::size_t>(v)];
    if (lowTail < threshold || highTail < threshold)
        return std::nullopt;
    // Both cut points lie within the exactly counted values.
    return WindowLevelsOf(tails);
}

} // namespace

WindowLevels FindWindowLevels(std::span<const std::uint16_t> samples, int stride, int rows, int columns) {
    if (GeometryFits(samples.size(), stride, rows, columns))
        if (const std::optional<WindowLevels> levels = LevelsFromTails(samples, stride, rows, columns))
            return *levels;
    return WindowLevelsOf(CountWindowHistogram(samples, stride, rows, columns));
}

std::uint8_t MapToWindow(std::uint16_t sample, WindowLevels levels) {
    // The flat window would divide by zero.
    if (levels.high == levels.low)
        return 0;
    // Outside the window the quotient is at least 256 or at most 0 without dividing: (high - low) /
    // ((high - low) / 256) is exactly 256, the division by 256 being exact. A window made the other
    // way round (high below low) is left to the division.
    if (levels.high > levels.low) {
        if (sample <= levels.low)
            return 255;
        if (sample >= levels.high)
            return 0;
    }
    const double scale = (levels.high - levels.low) / 256.0;
    const double v = (levels.high - static_cast<double>(sample)) / scale;
    if (v >= 255.0)
        return 255;
    if (v <= 0.0)
        return 0;
    return static_cast<std::uint8_t>(v);
}

namespace {

// Samples above `low` are clamped to low + 1..high, so y = high - s stays below the width d and y * m
// (m = ceil(2^32 / d)) below 2^32; the quotient is then at most 255.
ORVEX_VECTORISED void MapByQuotient(const std::uint16_t* samples, std::size_t count, std::uint32_t low,
                                    std::uint32_t high, std::uint32_t m, std::uint8_t* out) {
    for (std::size_t i0 = 0; i0 < count; i0 += 64) {
        // The frame's rows follow each other: the samples ahead are asked for, past this run's end too.
        __builtin_prefetch(samples + i0 + 2048);
        __builtin_prefetch(samples + i0 + 2048 + 32);
        const std::size_t i1 = std::min(count, i0 + 64);
        for (std::size_t i = i0; i < i1; ++i) {
            const std::uint32_t s = samples[i];
            const std::uint32_t y = high - std::clamp(s, low + 1, high);
            out[i] = s <= low ? std::uint8_t{255} : static_cast<std::uint8_t>((y * m) >> 24);
        }
    }
}

} // namespace

void MapToWindow(const std::uint16_t* samples, std::size_t count, WindowLevels levels, std::uint8_t* out) {
    const int width = levels.high - levels.low;
    if (levels.low >= 0 && levels.high <= 65535 && width >= 2 && width <= 4096) {
        const std::uint64_t d = static_cast<std::uint64_t>(width);
        const auto m = static_cast<std::uint32_t>(((std::uint64_t{1} << 32) + d - 1) / d);
        MapByQuotient(samples, count, static_cast<std::uint32_t>(levels.low),
                      static_cast<std::uint32_t>(levels.high), m, out);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        out[i] = MapToWindow(samples[i], levels);
}