#pragma once
// What the picture kernels add to the shared vector machinery (platform/simd): the switch under the
// picture library's own names, which its tests use, and the asking for memory ahead of a loop.

#include "platform/simd/VectorKernels.h"

#include <cstddef>
#include <cstdint>

namespace dib {

using simd::SetAvx2Kernels;
using simd::UseAvx2Kernels;

// Asks for the `n` bytes at p, ahead of a loop that will read them.
inline void PrefetchBytes(const std::uint8_t* p, std::size_t n) {
    for (std::size_t k = 0; k < n; k += 64)
        __builtin_prefetch(p + k);
}

} // namespace dib
