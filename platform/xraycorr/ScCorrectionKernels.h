#pragma once
// What the frame pass of the correction library (ScCorrection.cpp) shares with its AVX2 kernel
// (ScCorrectionAvx2.cpp), which runs only while simd::UseAvx2Kernels() holds.

#include <cstddef>
#include <cstdint>

namespace xraycorr {

// The factor f = high * 2^16 + low in 2^-30. A sample s below 2^16 times f, plus a half, is t * 2^16 + r
// with t = s * high + (s * low >> 16) + 2^13 (below 2^32 for f below 3.5) and r below 2^16, so the
// rounded product is t >> 14 and the rest below the rounding point is (t & 0x3FFF) * 2^16 + r. The
// product then rounds as the double computation does unless that rest lies within the factor's error
// (half a unit) times the sample, 2^15 units, plus the double rounding of the factor, of 0 or 2^30: so
// a rest whose top bits (t & 0x3FFF) are 0 or 0x3FFF is left to the double computation.
constexpr std::uint32_t kRestMask = 0x3FFF;
constexpr std::size_t kPrefetch = 2048; // samples ahead

// What the samples of a run go through; each pointer at the run's first sample, null for a step left out.
struct RunSteps {
    const std::uint16_t* offset = nullptr;
    const std::uint16_t* high = nullptr; // with low and gain: the gain step
    const std::uint16_t* low = nullptr;
    const std::uint16_t* gain = nullptr;
    double mean = 0;
    std::uint16_t raise = 0;
};

// The samples [at, at + n) of a run in the double computation where it decides; `before` holds them as
// they came to the gain step, `v` their fixed-point products.
void GainByDouble(const std::uint16_t* before, std::uint16_t* v, const RunSteps& steps, std::size_t at,
                  std::size_t n);

// The run's samples sixteen at a time through the steps; returns how many were done, the rest of the run
// is left to the plain kernel.
std::size_t RunAvx2(std::uint16_t* image, std::size_t n, const RunSteps& steps);

} // namespace xraycorr
