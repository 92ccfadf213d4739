#include "acquire/XrayWindowLevels.h"

#include <array>
#include <cstddef>

namespace {

constexpr int kHistogramSize = 4096;

bool GeometryFits(std::size_t size, int stride, int rows, int columns) {
    if (stride < 0 || rows < 0 || columns < 0 || columns > stride)
        return false;
    if (rows == 0 || columns == 0)
        return true;
    const std::size_t end = static_cast<std::size_t>(rows - 1) * static_cast<std::size_t>(stride) +
                            static_cast<std::size_t>(columns);
    return end <= size;
}

} // namespace

WindowLevels FindWindowLevels(std::span<const std::uint16_t> samples, int stride, int rows, int columns) {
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
    std::array<std::uint32_t, kHistogramSize> counters{};
    for (std::size_t v = 0; v < counters.size(); ++v)
        counters[v] = parts[0][v] + parts[1][v] + parts[2][v] + parts[3][v];

    const double total = static_cast<double>(rows) * static_cast<double>(columns);
    const auto threshold = static_cast<std::uint64_t>(total * 0.01);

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
