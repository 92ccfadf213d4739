#pragma once
// Size of a raw X-ray frame, derived from the byte count the sensor reports.

#include <cstddef>
#include <cstdint>

// The raw frame buffer: room for the largest frame, 1200 x 1600 samples of 16 bits.
inline constexpr std::uint32_t kXrayFrameBufferBytes = 3'840'000;
inline constexpr std::size_t kXrayFrameBufferSamples = kXrayFrameBufferBytes / 2;

struct XrayFrameSize {
    int width = 0;  // samples per row
    int height = 0; // rows

    std::size_t SampleCount() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    // Samples per row that the bitmap keeps: the width rounded down to a multiple of 4.
    int RowWidth() const { return width / 4 * 4; }

    bool operator==(const XrayFrameSize&) const = default;
};

// 3,840,000 bytes: 1200 x 1600; 2,639,360: 910 x 1450 (the last 360 bytes are not used);
// 960,000: 600 x 800; any other count: 455 x 725.
XrayFrameSize GetSensorImageSize(std::uint32_t rawByteCount);
