/*
 * Maps a start-of-frame marker to its coding and bounds from below the bytes a frame's coded data
 * takes. Unbounded coding, no components or sampling factors outside 1..4 all give 0, which
 * refuses nothing.
 */
#include "platform/dib/JpegFloor.h"

#include <algorithm>

namespace dib {

JpegCoding JpegCodingOf(std::uint8_t code) {
    switch (code) {
    case 0xC0: // baseline
    case 0xC1: // extended sequential
        return JpegCoding::Sequential;
    case 0xC2:
        return JpegCoding::Progressive;
    case 0xC3:
        return JpegCoding::Lossless;
    default:
        return JpegCoding::Unbounded;
    }
}

std::uint64_t JpegFloorBytes(JpegCoding coding, std::uint32_t width, std::uint32_t height,
                             std::span<const JpegSampling> components) {
    if (coding == JpegCoding::Unbounded || components.empty())
        return 0;
    int maxH = 0;
    int maxV = 0;
    for (const JpegSampling& c : components) {
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
            return 0;
        maxH = std::max(maxH, c.h);
        maxV = std::max(maxV, c.v);
    }
    // A component's samples (lossless) or 8 x 8 blocks (DCT) across and down, as the decoder counts
    // them.
    const std::uint64_t unit = coding == JpegCoding::Lossless ? 1 : 8;
    // Rounds side * factor / (maxFactor * unit) up: a width of 100 with h 1, maxH 2 and 8-sample
    // blocks gives (100 + 15) / 16 = 7 blocks.
    const auto across = [](std::uint64_t side, int factor, int maxFactor, std::uint64_t unitSide) {
        const std::uint64_t whole = std::uint64_t(maxFactor) * unitSide;
        return (side * std::uint64_t(factor) + whole - 1) / whole;
    };
    std::uint64_t units = 0;
    for (const JpegSampling& c : components)
        units += across(width, c.h, maxH, unit) * across(height, c.v, maxV, unit);
    const std::uint64_t bitsPerUnit = coding == JpegCoding::Sequential ? 2 : 1;
    // Dividing by 8 rounds down, keeping the bound at or under the true least: one sequential 8 x
    // 8 block gives 2 / 8 = 0 bytes.
    return units * bitsPerUnit / 8;
}

} // namespace dib
