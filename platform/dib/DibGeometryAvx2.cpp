// The AVX2 kernels of the geometry (DibGeometryKernels.h); each moves the bytes as the plain code in
// DibGeometry.cpp does.

#include "platform/dib/DibGeometryKernels.h"
#include "platform/simd/VectorKernels.h"

#ifdef ORVEX_AVX2_KERNELS
#include <immintrin.h>

#include <algorithm>
#include <utility>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace dib {
namespace {

// The bytes of four pixels of each 128-bit lane spread to one 32-bit lane each.
inline __m256i PixelBytes() {
    return _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5, -1, 6,
                            7, 8, -1, 9, 10, 11, -1);
}

// Eight 3-byte pixels at p, exactly 24 bytes read, as eight 32-bit lanes.
inline __m256i LoadEightPixels(const std::uint8_t* p) {
    const __m256i six = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
    const __m256i v = _mm256_maskload_epi32(reinterpret_cast<const int*>(p), six);
    return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5)),
                               PixelBytes());
}

// The same from one plain load of 32 bytes: those from p on (`fromStart`), or those that end with the
// pixels. A masked load waits for an earlier store to the bytes it leaves out; this one does not, so the
// caller reads on the side away from the bytes it has just stored.
inline __m256i LoadEightPixelsWide(const std::uint8_t* p, bool fromStart) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fromStart ? p : p - 8));
    const __m256i spread =
        fromStart ? _mm256_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5) : _mm256_setr_epi32(2, 3, 4, 4, 5, 6, 7, 7);
    return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, spread), PixelBytes());
}

// Eight 32-bit lanes back to 24 bytes at p.
inline void StoreEightPixels(std::uint8_t* p, __m256i v) {
    const __m256i packed =
        _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1,
                                                2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const __m256i joined = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(joined));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(joined, 1));
}

inline __m256i ReverseLanes(__m256i v) {
    return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}

} // namespace

void TransposeBlocks3(const ConstDibView& src, const Placement& to, std::int32_t x8, std::int32_t y0,
                      std::int32_t y1) {
    const bool backwards = to.stepY < 0;
    for (std::int32_t ty = y0; ty < y1; ty += kTile) {
        const std::int32_t ty1 = std::min(y1, ty + kTile);
        for (std::int32_t tx = 0; tx < x8; tx += kTile) {
            const std::int32_t tx1 = std::min(x8, tx + kTile);
            for (std::int32_t y = ty; y < ty1; y += 8)
                for (std::int32_t x = tx; x < tx1; x += 8) {
                    __m256i r[8], t[8], u[8];
                    for (int k = 0; k < 8; ++k)
                        r[k] = LoadEightPixels(src.Row(y + (backwards ? 7 - k : k)) +
                                               static_cast<std::ptrdiff_t>(x) * 3);
                    for (int k = 0; k < 8; k += 2) {
                        t[k] = _mm256_unpacklo_epi32(r[k], r[k + 1]);
                        t[k + 1] = _mm256_unpackhi_epi32(r[k], r[k + 1]);
                    }
                    for (int k = 0; k < 8; k += 4) {
                        u[k] = _mm256_unpacklo_epi64(t[k], t[k + 2]);
                        u[k + 1] = _mm256_unpackhi_epi64(t[k], t[k + 2]);
                        u[k + 2] = _mm256_unpacklo_epi64(t[k + 1], t[k + 3]);
                        u[k + 3] = _mm256_unpackhi_epi64(t[k + 1], t[k + 3]);
                    }
                    const std::int32_t first = backwards ? y + 7 : y;
                    for (int i = 0; i < 8; ++i) {
                        const __m256i column = i < 4 ? _mm256_permute2x128_si256(u[i], u[i + 4], 0x20)
                                                     : _mm256_permute2x128_si256(u[i - 4], u[i], 0x31);
                        StoreEightPixels(to.origin + (x + i) * to.stepX + first * to.stepY, column);
                    }
                }
        }
    }
}

void MirrorSwap3(std::uint8_t* a, std::uint8_t* b, std::int32_t width) {
    // Each load reads within its row, away from the pixels the step before stored: from the start on
    // going right, up to the end going left.
    std::int32_t left = 0, right = width; // pixels [left, right) of both rows still to do
    while (right - left >= (a == b ? 16 : 8)) {
        if (a == b) {
            const __m256i l = LoadEightPixelsWide(a + 3 * left, true);
            const __m256i r = LoadEightPixelsWide(a + 3 * (right - 8), false);
            StoreEightPixels(a + 3 * left, ReverseLanes(r));
            StoreEightPixels(a + 3 * (right - 8), ReverseLanes(l));
            left += 8;
            right -= 8;
        } else {
            // Pixels [left, left + 8) of a and the mirrored ones of b, and the same the other way.
            const std::int32_t m = width - 8 - left;
            const std::uint8_t* pa = a + 3 * left;
            const std::uint8_t* pb = b + 3 * m;
            const __m256i la = left + 11 <= width
                                   ? LoadEightPixelsWide(pa, true)
                                   : (left >= 3 ? LoadEightPixelsWide(pa, false) : LoadEightPixels(pa));
            const __m256i mb = m >= 3
                                   ? LoadEightPixelsWide(pb, false)
                                   : (m + 11 <= width ? LoadEightPixelsWide(pb, true) : LoadEightPixels(pb));
            StoreEightPixels(a + 3 * left, ReverseLanes(mb));
            StoreEightPixels(b + 3 * m, ReverseLanes(la));
            left += 8;
        }
    }
    if (a == b) {
        for (std::uint8_t *p = a + 3 * left, *q = a + 3 * (right - 1); p < q; p += 3, q -= 3)
            for (int c = 0; c < 3; ++c)
                std::swap(p[c], q[c]);
    } else {
        for (std::int32_t x = left; x < width; ++x) {
            std::uint8_t* p = a + 3 * x;
            std::uint8_t* q = b + 3 * (width - 1 - x);
            for (int c = 0; c < 3; ++c)
                std::swap(p[c], q[c]);
        }
    }
}

} // namespace dib

#pragma GCC pop_options
#endif
