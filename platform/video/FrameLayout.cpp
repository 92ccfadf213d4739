/*
 * Converts between a device's row layout and the stored frame layout, which is BGR24 rows, bottom
 * row first, each padded to a multiple of 4 bytes. DibStride gives the size of a stored row.
 * CopyRowsBottomUp reverses the row order while it copies, and CopyRows keeps the order but drops
 * the device's own padding. Both copy functions check their arguments first, then copy every row
 * or none.
 */
#include "platform/video/FrameLayout.h"

#include <cstring>

namespace framelayout {

std::size_t DibStride(std::int32_t width) {
    if (width <= 0 || width > kMaxSide)
        return 0;
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: width 5 gives 15 bytes,
    // which becomes 16, and width 4 gives 12, which is already aligned.
    return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
}

bool CopyRowsBottomUp(const std::uint8_t* src, std::size_t srcStride, std::size_t rowBytes,
                      std::int32_t height, std::uint8_t* dst, std::size_t dstStride) {
    if (src == nullptr || dst == nullptr || rowBytes == 0 || height <= 0 || srcStride < rowBytes ||
        dstStride < rowBytes)
        return false;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* from = src + static_cast<std::size_t>(y) * srcStride;
        // Source row y goes to destination row height-1-y, so the source's top row becomes the
        // last stored row.
        std::uint8_t* to = dst + static_cast<std::size_t>(height - 1 - y) * dstStride;
        std::memcpy(to, from, rowBytes);
        // The padding is cleared so that stale buffer contents never appear in the bytes after the
        // row.
        std::memset(to + rowBytes, 0, dstStride - rowBytes);
    }
    return true;
}

bool CopyRows(const std::uint8_t* src, std::size_t srcStride, std::size_t rowBytes, std::int32_t height,
              std::uint8_t* dst, std::size_t dstStride) {
    if (src == nullptr || dst == nullptr || rowBytes == 0 || height <= 0 || srcStride < rowBytes ||
        dstStride < rowBytes)
        return false;
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(dst + static_cast<std::size_t>(y) * dstStride,
                    src + static_cast<std::size_t>(y) * srcStride, rowBytes);
    return true;
}

} // namespace framelayout
