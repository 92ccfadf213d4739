#pragma once
// Bounds on every picture this folder creates, so a hostile file can never ask for a huge allocation.

#include <cstddef>
#include <cstdint>

namespace dib {

constexpr std::int32_t kMaxSide = 30000;           // pixels per side
constexpr std::size_t kMaxPixelBytes = 512u << 20; // bytes of one picture's pixels (or of a work buffer)
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30; // bytes of a file read whole

// True when a width x height picture of `bytesPerPixel` bytes fits within the limits.
inline bool FitsLimits(std::int64_t width, std::int64_t height, std::int64_t bytesPerPixel) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || bytesPerPixel <= 0)
        return false;
    const std::int64_t rowBytes = (width * bytesPerPixel + 3) & ~std::int64_t{3};
    return rowBytes * height <= static_cast<std::int64_t>(kMaxPixelBytes);
}

} // namespace dib
