#pragma once
// The pixel loops are plain C++ that the compiler vectorises. On x86-64 a function marked DIB_VECTORISED
// is compiled twice, for AVX2 and for the SSE2 baseline that every x86-64 machine has, and the loader
// picks the version that the machine runs, so an older machine still runs the program. Both versions
// compute the same integers: only the width of the vectors differs.
//
// Keep floating point out of these functions: tables and coefficients are computed by callers.
//
// A ThreadSanitizer build compiles the one default version: the loader runs the version picker
// before the sanitizer's run time is set up, and an instrumented picker crashes there.

#if defined(__x86_64__) && defined(__GNUC__) && defined(__has_attribute) && !defined(__SANITIZE_THREAD__)
#if __has_attribute(target_clones)
#define DIB_VECTORISED __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef DIB_VECTORISED
#define DIB_VECTORISED
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace dib {

// True when the machine has AVX2 and the kernels written for it are allowed (tests turn them off to run
// the plain ones, which give the same bytes).
bool UseAvx2Kernels();
void SetAvx2Kernels(bool allowed);

// Hands [p, p + n) to run(piece, count) in pieces of kStreamPiece bytes, each after asking for the bytes
// kStreamAhead further on: with work between its loads, a loop over a large picture otherwise waits on
// memory that the hardware's own prefetching brings too late.
inline constexpr std::size_t kStreamPiece = 1536; // a whole number of 3-byte pixels and of vectors
inline constexpr std::size_t kStreamAhead = 16384;

template <typename Run> void Streamed(std::uint8_t* p, std::size_t n, const Run& run) {
    for (std::size_t at = 0; at < n; at += kStreamPiece) {
        const std::size_t ahead = at + kStreamAhead;
        if (ahead < n)
            for (std::size_t k = ahead, end = std::min(n, ahead + kStreamPiece); k < end; k += 64)
                __builtin_prefetch(p + k, 1);
        run(p + at, std::min(kStreamPiece, n - at));
    }
}

// Asks for the `n` bytes at p, ahead of a loop that will read them.
inline void PrefetchBytes(const std::uint8_t* p, std::size_t n) {
    for (std::size_t k = 0; k < n; k += 64)
        __builtin_prefetch(p + k);
}

} // namespace dib
