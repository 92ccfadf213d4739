#pragma once
// A generated X-ray frame for the simulated sensor: three teeth with crowns, pulp and roots
// over a bright (unattenuated) background, as raw big-endian 16-bit samples of 12-bit range.

#include <cstddef>
#include <cstdint>
#include <vector>

class XrayPhantom {
public:
    // The largest sample value a frame holds: the sensor's 12-bit range.
    static constexpr std::uint16_t kMaxSample = 4095;

    // `width` samples per row, `height` rows, row after row, followed by `padBytes` zero bytes
    // (some frame sizes carry bytes beyond their samples). Sizes of 0 or less give no samples.
    static std::vector<std::uint8_t> Generate(int width, int height, std::size_t padBytes = 0);

    // The sample at column x, row y of a width x height phantom (before noise).
    static std::uint16_t SampleAt(int x, int y, int width, int height);
};
