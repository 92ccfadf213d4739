#include "platform/dib/DibGeometry.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace dib {
namespace {

template <int C> void MirrorRow(std::uint8_t* row, std::int32_t width) {
    std::uint8_t* a = row;
    std::uint8_t* b = row + static_cast<std::ptrdiff_t>(width - 1) * C;
    while (a < b) {
        for (int c = 0; c < C; ++c)
            std::swap(a[c], b[c]);
        a += C;
        b -= C;
    }
}

constexpr std::int32_t kTile = 32; // keeps both the rows read and the rows written in cache

// Copies pixel (x, y) of src to origin + x * stepX + y * stepY, tile by tile.
template <int C>
void Transpose(const ConstDibView& src, std::uint8_t* origin, std::ptrdiff_t stepX, std::ptrdiff_t stepY) {
    for (std::int32_t y0 = 0; y0 < src.height; y0 += kTile) {
        const std::int32_t y1 = std::min(src.height, y0 + kTile);
        for (std::int32_t x0 = 0; x0 < src.width; x0 += kTile) {
            const std::int32_t x1 = std::min(src.width, x0 + kTile);
            for (std::int32_t y = y0; y < y1; ++y) {
                const std::uint8_t* s = src.Row(y) + static_cast<std::ptrdiff_t>(x0) * C;
                std::uint8_t* d = origin + x0 * stepX + y * stepY;
                for (std::int32_t x = x0; x < x1; ++x, s += C, d += stepX)
                    for (int c = 0; c < C; ++c)
                        d[c] = s[c];
            }
        }
    }
}

void Transpose(const ConstDibView& src, std::uint8_t* origin, std::ptrdiff_t stepX, std::ptrdiff_t stepY) {
    if (src.channels == 3)
        Transpose<3>(src, origin, stepX, stepY);
    else
        Transpose<1>(src, origin, stepX, stepY);
}

} // namespace

void MirrorRows(const DibView& view) {
    if (view.Empty())
        return;
    for (std::int32_t y = 0; y < view.height; ++y) {
        if (view.channels == 3)
            MirrorRow<3>(view.Row(y), view.width);
        else
            MirrorRow<1>(view.Row(y), view.width);
    }
}

void ReverseRows(const DibView& view) {
    if (view.Empty())
        return;
    std::vector<std::uint8_t> tmp(view.RowBytes());
    for (std::int32_t a = 0, b = view.height - 1; a < b; ++a, --b) {
        std::memcpy(tmp.data(), view.Row(a), tmp.size());
        std::memcpy(view.Row(a), view.Row(b), tmp.size());
        std::memcpy(view.Row(b), tmp.data(), tmp.size());
    }
}

void RotateClockwise(const ConstDibView& src, const DibView& dst) {
    if (src.Empty() || dst.Empty())
        return;
    // (x, y) goes to (height - 1 - y, x).
    const std::ptrdiff_t c = src.channels;
    Transpose(src, dst.Row(0) + (src.height - 1) * c, dst.stride, -c);
}

void RotateCounterClockwise(const ConstDibView& src, const DibView& dst) {
    if (src.Empty() || dst.Empty())
        return;
    // (x, y) goes to (y, width - 1 - x).
    const std::ptrdiff_t c = src.channels;
    Transpose(src, dst.Row(src.width - 1), -dst.stride, c);
}

} // namespace dib
