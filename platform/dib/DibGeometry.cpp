#include "platform/dib/DibGeometry.h"

#include "platform/dib/DibGeometryKernels.h"
#include "platform/dib/DibSimd.h"
#include "platform/dib/DibThreads.h"
#include "platform/simd/VectorKernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef ORVEX_AVX2_KERNELS
#include <emmintrin.h>
#endif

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

// Calls work(tx, tx1, ty, ty1) for the tiles of columns [tx, tx1) and rows [ty, ty1), kTile x kTile at
// most, that cover columns [x0, x1) and rows [y0, y1), a row of tiles at a time.
template <typename Work>
void ForEachTile(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1, const Work& work) {
    for (std::int32_t ty = y0; ty < y1; ty += kTile) {
        const std::int32_t ty1 = std::min(y1, ty + kTile);
        for (std::int32_t tx = x0; tx < x1; tx += kTile)
            work(tx, std::min(x1, tx + kTile), ty, ty1);
    }
}

// Calls block(x, y) for the blocks of step x step pixels, tile by tile, that cover columns [0, x1) and
// rows [y0, y1), both a whole number of blocks.
template <typename Block>
void ForEachBlock(std::int32_t x1, std::int32_t y0, std::int32_t y1, std::int32_t step, const Block& block) {
    ForEachTile(0, x1, y0, y1, [&](std::int32_t tx, std::int32_t tx1, std::int32_t ty, std::int32_t ty1) {
        for (std::int32_t y = ty; y < ty1; y += step)
            for (std::int32_t x = tx; x < tx1; x += step)
                block(x, y);
    });
}

// Copies the pixels of rows [y0, y1) and columns [x0, x1), tile by tile.
template <int C>
void TransposeRect(const ConstDibView& src, const Placement& to, std::int32_t x0, std::int32_t x1,
                   std::int32_t y0, std::int32_t y1) {
    ForEachTile(x0, x1, y0, y1, [&](std::int32_t tx, std::int32_t tx1, std::int32_t ty, std::int32_t ty1) {
        for (std::int32_t y = ty; y < ty1; ++y) {
            const std::uint8_t* s = src.Row(y) + static_cast<std::ptrdiff_t>(tx) * C;
            std::uint8_t* d = to.origin + tx * to.stepX + y * to.stepY;
            for (std::int32_t x = tx; x < tx1; ++x, s += C, d += to.stepX)
                for (int c = 0; c < C; ++c)
                    d[c] = s[c];
        }
    });
}

#ifdef ORVEX_AVX2_KERNELS
// 16 x 16 bytes transposed in registers with the unpacks of the SSE2 baseline, so on every machine.
// Rows are loaded last first when the placement runs backwards along a destination row, so each column
// comes out in storage order.
void TransposeBlocks1(const ConstDibView& src, const Placement& to, std::int32_t x16, std::int32_t y0,
                      std::int32_t y1) {
    const bool backwards = to.stepY < 0;
    ForEachBlock(x16, y0, y1, 16, [&](std::int32_t x, std::int32_t y) {
        __m128i r[16], t[16];
        for (int k = 0; k < 16; ++k)
            r[k] =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.Row(y + (backwards ? 15 - k : k)) + x));
        for (int k = 0; k < 16; k += 2) {
            t[k] = _mm_unpacklo_epi8(r[k], r[k + 1]);
            t[k + 1] = _mm_unpackhi_epi8(r[k], r[k + 1]);
        }
        for (int k = 0; k < 16; k += 4) {
            r[k] = _mm_unpacklo_epi16(t[k], t[k + 2]);
            r[k + 1] = _mm_unpackhi_epi16(t[k], t[k + 2]);
            r[k + 2] = _mm_unpacklo_epi16(t[k + 1], t[k + 3]);
            r[k + 3] = _mm_unpackhi_epi16(t[k + 1], t[k + 3]);
        }
        for (int k = 0; k < 16; k += 8)
            for (int j = 0; j < 4; ++j) {
                t[k + 2 * j] = _mm_unpacklo_epi32(r[k + j], r[k + j + 4]);
                t[k + 2 * j + 1] = _mm_unpackhi_epi32(r[k + j], r[k + j + 4]);
            }
        const std::int32_t first = backwards ? y + 15 : y;
        for (int j = 0; j < 8; ++j) {
            std::uint8_t* d0 = to.origin + (x + 2 * j) * to.stepX + first * to.stepY;
            std::uint8_t* d1 = to.origin + (x + 2 * j + 1) * to.stepX + first * to.stepY;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d0), _mm_unpacklo_epi64(t[j], t[j + 8]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d1), _mm_unpackhi_epi64(t[j], t[j + 8]));
        }
    });
}
#endif

// Copies pixel (x, y) of src for the rows [y0, y1) to its placement.
void Transpose(const ConstDibView& src, const Placement& to, std::int32_t y0, std::int32_t y1) {
    const int c = src.channels;
#ifdef ORVEX_AVX2_KERNELS
    const std::int32_t block = c == 3 ? 8 : 16;
    const std::int32_t xs = src.width / block * block;
    const std::int32_t ys = y0 + (y1 - y0) / block * block;
    if ((c == 1 || simd::UseAvx2Kernels()) && xs > 0 && ys > y0) {
        if (c == 3)
            TransposeBlocks3(src, to, xs, y0, ys);
        else
            TransposeBlocks1(src, to, xs, y0, ys);
        if (c == 3) {
            TransposeRect<3>(src, to, xs, src.width, y0, ys);
            TransposeRect<3>(src, to, 0, src.width, ys, y1);
        } else {
            TransposeRect<1>(src, to, xs, src.width, y0, ys);
            TransposeRect<1>(src, to, 0, src.width, ys, y1);
        }
        return;
    }
#endif
    if (c == 3)
        TransposeRect<3>(src, to, 0, src.width, y0, y1);
    else
        TransposeRect<1>(src, to, 0, src.width, y0, y1);
}

void TransposeAll(const ConstDibView& src, const Placement& to) {
    ForEachBand(src.height, src.RowBytes(),
                [&](std::int32_t first, std::int32_t last) { Transpose(src, to, first, last); });
}

} // namespace

namespace {

ORVEX_VECTORISED void SwapBytes(std::uint8_t* a, std::uint8_t* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// Row a mirrored into row b and row b into row a; a == b mirrors one row.
ORVEX_VECTORISED void MirrorSwap1(std::uint8_t* a, std::uint8_t* b, std::int32_t width) {
    if (a == b) {
        MirrorRow<1>(a, width);
        return;
    }
    for (std::int32_t x = 0, m = width - 1; x < width; ++x, --m)
        std::swap(a[x], b[m]);
}

void MirrorSwap(int channels, std::uint8_t* a, std::uint8_t* b, std::int32_t width) {
    if (channels == 1) {
        MirrorSwap1(a, b, width);
        return;
    }
#ifdef ORVEX_AVX2_KERNELS
    if (simd::UseAvx2Kernels()) {
        MirrorSwap3(a, b, width);
        return;
    }
#endif
    MirrorRow<3>(a, width);
    if (a != b) {
        MirrorRow<3>(b, width);
        SwapBytes(a, b, 3 * static_cast<std::size_t>(width));
    }
}

} // namespace

void MirrorRows(const DibView& view) {
    if (view.Empty())
        return;
    ForEachBand(view.height, view.RowBytes(), [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t y = first; y < last; ++y) {
            // A row is read from both ends at once, which the hardware's own prefetching does not follow.
            if (y + 1 < last)
                PrefetchBytes(view.Row(y + 1), view.RowBytes());
            MirrorSwap(view.channels, view.Row(y), view.Row(y), view.width);
        }
    });
}

void RotateHalfTurn(const DibView& view) {
    if (view.Empty())
        return;
    // Row y and row height - 1 - y trade places, each mirrored; the middle row of an odd height mirrors.
    const std::int32_t pairs = (view.height + 1) / 2;
    ForEachBand(pairs, 2 * view.RowBytes(), [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t y = first; y < last; ++y) {
            if (y + 1 < last) {
                PrefetchBytes(view.Row(y + 1), view.RowBytes());
                PrefetchBytes(view.Row(view.height - 2 - y), view.RowBytes());
            }
            MirrorSwap(view.channels, view.Row(y), view.Row(view.height - 1 - y), view.width);
        }
    });
}

void ReverseRows(const DibView& view) {
    if (view.Empty())
        return;
    const std::size_t n = view.RowBytes();
    ForEachBand(view.height / 2, 2 * n, [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t a = first; a < last; ++a) {
            SwapBytes(view.Row(a), view.Row(view.height - 1 - a), n);
        }
    });
}

void RotateClockwise(const ConstDibView& src, const DibView& dst) {
    if (src.Empty() || dst.Empty())
        return;
    // (x, y) goes to (height - 1 - y, x).
    const std::ptrdiff_t c = src.channels;
    TransposeAll(src, {dst.Row(0) + (src.height - 1) * c, dst.stride, -c});
}

void RotateCounterClockwise(const ConstDibView& src, const DibView& dst) {
    if (src.Empty() || dst.Empty())
        return;
    // (x, y) goes to (y, width - 1 - x).
    const std::ptrdiff_t c = src.channels;
    TransposeAll(src, {dst.Row(src.width - 1), -dst.stride, c});
}

} // namespace dib