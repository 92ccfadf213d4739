// The AVX2 kernel of the correction library's frame pass (ScCorrectionKernels.h); it computes the samples
// of the plain kernels in ScCorrection.cpp.

#include "platform/simd/VectorKernels.h"
#include "platform/xraycorr/ScCorrectionKernels.h"

#ifdef ORVEX_AVX2_KERNELS
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace xraycorr {

// Sixteen samples at a time: the offset as a saturating subtraction, the products in 32-bit halves (the
// unpacks and the pack keep the samples' order). Returns how many samples were done; the rest of the
// run is left to the plain kernel.
std::size_t RunAvx2(std::uint16_t* image, std::size_t n, const RunSteps& steps) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi32(1 << 13);
    const __m256i restMask = _mm256_set1_epi32(static_cast<int>(kRestMask));
    const __m256i raise = _mm256_set1_epi16(static_cast<short>(steps.raise));
    alignas(32) std::uint16_t before[16], v[16];
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // The loop waits on memory otherwise: ask for the samples and the calibration kPrefetch on.
        if ((i & 31) == 0) {
            __builtin_prefetch(image + i + kPrefetch, 1);
            if (steps.offset != nullptr)
                __builtin_prefetch(steps.offset + i + kPrefetch);
            if (steps.high != nullptr) {
                __builtin_prefetch(steps.high + i + kPrefetch);
                __builtin_prefetch(steps.low + i + kPrefetch);
            }
        }
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(image + i));
        if (steps.offset != nullptr)
            s = _mm256_subs_epu16(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps.offset + i)));
        if (steps.high != nullptr) {
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps.high + i));
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps.low + i));
            const __m256i productLow = _mm256_mullo_epi16(s, high), productHigh = _mm256_mulhi_epu16(s, high);
            const __m256i lowPart = _mm256_mulhi_epu16(s, low);
            const __m256i t0 =
                _mm256_add_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(productLow, productHigh),
                                                  _mm256_unpacklo_epi16(lowPart, zero)),
                                 half);
            const __m256i t1 =
                _mm256_add_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(productLow, productHigh),
                                                  _mm256_unpackhi_epi16(lowPart, zero)),
                                 half);
            const __m256i rest0 = _mm256_and_si256(t0, restMask), rest1 = _mm256_and_si256(t1, restMask);
            const __m256i near0 =
                _mm256_or_si256(_mm256_cmpeq_epi32(rest0, zero), _mm256_cmpeq_epi32(rest0, restMask));
            const __m256i near1 =
                _mm256_or_si256(_mm256_cmpeq_epi32(rest1, zero), _mm256_cmpeq_epi32(rest1, restMask));
            const __m256i doubtful = _mm256_or_si256(_mm256_packs_epi32(near0, near1),
                                                     _mm256_cmpeq_epi16(_mm256_or_si256(high, low), zero));
            // Unsigned saturation caps at 65535 (t >> 14 is below 2^18).
            const __m256i product = _mm256_packus_epi32(_mm256_srli_epi32(t0, 14), _mm256_srli_epi32(t1, 14));
            if (_mm256_testz_si256(doubtful, doubtful) == 0) {
                _mm256_store_si256(reinterpret_cast<__m256i*>(before), s);
                _mm256_store_si256(reinterpret_cast<__m256i*>(v), product);
                GainByDouble(before, v, steps, i, 16);
                s = _mm256_load_si256(reinterpret_cast<const __m256i*>(v));
            } else {
                s = product;
            }
        }
        s = _mm256_add_epi16(s, raise);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(image + i), s);
    }
    return i;
}

} // namespace xraycorr

#pragma GCC pop_options
#endif
