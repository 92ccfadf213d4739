#pragma once
// BMP files and packed DIBs, read into the canonical block of DibBlock.h and written from it.
//
// Reading takes the 12-byte core header and the 40/52/56/64/108/124-byte info headers; 1, 4, 8, 16, 24 and
// 32 bits per pixel; BI_RGB, BI_BITFIELDS and BI_ALPHABITFIELDS; rows bottom-up or top-down. The result is
// 8-bit grey when the source is 8-bit with an all-grey colour table, else 24-bit BGR (alpha is dropped).
// Writing gives the canonical block behind a 14-byte file header: BI_RGB, positive height.

#include "platform/dib/DibBlock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace dib {

// `pixelOffset` is where the rows start, counted from the DIB's first byte; without it the rows
// follow the colour table.
std::optional<Block> DecodeDib(const std::uint8_t* dib, std::size_t size,
                               std::optional<std::size_t> pixelOffset);

// A whole BMP file: "BM", the file header, then a DIB.
std::optional<Block> DecodeBmpFile(const std::uint8_t* data, std::size_t size);

// The file header that goes before a canonical block.
std::array<std::uint8_t, kFileHeaderSize> BmpFileHeader(const Block& block);

} // namespace dib
