#pragma once
// A rectangle in a window's client coordinates, or in a picture's pixels: left and top inclusive,
// right and bottom exclusive. The browser's layouts, the editor, the video area and the painting of
// pictures all use this one.

#include <cstdint>

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr std::int32_t Width() const { return right - left; }
    constexpr std::int32_t Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    // All four edges zero: a rectangle that was never set.
    constexpr bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr bool Contains(std::int32_t x, std::int32_t y) const {
        return left <= x && x < right && top <= y && y < bottom;
    }
    constexpr bool operator==(const Rect&) const = default;
};
