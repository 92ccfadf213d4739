#pragma once
// Row layout of the frames handed to consumers: BGR24 rows, bottom row first, each padded to a
// multiple of 4 bytes. Devices deliver top row first with a stride of their own; these functions
// turn one into the other.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace framelayout {

// Largest frame side accepted from any device; keeps every size computation far from overflow.
constexpr std::int32_t kMaxSide = 16384;

// Bytes per stored row of a 24-bit bottom-up frame of `width` pixels: width * 3 rounded up to 4.
// 0 for a width outside 1..kMaxSide.
std::size_t DibStride(std::int32_t width);

// Copies `height` rows of `rowBytes` bytes from a top-down source (rows `srcStride` apart) into a
// bottom-up destination (rows `dstStride` apart), zeroing each destination row's padding.
// False, copying nothing, when a stride is shorter than a row or the sizes are not positive.
bool CopyRowsBottomUp(const std::uint8_t* src, std::size_t srcStride, std::size_t rowBytes,
                      std::int32_t height, std::uint8_t* dst, std::size_t dstStride);

// Copies `height` rows of `rowBytes` bytes keeping their order (to drop a device's row padding).
// False, copying nothing, on the same conditions as CopyRowsBottomUp.
bool CopyRows(const std::uint8_t* src, std::size_t srcStride, std::size_t rowBytes, std::int32_t height,
              std::uint8_t* dst, std::size_t dstStride);

} // namespace framelayout
