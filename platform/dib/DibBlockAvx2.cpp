// The AVX2 kernel of the block copies (DibBlock.h); it copies the bytes memcpy copies.

#include "platform/dib/DibBlock.h"
#include "platform/simd/VectorKernels.h"

#ifdef ORVEX_AVX2_KERNELS
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace dib {

void StreamBytesAvx2(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    // The bytes up to the destination's first 32-byte boundary as they come, then whole lines past the
    // caches, asking for the source ahead: the hardware's own prefetching falls behind this loop.
    std::size_t i = std::min<std::size_t>(n, (32 - (reinterpret_cast<std::uintptr_t>(to) & 31)) & 31);
    std::memcpy(to, from, i);
    for (; i + 128 <= n; i += 128) {
        __builtin_prefetch(from + i + 4096);
        __builtin_prefetch(from + i + 4096 + 64);
        const auto* s = reinterpret_cast<const __m256i*>(from + i);
        auto* d = reinterpret_cast<__m256i*>(to + i);
        const __m256i a = _mm256_loadu_si256(s), b = _mm256_loadu_si256(s + 1), c = _mm256_loadu_si256(s + 2),
                      e = _mm256_loadu_si256(s + 3);
        _mm256_stream_si256(d, a);
        _mm256_stream_si256(d + 1, b);
        _mm256_stream_si256(d + 2, c);
        _mm256_stream_si256(d + 3, e);
    }
    std::memcpy(to + i, from + i, n - i);
}

} // namespace dib

#pragma GCC pop_options
#endif
