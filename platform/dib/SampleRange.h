#pragma once
// How 16-bit grey samples become 8-bit grey levels.
//
// A file that declares its range (TIFF's SMinSampleValue and SMaxSampleValue) is mapped linearly
// from its low to its high value. Otherwise the map runs from 0 to the top of the bits that the
// samples need (12-bit sensor data in 16-bit samples keeps its full contrast), where the samples'
// top is a robust one: the largest value once the brightest thousandth of the samples is set
// aside, so a few hot pixels cannot darken the whole picture. Values beyond the range are clamped.

#include <cstdint>
#include <vector>

namespace dib {

struct SampleRange {
    std::int32_t low = 0;
    std::int32_t high = 65535; // above low

    std::uint8_t Level(std::int32_t value) const {
        if (value <= low)
            return 0;
        if (value >= high)
            return 255;
        const std::int64_t span = std::int64_t{high} - low;
        return static_cast<std::uint8_t>(((std::int64_t{value} - low) * 255 + span / 2) / span);
    }
};

// Counts of the sample values 0..65535 (negative samples counted as 0).
using SampleHistogram = std::vector<std::uint64_t>;

// The range from 0 for samples without a declared one (see above).
SampleRange RobustRange(const SampleHistogram& histogram);

} // namespace dib
