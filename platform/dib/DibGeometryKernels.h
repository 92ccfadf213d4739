#pragma once
// What the geometry (DibGeometry.cpp) shares with its AVX2 kernels (DibGeometryAvx2.cpp), which are
// called only while simd::UseAvx2Kernels() holds.

#include "platform/dib/DibView.h"

#include <cstddef>
#include <cstdint>

namespace dib {

constexpr std::int32_t kTile = 32; // keeps both the rows read and the rows written in cache

// Where pixel (x, y) of the source goes: origin + x * stepX + y * stepY.
struct Placement {
    std::uint8_t* origin;
    std::ptrdiff_t stepX, stepY;
};

// 3-byte pixels of rows [y0, y1) (a multiple of 8 of them) and columns [0, x8) in blocks of 8 x 8.
void TransposeBlocks3(const ConstDibView& src, const Placement& to, std::int32_t x8, std::int32_t y0,
                      std::int32_t y1);
// Row a mirrored into row b and row b mirrored into row a (a == b mirrors one row), 3-byte pixels.
void MirrorSwap3(std::uint8_t* a, std::uint8_t* b, std::int32_t width);

} // namespace dib
