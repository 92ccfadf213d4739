#pragma once
// What the tone operations (DibTone.cpp) share with their AVX2 kernels (DibToneAvx2.cpp). The kernels
// are called only while simd::UseAvx2Kernels() holds; each leaves the rest of its row to the plain code.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace dib {

// The in-place loops go in chunks of whole cache lines and vectors, each after asking for the line
// kAhead bytes on (to be written): on a large picture the hardware's own prefetching is late.
constexpr std::size_t kChunk = 64;
constexpr std::size_t kAhead = 4096;

// The grey level of BgrToGrey is (B[b] + G[g] + R[r] + 32768) >> 16 with tables of round(weight * level
// * 65536). The weighted sum in finer fixed point, sum(level * round(weight * 2^(16 + k))), lies within
// 1.5 + 383 / 2^k of the tables' sum, so it gives the same level except within that margin of a
// rounding boundary; the few pixels there (about one in 2^(15 + k) / 400) are taken from the tables.
struct GreyWeights {
    std::int32_t b[256], g[256], r[256]; // the tables, for the pixels near a boundary
    std::int32_t qb = 0, qg = 0, qr = 0, bias = 0, margin = 0, high = 0;
    int shift = 16;
    bool linear = false;
    // The same for the AVX2 kernel, which multiplies pairs of channels by 16-bit weights at once: each
    // weight q = round(weight * 2^(16 + kv)) as hi * 256 + lo (lo 0..255, both within 16 bits), the
    // sum as (sum of hi products) * 256 + (sum of lo products).
    std::int16_t hiB = 0, hiG = 0, hiR = 0, loB = 0, loG = 0, loR = 0;
    std::int32_t biasV = 0, marginV = 0, highV = 0;
    int shiftV = 16;
    bool linearV = false;
};

inline std::uint8_t GreyFromTables(const std::uint8_t* s, const GreyWeights& w) {
    const std::int64_t v = (static_cast<std::int64_t>(w.b[s[0]]) + w.g[s[1]] + w.r[s[2]] + 32768) >> 16;
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

// Every byte of [p, p + n) through the 256-entry table, n a multiple of 32.
void TableRunAvx2(std::uint8_t* p, std::size_t n, const std::uint8_t* table);
// The grey levels of a row of BgrToGrey (w.linearV set), sixteen pixels at a time; returns how many
// pixels were made (the last few of a row are left, so no load reads past the row).
std::size_t GreyRowAvx2(const std::uint8_t* s, std::uint8_t* d, std::size_t width, const GreyWeights& w);
// A row of GreyToBgr, thirty-two pixels at a time; returns how many were made.
std::size_t GreyToBgrRowAvx2(const std::uint8_t* s, std::uint8_t* d, std::size_t width);
// Display pixels of a row from pixel `from` on, eight at a time; with `stream` the output goes past the
// caches (d + from on a 32-byte boundary; the caller fences). Return how many pixels were made.
std::size_t BgrToArgbRowAvx2(const std::uint8_t* s, std::uint32_t* d, std::size_t from, std::size_t width,
                             bool stream);
std::size_t GreyToArgbRowAvx2(const std::uint8_t* s, std::uint32_t* d, std::size_t from, std::size_t width,
                              bool stream);

} // namespace dib
