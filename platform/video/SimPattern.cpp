/*
 * Paints the simulated camera's frame directly into a bottom-up BGR24 buffer. Rows are reached
 * from the top through RowFromTop, so the drawing code works in screen coordinates. Each pixel
 * belongs either to the 4-pixel moving bar or to the bars or ramp behind it, and every value is
 * shifted by the brightness. Each row's padding is zeroed. Then, if the counter is shown, its
 * digits are drawn as scaled 3x5 glyphs on a black box through FillRect, which clips to the frame.
 */
#include "platform/video/SimPattern.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// 3 x 5 digit glyphs, one row per 3 low bits, top row first.
constexpr std::array<std::array<std::uint8_t, 5>, 10> kDigits{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 2, 2, 2},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

// BGR of the eight classic bars: white, yellow, cyan, green, magenta, red, blue, black.
constexpr std::array<std::array<std::uint8_t, 3>, 8> kBars{{
    {255, 255, 255},
    {0, 255, 255},
    {255, 255, 0},
    {0, 255, 0},
    {255, 0, 255},
    {0, 0, 255},
    {255, 0, 0},
    {0, 0, 0},
}};

// Shifts the value by brightness-128 and clamps it: brightness 128 leaves 100 as 100, 200 turns
// 100 into 172, and 0 turns 100 into 0.
std::uint8_t Adjust(int value, int brightness) {
    return static_cast<std::uint8_t>(std::clamp(value + brightness - 128, 0, 255));
}

// Row `y` counted from the top of the picture.
std::uint8_t* RowFromTop(std::uint8_t* bottomUp, std::int32_t height, std::size_t stride, std::int32_t y) {
    return bottomUp + static_cast<std::size_t>(height - 1 - y) * stride;
}

void FillRect(std::uint8_t* bottomUp, std::int32_t width, std::int32_t height, std::size_t stride,
              std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h, std::uint8_t grey) {
    // The rectangle is clipped on every side, so glyphs of a long counter that run past the right
    // or bottom edge are simply not drawn.
    const std::int32_t x1 = std::min(width, x0 + w);
    const std::int32_t y1 = std::min(height, y0 + h);
    for (std::int32_t y = std::max(0, y0); y < y1; ++y) {
        std::uint8_t* row = RowFromTop(bottomUp, height, stride, y);
        for (std::int32_t x = std::max(0, x0); x < x1; ++x)
            std::memset(row + static_cast<std::size_t>(x) * 3, grey, 3);
    }
}

} // namespace

void DrawSimPattern(std::uint8_t* bottomUp, std::int32_t width, std::int32_t height, std::size_t stride,
                    std::uint64_t counter, const SimPatternParams& params) {
    if (bottomUp == nullptr || width <= 0 || height <= 0 || stride < static_cast<std::size_t>(width) * 3)
        return;
    const int brightness = std::clamp(params.brightness, 0, 255);
    // The bar moves 4 pixels per frame and wraps around: on a frame 640 wide, counter 170 gives
    // 680 % 640 = 40.
    const std::int32_t barX = static_cast<std::int32_t>((counter * 4) % static_cast<std::uint64_t>(width));
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = RowFromTop(bottomUp, height, stride, y);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* px = row + static_cast<std::size_t>(x) * 3;
            if (x >= barX && x < barX + 4) {
                px[0] = px[1] = px[2] = Adjust(128, brightness);
                continue;
            }
            if (params.kind == SimPatternKind::GreyRamp) {
                // The ramp runs from 0 at the left edge to 255 at the right; max(1, ...) keeps a
                // frame one pixel wide from dividing by zero.
                px[0] = px[1] = px[2] = Adjust(x * 255 / std::max(1, width - 1), brightness);
            } else {
                // Splits the width into 8 equal bands: at width 640, x = 100 gives 800 / 640,
                // which is band 1.
                const auto& bar =
                    kBars[static_cast<std::size_t>(x) * kBars.size() / static_cast<std::size_t>(width)];
                for (int c = 0; c < 3; ++c)
                    px[c] = Adjust(bar[static_cast<std::size_t>(c)], brightness);
            }
        }
        std::memset(row + static_cast<std::size_t>(width) * 3, 0,
                    stride - static_cast<std::size_t>(width) * 3);
    }
    if (!params.showCounter)
        return;
    // Digits 4 pixels per glyph dot (smaller on tiny frames), white on a black box.
    const std::string digits = std::to_string(counter);
    // The dot size grows with the height, height/60 clamped to 1..4: 480 rows give 4, 120 give 2,
    // and 2 give 1.
    const std::int32_t dot = std::clamp(height / 60, 1, 4);
    // Each glyph takes 3 dots plus a gap of one dot, and the box adds a margin of one dot: counter
    // 42 at dot 4 gives a box 2*4*4+4 = 36 wide and 7*4 = 28 high.
    const std::int32_t boxW = static_cast<std::int32_t>(digits.size()) * 4 * dot + dot;
    FillRect(bottomUp, width, height, stride, 0, 0, boxW, 7 * dot, 0);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const auto& glyph = kDigits[static_cast<std::size_t>(digits[i] - '0')];
        const std::int32_t gx = dot + static_cast<std::int32_t>(i) * 4 * dot;
        for (std::int32_t gy = 0; gy < 5; ++gy)
            for (std::int32_t bit = 0; bit < 3; ++bit)
                if (glyph[static_cast<std::size_t>(gy)] & (4 >> bit))
                    FillRect(bottomUp, width, height, stride, gx + bit * dot, dot + gy * dot, dot, dot, 255);
    }
}
