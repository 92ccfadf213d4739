#pragma once
// What the window levels (XrayWindowLevels.cpp) share with their AVX2 histogram kernel
// (XrayWindowLevelsAvx2.cpp), which runs only while simd::UseAvx2Kernels() holds.

#include <cstddef>
#include <cstdint>

namespace xraywindow {

constexpr int kHistogramSize = 4096;

// Adds each sample of the run at or below `low` or at or above `high` (samples above 4095 as 4095) to
// `counts`, sixteen samples at a time: the samples in the tails are packed into `tails` (room for the
// run's samples and 16 more) without a branch and counted from there. Returns how many samples of the
// run were seen; the rest is left to the plain loop.
std::size_t CountTailsAvx2(const std::uint16_t* run, std::size_t n, int low, int high, std::uint32_t* counts,
                           std::uint16_t* tails);

} // namespace xraywindow
