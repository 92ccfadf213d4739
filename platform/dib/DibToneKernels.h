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

// The grey level of BgrToGrey is (B[b] + G[g] + R[r] + 32768) >> 16, clamped, with tables of
// round(weight * level * 65536). Each table is q x + t(x) with a rest t(x) = (((x << 8) a >> 16) + c) >> 8
// of 0..255, where the weights allow it (checked on all 256 entries when they are made): the kernels then
// add the tables' own entries without looking them up, so they need no check near a rounding boundary.
struct GreyChannel {
    std::int32_t q = 0;
    std::uint16_t a = 0, c = 0;
    // q = whole * 65536 + low, low in 16 bits, for the AVX2 kernel's 16-bit multiplies.
    std::int16_t whole = 0, low = 0;

    std::int32_t Entry(std::uint32_t x) const {
        return q * static_cast<std::int32_t>(x) + static_cast<std::int32_t>((((x << 8) * a >> 16) + c) >> 8);
    }
};

struct GreyWeights {
    std::int32_t b[256], g[256], r[256]; // the tables
    GreyChannel blue, green, red;        // the same tables, when `exact`
    bool exact = false;
};

inline std::uint8_t GreyFromTables(const std::uint8_t* s, const GreyWeights& w) {
    const std::int64_t v = (static_cast<std::int64_t>(w.b[s[0]]) + w.g[s[1]] + w.r[s[2]] + 32768) >> 16;
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

// Every byte of [p, p + n) through the 256-entry table, n a multiple of 32.
void TableRunAvx2(std::uint8_t* p, std::size_t n, const std::uint8_t* table);
// The grey levels of a row of BgrToGrey (w.exact set), sixteen pixels at a time; returns how many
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
