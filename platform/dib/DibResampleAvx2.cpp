// The AVX2 kernels of the resampling (DibResampleKernels.h); each computes the bytes of the plain code
// in DibResample.cpp.

#include "platform/dib/DibResampleKernels.h"

#ifdef ORVEX_AVX2_KERNELS
#include <immintrin.h>

#include <algorithm>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace dib {
namespace {

// Eight rounded outputs from eight vectors of partial sums, one vector per output (in order).
inline void StoreEight(__m256i m0, __m256i m1, __m256i m2, __m256i m3, __m256i m4, __m256i m5, __m256i m6,
                       __m256i m7, std::uint8_t* out) {
    const __m256i a = _mm256_hadd_epi32(_mm256_hadd_epi32(m0, m1), _mm256_hadd_epi32(m2, m3));
    const __m256i b = _mm256_hadd_epi32(_mm256_hadd_epi32(m4, m5), _mm256_hadd_epi32(m6, m7));
    const __m128i half = _mm_set1_epi32(kHalf);
    const __m128i lo =
        _mm_add_epi32(_mm_add_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1)), half);
    const __m128i hi =
        _mm_add_epi32(_mm_add_epi32(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1)), half);
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(lo, kWeightBits), _mm_srai_epi32(hi, kWeightBits));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

// Bytes [0, 16) from p in the low lane and [12, 28) in the high lane.
inline __m256i LoadLanes(const std::uint8_t* p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
}

} // namespace

// Outputs of at most eight taps: two outputs share one vector.
void DotAcross8(const std::uint8_t* plane, std::int32_t base, const TapTable& t, std::int32_t x0,
                std::int32_t x1, std::uint8_t* out) {
    const std::int32_t* start = t.start.data();
    const std::int16_t* weight = t.weight.data();
    std::int32_t x = x0;
    auto pair = [&](std::int32_t i) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + (start[i] - base)));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + (start[i + 1] - base)));
        const __m256i v = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(a, b));
        const __m256i w =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + static_cast<std::size_t>(i) * 8));
        return _mm256_madd_epi16(v, w); // low lane: output i, high lane: output i + 1
    };
    for (; x + 8 <= x1; x += 8) {
        // hadd keeps the lanes apart: the sums come out as outputs 0, 2, 4, 6 | 1, 3, 5, 7.
        const __m256i h0 = _mm256_hadd_epi32(pair(x), pair(x + 2));
        const __m256i h1 = _mm256_hadd_epi32(pair(x + 4), pair(x + 6));
        __m256i s = _mm256_hadd_epi32(h0, h1);
        s = _mm256_permutevar8x32_epi32(s, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        s = _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_set1_epi32(kHalf)), kWeightBits);
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words, words));
    }
    DotAcrossPlain(plane, base, t, x, x1, out);
}

// Outputs of 16, 32, ... taps: each output's taps in 16-sample steps.
void DotAcross16(const std::uint8_t* plane, std::int32_t base, const TapTable& t, std::int32_t x0,
                 std::int32_t x1, std::uint8_t* out) {
    const auto width = static_cast<std::size_t>(t.width);
    auto one = [&](std::int32_t i) {
        const std::uint8_t* q = plane + (t.start[static_cast<std::size_t>(i)] - base);
        const std::int16_t* w = &t.weight[static_cast<std::size_t>(i) * width];
        __m256i acc = _mm256_setzero_si256();
        for (std::size_t k = 0; k < width; k += 16) {
            const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k)));
            const __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + k));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(v, wv));
        }
        return acc;
    };
    std::int32_t x = x0;
    for (; x + 8 <= x1; x += 8)
        StoreEight(one(x), one(x + 1), one(x + 2), one(x + 3), one(x + 4), one(x + 5), one(x + 6), one(x + 7),
                   out + x);
    DotAcrossPlain(plane, base, t, x, x1, out);
}

// The halving taps with byte multiplies: q[2i] + 3 q[2i + 1] and 3 q[2i + 2] + q[2i + 3] in 16 bits, then
// (sum + 4) >> 3 as a rounding multiply by 4096 / 32768.
void HalveAcrossAvx2(const std::uint8_t* q, std::uint8_t* out, std::size_t n) {
    const __m256i k13 = _mm256_set1_epi16(0x0301), k31 = _mm256_set1_epi16(0x0103);
    const __m256i eighth = _mm256_set1_epi16(4096);
    if (n < 32) {
        HalveAcross(q, out, n);
        return;
    }
    // The last block overlaps the one before it: outputs depend only on the source, so it is written
    // twice with the same bytes.
    for (std::size_t i = 0;; i = std::min(i + 32, n - 32)) {
        const std::uint8_t* p = q + 2 * i;
        _mm_prefetch(reinterpret_cast<const char*>(p + 1024), _MM_HINT_T0);
        auto sixteen = [&](const std::uint8_t* at) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
            const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(a, k13), _mm256_maddubs_epi16(b, k31));
            return _mm256_mulhrs_epi16(sum, eighth);
        };
        const __m256i packed = _mm256_packus_epi16(sixteen(p), sixteen(p + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
        if (i == n - 32)
            break;
    }
}

// (a + 3 (b + c) + d + 4) >> 3 over rows, with the rows' bytes interleaved in pairs for byte multiplies.
void HalveDownAvx2(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, const std::uint8_t* d,
                   std::uint8_t* out, std::size_t n) {
    const __m256i k13 = _mm256_set1_epi16(0x0301), k31 = _mm256_set1_epi16(0x0103);
    const __m256i eighth = _mm256_set1_epi16(4096);
    if (n < 32) {
        HalveDown(a, b, c, d, out, n);
        return;
    }
    for (std::size_t i = 0;; i = std::min(i + 32, n - 32)) {
        auto load = [&](const std::uint8_t* r) {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + i));
        };
        const __m256i va = load(a), vb = load(b), vc = load(c), vd = load(d);
        const __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), k13),
                                            _mm256_maddubs_epi16(_mm256_unpacklo_epi8(vc, vd), k31));
        const __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), k13),
                                            _mm256_maddubs_epi16(_mm256_unpackhi_epi8(vc, vd), k31));
        // The unpacks work within 128-bit lanes and so does the pack: the bytes come back in order.
        const __m256i packed =
            _mm256_packus_epi16(_mm256_mulhrs_epi16(lo, eighth), _mm256_mulhrs_epi16(hi, eighth));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
        if (i == n - 32)
            break;
    }
}

// clamp((8192 + wa a + wb b) >> 14) over two rows: the rows' bytes interleaved in pairs, widened to 16 bits
// and multiplied by the weight pair in one step.
// With `stream` the output goes past the caches from its first 32-byte boundary on (the caller fences).
void TwoDownAvx2(const std::uint8_t* a, const std::uint8_t* b, std::int32_t wa, std::int32_t wb,
                 std::uint8_t* out, std::size_t n, bool stream) {
    const __m256i w = _mm256_set1_epi32((wb << 16) | (wa & 0xFFFF));
    const __m256i half = _mm256_set1_epi32(kHalf);
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    if (stream) {
        i = std::min<std::size_t>(n, (32 - (reinterpret_cast<std::uintptr_t>(out) & 31)) & 31);
        TwoDown(a, b, wa, wb, out, i);
    }
    for (; i + 32 <= n; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i lo = _mm256_unpacklo_epi8(va, vb), hi = _mm256_unpackhi_epi8(va, vb); // a b a b ...
        auto sums = [&](__m256i pairs, bool high) {
            const __m256i words =
                high ? _mm256_unpackhi_epi8(pairs, zero) : _mm256_unpacklo_epi8(pairs, zero);
            return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(words, w), half), kWeightBits);
        };
        // Within each lane: bytes 0-3, 4-7 of lo, then 8-11, 12-15 of hi, in order after the packs.
        const __m256i low16 = _mm256_packs_epi32(sums(lo, false), sums(lo, true));
        const __m256i high16 = _mm256_packs_epi32(sums(hi, false), sums(hi, true));
        const __m256i bytes = _mm256_packus_epi16(low16, high16);
        if (stream)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), bytes);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
    }
    TwoDown(a + i, b + i, wa, wb, out + i, n - i);
}

// Outputs of whole groups of 16 from a plane with at least 16 readable samples after each group's base;
// the rest of the outputs are left to the caller. Returns the outputs made.
std::int32_t PairsAcrossAvx2(const std::uint8_t* plane, const TapTable& t, std::uint8_t* out) {
    const __m256i half = _mm256_set1_epi32(kHalf);
    const auto groups = static_cast<std::int32_t>(t.groupBase.size());
    for (std::int32_t g = 0; g < groups; ++g) {
        const __m128i src = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(plane + t.groupBase[static_cast<std::size_t>(g)]));
        const std::uint8_t* mask = &t.pairMask[static_cast<std::size_t>(g) * 32];
        const __m128i ma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask));
        const __m128i mb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + 16));
        const std::int32_t* w = &t.pairWeight[static_cast<std::size_t>(g) * 16];
        const __m256i wa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
        const __m256i wb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 8));
        auto eight = [&](__m128i m, __m256i weights) {
            const __m256i taps = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(src, m));
            return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(taps, weights), half), kWeightBits);
        };
        const __m256i words =
            _mm256_permute4x64_epi64(_mm256_packs_epi32(eight(ma, wa), eight(mb, wb)), 0xD8);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g), _mm256_castsi256_si128(bytes));
    }
    return 16 * groups;
}

// Halving 3-byte pixels as they are stored: for outputs j and j + 1 in one 128-bit lane, the pixel pairs
// (2j, 2j + 1) and (2j + 2, 2j + 3) interleaved channel by channel go through one byte multiply with
// 1, 3 and the pairs (2j + 2, 2j + 3) and (2j + 4, 2j + 5) through one with 3, 1. `q` is pixel 2j - 1 of
// the first output, with `avail` bytes readable from it; returns how many outputs were made.
std::size_t HalveAcross3Avx2(const std::uint8_t* q, std::size_t avail, std::uint8_t* out, std::size_t n) {
    const __m256i pairs = _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1, 0, 3, 1, 4,
                                           2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    const __m256i k13 = _mm256_set1_epi16(0x0301), k31 = _mm256_set1_epi16(0x0103);
    const __m256i eighth = _mm256_set1_epi16(4096);
    // After the pack each lane holds two groups of two outputs, six bytes and two zero bytes each.
    const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2,
                                             3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    auto four = [&](const std::uint8_t* p) { // outputs of the pixel pairs from p on: 2 per lane
        const __m256i a = _mm256_shuffle_epi8(LoadLanes(p), pairs);
        const __m256i b = _mm256_shuffle_epi8(LoadLanes(p + 6), pairs);
        const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(a, k13), _mm256_maddubs_epi16(b, k31));
        return _mm256_mulhrs_epi16(sum, eighth);
    };
    std::size_t j = 0;
    // The last load of eight outputs starts 30 bytes after their first pixel and reads 32.
    for (; j + 8 <= n && 6 * j + 30 + 32 <= avail; j += 8) {
        const std::uint8_t* p = q + 6 * j;
        _mm_prefetch(reinterpret_cast<const char*>(p + 8192), _MM_HINT_T0); // the hardware's own comes late
        const __m256i v0 = four(p), v1 = four(p + 24); // lanes: outputs 0-1 | 2-3 and 4-5 | 6-7
        const __m256i low = _mm256_permute2x128_si256(v0, v1, 0x20),
                      high = _mm256_permute2x128_si256(v0, v1, 0x31);
        // Lane 0: outputs 0-3, lane 1: outputs 4-7, 12 bytes each, then the 24 bytes together.
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_packus_epi16(low, high), squeeze);
        const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
        std::uint8_t* o = out + 3 * j;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(ordered));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), _mm256_extracti128_si256(ordered, 1));
    }
    return j;
}

} // namespace dib

#pragma GCC pop_options
#endif
