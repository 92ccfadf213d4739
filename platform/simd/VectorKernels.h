#pragma once
// The machinery every vector kernel of the workstation shares, in two kinds:
// - Loops written as plain C++ and marked ORVEX_VECTORISED: on x86-64 the compiler builds them twice,
//   for AVX2 and for the SSE2 baseline that every x86-64 machine has, and the loader picks the one the
//   machine runs.
// - Kernels written with AVX2 intrinsics, each in a *Avx2.cpp file beside the plain code it speeds up
//   (built where ORVEX_AVX2_KERNELS is defined), and called only while UseAvx2Kernels() holds; the
//   plain code covers other machines and whatever a kernel leaves.
// Both kinds compute exactly the bytes of the plain code: only the speed differs.
//
// Keep floating point out of the kernels: tables and coefficients are computed by their callers.
//
// A ThreadSanitizer build compiles the one default version of a marked loop: the loader runs the
// version picker before the sanitizer's run time is set up, and an instrumented picker crashes there.

#if defined(__x86_64__) && defined(__GNUC__) && defined(__has_attribute) && !defined(__SANITIZE_THREAD__)
#if __has_attribute(target_clones)
#define ORVEX_VECTORISED __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef ORVEX_VECTORISED
#define ORVEX_VECTORISED
#endif

// The AVX2 kernels need GCC's target pragma and the x86 intrinsics.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ORVEX_AVX2_KERNELS 1
#endif

namespace simd {

// True when the machine has AVX2 and the kernels written for it are allowed. Tests turn them off to
// run the plain code, which gives the same bytes.
bool UseAvx2Kernels();
void SetAvx2Kernels(bool allowed);

#ifdef ORVEX_AVX2_KERNELS
// Orders a kernel's streamed stores (those that go past the caches) before the stores that follow, so
// that a thread waiting on its work sees them.
inline void FenceStreamedStores() {
    __builtin_ia32_sfence();
}
#endif

} // namespace simd
