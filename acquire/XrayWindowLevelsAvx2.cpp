// The AVX2 histogram kernel of the window levels (XrayWindowLevelsKernels.h); it counts what the plain
// loop in XrayWindowLevels.cpp counts.

#include "acquire/XrayWindowLevelsKernels.h"
#include "platform/simd/VectorKernels.h"

#ifdef ORVEX_AVX2_KERNELS
#include <immintrin.h>

namespace xraywindow {
namespace {

// For each mask of eight 16-bit lanes, the byte shuffle that moves the marked lanes to the front.
struct Packing {
    alignas(16) std::uint8_t shuffle[256][16];
    Packing() {
        for (int mask = 0; mask < 256; ++mask) {
            int k = 0;
            for (int lane = 0; lane < 8; ++lane)
                if ((mask >> lane) & 1) {
                    shuffle[mask][2 * k] = static_cast<std::uint8_t>(2 * lane);
                    shuffle[mask][2 * k + 1] = static_cast<std::uint8_t>(2 * lane + 1);
                    ++k;
                }
            for (; k < 8; ++k)
                shuffle[mask][2 * k] = shuffle[mask][2 * k + 1] = 0x80;
        }
    }
};
// Made at start-up, so built for every machine (outside the AVX2 code below).
const Packing kPacking;

} // namespace

#pragma GCC push_options
#pragma GCC target("avx2")

std::size_t CountTailsAvx2(const std::uint16_t* run, std::size_t n, int low, int high, std::uint32_t* counts,
                           std::uint16_t* tails) {
    const __m256i top = _mm256_set1_epi16(kHistogramSize - 1);
    const __m256i lowBound = _mm256_set1_epi16(static_cast<short>(low));
    const __m256i highBound = _mm256_set1_epi16(static_cast<short>(high));
    std::size_t c = 0, k = 0;
    for (; c + 16 <= n; c += 16) {
        // The rows follow each other: the samples ahead are asked for, past the run's end too.
        if ((c & 31) == 0)
            __builtin_prefetch(run + c + 2048);
        const __m256i v =
            _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(run + c)), top);
        const __m256i in = _mm256_or_si256(_mm256_cmpeq_epi16(_mm256_min_epu16(v, lowBound), v),
                                           _mm256_cmpeq_epi16(_mm256_max_epu16(v, highBound), v));
        const auto bits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(in, in)));
        // packs works within 128-bit halves: bits 0-7 are lanes 0-7, bits 16-23 lanes 8-15.
        const unsigned first = bits & 0xFF, second = (bits >> 16) & 0xFF;
        const __m128i half0 = _mm256_castsi256_si128(v), half1 = _mm256_extracti128_si256(v, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tails + k),
                         _mm_shuffle_epi8(half0, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                     kPacking.shuffle[first]))));
        k += static_cast<std::size_t>(__builtin_popcount(first));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tails + k),
                         _mm_shuffle_epi8(half1, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                     kPacking.shuffle[second]))));
        k += static_cast<std::size_t>(__builtin_popcount(second));
    }
    for (std::size_t j = 0; j < k; ++j)
        ++counts[tails[j]];
    return c;
}

#pragma GCC pop_options

} // namespace xraywindow

#endif
