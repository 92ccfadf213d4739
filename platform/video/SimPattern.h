#pragma once
// The picture of the simulated camera: colour bars (or a grey ramp) with a bar that moves by one
// step per frame and the frame counter written in large digits at the top left.

#include <cstddef>
#include <cstdint>

enum class SimPatternKind : std::int32_t { ColourBars = 0, GreyRamp = 1 };

struct SimPatternParams {
    SimPatternKind kind = SimPatternKind::ColourBars;
    std::int32_t brightness = 128; // 0..255, 128 leaves the pattern as it is
    bool showCounter = true;
};

// Draws frame number `counter` into a BGR24 bottom-up buffer of `stride` bytes per row.
void DrawSimPattern(std::uint8_t* bottomUp, std::int32_t width, std::int32_t height, std::size_t stride,
                    std::uint64_t counter, const SimPatternParams& params);
