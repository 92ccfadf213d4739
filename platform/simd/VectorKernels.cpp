/*
 * Decides whether the AVX2 intrinsic kernels may run: the machine check is made once and cached,
 * and a process-wide switch lets tests turn the kernels off.
 */
#include "platform/simd/VectorKernels.h"

#include <atomic>

namespace simd {
namespace {

bool MachineHasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

std::atomic<bool> g_avx2Allowed{true};

} // namespace

bool UseAvx2Kernels() {
    static const bool machine = MachineHasAvx2();
    return machine && g_avx2Allowed.load(std::memory_order_relaxed);
}

void SetAvx2Kernels(bool allowed) {
    g_avx2Allowed = allowed;
}

} // namespace simd
