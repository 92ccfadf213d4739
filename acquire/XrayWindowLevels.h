#pragma once
// Display window of an X-ray frame from its histogram, and the inverted mapping of a sample
// through that window to an 8-bit grey value.

#include <cstddef>
#include <cstdint>
#include <span>

struct WindowLevels {
    int high = 4095; // samples at or above it map to 0 (black)
    int low = 0;     // samples at or below it map to 255 (white)

    bool operator==(const WindowLevels&) const = default;
};

// The cut points at 1 % of the samples from either end of the histogram of the first `columns`
// samples of each of `rows` rows, row r starting at sample r * stride; samples above 4095 count
// as 4095. A geometry that does not fit `samples` (negative values, columns beyond the stride,
// rows beyond the end) counts no sample and gives low 0, high 4095.
WindowLevels FindWindowLevels(std::span<const std::uint16_t> samples, int stride, int rows, int columns);

// (high - s) / ((high - low) / 256), truncated toward zero and clamped to 0..255: low and below
// give 255, high and above give 0. A flat window (high == low) gives 0 for every sample.
std::uint8_t MapToWindow(std::uint16_t sample, WindowLevels levels);

// MapToWindow of each of the `count` samples at `samples`, into `out`. For the windows a histogram gives
// (0 <= low < high <= 4095, and any window up to 4096 wide) in integers: the quotient of the
// definition is 256 (high - s) / (high - low), and its truncation is floor((high - s) * ceil(2^32 /
// (high - low)) / 2^24), exact for every sample of a window of that width; other windows sample by sample.
void MapToWindow(const std::uint16_t* samples, std::size_t count, WindowLevels levels, std::uint8_t* out);
