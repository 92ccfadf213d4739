#pragma once
// Display window of an X-ray frame from its histogram, and the inverted mapping of a sample
// through that window to an 8-bit grey value.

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
