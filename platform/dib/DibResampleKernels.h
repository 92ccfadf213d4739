#pragma once
// What the resampling (DibResample.cpp) shares with its AVX2 kernels (DibResampleAvx2.cpp). The kernels
// are called only while simd::UseAvx2Kernels() holds; each leaves what it does not make to the plain code.

#include "platform/simd/VectorKernels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dib {

constexpr int kWeightBits = 14;
constexpr std::int32_t kOne = 1 << kWeightBits;
constexpr std::int32_t kHalf = kOne / 2;

// The taps of every output coordinate: `width` weights (zero where a source sample is not a tap) from
// source coordinate start[i] on. A coordinate of a halving, whose taps are 1, 3, 3, 1 eighths from
// start[i] = 2i - 1, is marked so that its run of neighbours can take the 16-bit path.
struct TapTable {
    std::int32_t width = 0; // taps per output, rounded up for the dot-product kernels
    std::vector<std::int32_t> start;
    std::vector<std::int16_t> weight; // width per output
    std::vector<std::int32_t> taps;   // per output: from start to its last tap, at most width
    std::vector<std::uint8_t> halving;
    // Consecutive outputs of one kind, in order: [first, last) halving or not.
    struct Segment {
        std::int32_t first, last;
        bool halving;
    };
    std::vector<Segment> segments;
    bool halves = false; // some outputs are halving ones
    // Enlargements: every output has at most two taps and the taps of each group of 16 outputs lie
    // within 16 samples from groupBase, so one byte shuffle gathers them (pairMask, 32 bytes a group)
    // and one multiply applies pairWeight (the two weights of an output as 16-bit halves).
    bool pairs = false;
    std::vector<std::int32_t> groupBase;
    std::vector<std::uint8_t> pairMask;
    std::vector<std::int32_t> pairWeight;
};

// The plain kernels that the AVX2 ones leave their rest to.
// out[i] = (q[2i] + 3 (q[2i + 1] + q[2i + 2]) + q[2i + 3] + 4) >> 3, the halving taps in eighths.
ORVEX_VECTORISED void HalveAcross(const std::uint8_t* q, std::uint8_t* out, std::size_t n);
// (a + 3 (b + c) + d + 4) >> 3, the halving taps down in eighths.
ORVEX_VECTORISED void HalveDown(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                const std::uint8_t* d, std::uint8_t* out, std::size_t n);
// clamp((8192 + wa a + wb b) >> 14) over two rows.
ORVEX_VECTORISED void TwoDown(const std::uint8_t* a, const std::uint8_t* b, std::int32_t wa, std::int32_t wb,
                              std::uint8_t* out, std::size_t n);
// Outputs [x0, x1) of one plane; the dot-product kernels read each output's taps at plane + start - base.
void DotAcrossPlain(const std::uint8_t* plane, std::int32_t base, const TapTable& t, std::int32_t x0,
                    std::int32_t x1, std::uint8_t* out);

// The AVX2 kernels (see DibResampleAvx2.cpp).
void DotAcross8(const std::uint8_t* plane, std::int32_t base, const TapTable& t, std::int32_t x0,
                std::int32_t x1, std::uint8_t* out);
void DotAcross16(const std::uint8_t* plane, std::int32_t base, const TapTable& t, std::int32_t x0,
                 std::int32_t x1, std::uint8_t* out);
void HalveAcrossAvx2(const std::uint8_t* q, std::uint8_t* out, std::size_t n);
void HalveDownAvx2(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, const std::uint8_t* d,
                   std::uint8_t* out, std::size_t n);
void TwoDownAvx2(const std::uint8_t* a, const std::uint8_t* b, std::int32_t wa, std::int32_t wb,
                 std::uint8_t* out, std::size_t n, bool stream);
std::int32_t PairsAcrossAvx2(const std::uint8_t* plane, const TapTable& t, std::uint8_t* out);
std::size_t HalveAcross3Avx2(const std::uint8_t* q, std::size_t avail, std::uint8_t* out, std::size_t n);

} // namespace dib
