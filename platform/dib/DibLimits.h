#pragma once
// Bounds on every picture this folder creates, so a hostile file can never ask for a huge allocation.
//
// One test decides whether a picture may exist: PictureFits, by the bytes a pixel of the picture
// really takes (1 for 8-bit grey, 3 for 24-bit). CDib::Create, every loader and the DICOM reader ask it
// about the picture they are about to make, so a picture that can be made can also be saved and read
// back. A loader's own larger work buffer is bounded separately by WorkBufferFits.

#include <cstddef>
#include <cstdint>

namespace dib {

constexpr std::int32_t kMaxSide = 30000;           // pixels per side
constexpr std::size_t kMaxPixelBytes = 512u << 20; // bytes of one picture's pixels (or of a work buffer)
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30; // bytes of a file read whole

// True when both sides are within 1..kMaxSide.
inline bool SidesFit(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// True when a width x height picture of `bitCount` bits per pixel (8 or 24), rows padded to 4 bytes,
// fits within the limits.
inline bool PictureFits(std::int64_t width, std::int64_t height, int bitCount) {
    if (!SidesFit(width, height) || (bitCount != 8 && bitCount != 24))
        return false;
    const std::int64_t rowBytes = (width * (bitCount / 8) + 3) & ~std::int64_t{3};
    return rowBytes * height <= static_cast<std::int64_t>(kMaxPixelBytes);
}

// True when a loader's work buffer of `bytes` bytes fits within the limits.
inline bool WorkBufferFits(std::uint64_t bytes) {
    return bytes <= kMaxPixelBytes;
}

} // namespace dib
