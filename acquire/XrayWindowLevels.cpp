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

    std::array<std::uint32_t, kHistogramSize> counters{};
    for (int r = 0; r < rows; ++r) {
        const std::uint16_t* row = samples.data() + static_cast<std::size_t>(r) * stride;
        for (int c = 0; c < columns; ++c) {
            const std::uint16_t s = row[c];
            ++counters[s > kHistogramSize - 1 ? kHistogramSize - 1 : s];
        }
    }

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
    const double scale = (levels.high - levels.low) / 256.0;
    const double v = (levels.high - static_cast<double>(sample)) / scale;
    if (v >= 255.0)
        return 255;
    if (v <= 0.0)
        return 0;
    return static_cast<std::uint8_t>(v);
}
