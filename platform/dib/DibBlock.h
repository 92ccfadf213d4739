#pragma once
// The canonical packed bitmap that every CDib holds:
//   40-byte BITMAPINFOHEADER (positive height, one plane, BI_RGB, 8 or 24 bits),
//   for 8-bit the 256-entry grey ramp colour table, then the rows bottom row first,
//   each padded to a multiple of 4 bytes. Nothing follows the last row.

#include "platform/dib/BmpHeaders.h"
#include "platform/dib/DibView.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dib {

using Block = std::vector<std::uint8_t>;

struct BlockInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bitCount = 0;
    std::size_t stride = 0;
    std::size_t pixelOffset = 0; // from the start of the block
};

// Bytes per stored row of a picture `width` pixels wide at `bitCount` bits per pixel.
inline std::size_t StrideFor(std::int64_t width, int bitCount) {
    return static_cast<std::size_t>(((width * bitCount + 31) / 32) * 4);
}

// A canonical block of the given size, every pixel zero; nothing when the size is out of bounds
// or the bit count is not 8 or 24.
std::optional<Block> MakeBlock(std::int32_t width, std::int32_t height, int bitCount);
// The same for a caller that writes every pixel: the pixel bytes are left as they come (the padding
// at the end of each row is zero), which saves clearing a recycled block.
std::optional<Block> MakeBlockToFill(std::int32_t width, std::int32_t height, int bitCount);

// Large blocks are recycled: fresh memory of tens of megabytes costs more in page faults than most
// operations on it. GiveBackBlock keeps a large block that a picture no longer needs as one of the
// calling thread's two spares (freeing the older one); TakeBlock hands out `size` bytes of unspecified
// content, in the smallest spare that is large enough and not much larger, else in a new block.
void GiveBackBlock(Block&& block);
Block TakeBlock(std::size_t size);

// Copies n bytes between blocks that do not overlap. A large copy runs in pieces over the pool, and from
// kStreamCopyBytes on its stores go past the caches: a copy that large would only push out of them what
// the next operation reads.
inline constexpr std::size_t kStreamCopyBytes = std::size_t{16} << 20;
void CopyBlockBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t n);
// The streamed copy on AVX2 machines (the caller fences).
void StreamBytesAvx2(std::uint8_t* to, const std::uint8_t* from, std::size_t n);

// The layout of `block` when it is canonical (trailing bytes beyond the last row are tolerated).
std::optional<BlockInfo> InspectCanonical(const std::uint8_t* block, std::size_t size);

// Views of a canonical block's rows in storage order (bottom row first); empty views for an empty block.
DibView ViewOf(Block& block);
ConstDibView ViewOf(const Block& block);

} // namespace dib
