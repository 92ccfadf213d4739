// Resample (DibGeometry.h): separable fixed-point filtering, across every source row first (each
// result rounded to a byte), then down. Every output sample is
//   (8192 + sum of weight * sample) >> 14
// over its taps, the weights in 1/16384 summing to exactly 16384, so the order in which a kernel adds
// its products never changes a byte. The kernels only differ in how they reach the taps:
// - across: the source row is split into one plane per channel; halving runs add 1, 3, 3, 1 in 16 bits,
//   other outputs take dot products of their taps (AVX2 where the machine has it);
// - down: a ring holds the rows made across that the next output rows need; halving adds 1, 3, 3, 1,
//   up to four taps are summed in one pass, more through a 32-bit accumulator row.
// Output rows are split over the pool in bands; each band fills its own ring.

#include "platform/dib/DibGeometry.h"

#include "platform/dib/DibLimits.h"
#include "platform/dib/DibSimd.h"
#include "platform/dib/DibThreads.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define DIB_HAVE_AVX2_KERNELS 1
#endif

namespace dib {
namespace {

constexpr int kWeightBits = 14;
constexpr std::int32_t kOne = 1 << kWeightBits;
constexpr std::int32_t kHalf = kOne / 2;
constexpr std::size_t kPlanePad = 64; // zero bytes after each plane, read with zero weight
constexpr std::size_t kStreamOutputBytes = std::size_t{64} << 20; // outputs streamed past the caches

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

// Exact floor, ceiling and rounding half away from zero of doubles well inside the 64-bit range, as
// std::floor, std::ceil and std::lround give them, without a call into the maths library per tap.
std::int64_t FloorOf(double x) {
    auto r = static_cast<std::int64_t>(x);
    return static_cast<double>(r) > x ? r - 1 : r;
}
std::int64_t CeilOf(double x) {
    auto r = static_cast<std::int64_t>(x);
    return static_cast<double>(r) < x ? r + 1 : r;
}
std::int64_t RoundOf(double x) { // x >= 0; x - trunc(x) is exact
    const auto r = static_cast<std::int64_t>(x);
    return x - static_cast<double>(r) >= 0.5 ? r + 1 : r;
}

void AddPairs(TapTable& t, std::int32_t dstSize) {
    if (t.halves || dstSize < 16)
        return;
    for (std::int32_t i = 0; i < dstSize; ++i)
        if (t.taps[static_cast<std::size_t>(i)] > 2)
            return;
    const std::int32_t groups = dstSize / 16;
    for (std::int32_t g = 0; g < groups; ++g)
        if (t.start[static_cast<std::size_t>(16 * g + 15)] + 1 - t.start[static_cast<std::size_t>(16 * g)] >
            15)
            return;
    t.pairs = true;
    t.groupBase.resize(static_cast<std::size_t>(groups));
    t.pairMask.resize(static_cast<std::size_t>(groups) * 32);
    t.pairWeight.resize(static_cast<std::size_t>(dstSize));
    for (std::int32_t i = 0; i < dstSize; ++i) {
        const std::int16_t* w = &t.weight[static_cast<std::size_t>(i) * static_cast<std::size_t>(t.width)];
        t.pairWeight[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(w[1])) << 16) |
                                      static_cast<std::uint16_t>(w[0]));
    }
    for (std::int32_t g = 0; g < groups; ++g) {
        const std::int32_t base = t.start[static_cast<std::size_t>(16 * g)];
        t.groupBase[static_cast<std::size_t>(g)] = base;
        for (std::int32_t j = 0; j < 16; ++j) {
            const std::int32_t at = t.start[static_cast<std::size_t>(16 * g + j)] - base;
            t.pairMask[static_cast<std::size_t>(32 * g + 2 * j)] = static_cast<std::uint8_t>(at);
            t.pairMask[static_cast<std::size_t>(32 * g + 2 * j + 1)] = static_cast<std::uint8_t>(at + 1);
        }
    }
}

// Tent-filter taps, weights in 1/16384 summing to exactly 16384 (the definition of the operation).
TapTable MakeTaps(std::int32_t srcSize, std::int32_t dstSize) {
    struct Tap {
        std::int32_t index, weight;
    };
    std::vector<Tap> taps; // every output's taps, one after the other
    std::vector<std::size_t> first(static_cast<std::size_t>(dstSize) + 1);
    const double scale = static_cast<double>(srcSize) / dstSize;
    const double support = std::max(1.0, scale);
    std::vector<double> w;
    std::int32_t widest = 1;
    for (std::int32_t i = 0; i < dstSize; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        // Taps beyond the edges are left out and the rest renormalised, so edges keep their level.
        const auto lo = static_cast<std::int32_t>(std::max<std::int64_t>(0, CeilOf(centre - support)));
        const auto hi =
            static_cast<std::int32_t>(std::min<std::int64_t>(srcSize - 1, FloorOf(centre + support)));
        w.clear();
        double total = 0;
        for (std::int32_t j = lo; j <= hi; ++j) {
            const double v = std::max(0.0, 1.0 - std::abs(j - centre) / support);
            w.push_back(v);
            total += v;
        }
        if (total <= 0)
            total = 1;
        const std::size_t base = taps.size();
        first[static_cast<std::size_t>(i)] = base;
        std::int32_t sum = 0;
        for (std::size_t k = 0; k < w.size(); ++k) {
            const auto q = static_cast<std::int32_t>(RoundOf(w[k] / total * kOne));
            if (q == 0)
                continue;
            taps.push_back({lo + static_cast<std::int32_t>(k), q});
            sum += q;
        }
        if (taps.size() == base) // cannot happen with a tent of support >= 1; kept safe
            taps.push_back({std::clamp(static_cast<std::int32_t>(std::lround(centre)), 0, srcSize - 1), 0});
        // The rounding remainder goes to the heaviest tap, so the weights sum to exactly one.
        const auto heaviest = std::max_element(taps.begin() + static_cast<std::ptrdiff_t>(base), taps.end(),
                                               [](Tap a, Tap b) { return a.weight < b.weight; });
        heaviest->weight += kOne - sum;
        widest = std::max(widest, taps.back().index - taps[base].index + 1);
    }
    first[static_cast<std::size_t>(dstSize)] = taps.size();

    TapTable table;
    table.width = widest <= 8 ? 8 : (widest + 15) / 16 * 16;
    table.start.resize(static_cast<std::size_t>(dstSize));
    table.weight.assign(static_cast<std::size_t>(dstSize) * static_cast<std::size_t>(table.width), 0);
    table.halving.assign(static_cast<std::size_t>(dstSize), 0);
    table.taps.resize(static_cast<std::size_t>(dstSize));
    for (std::int32_t i = 0; i < dstSize; ++i) {
        const Tap* t = &taps[first[static_cast<std::size_t>(i)]];
        const std::size_t count = first[static_cast<std::size_t>(i) + 1] - first[static_cast<std::size_t>(i)];
        const std::int32_t from = t[0].index;
        table.start[static_cast<std::size_t>(i)] = from;
        table.taps[static_cast<std::size_t>(i)] = t[count - 1].index - from + 1;
        std::int16_t* weights =
            &table.weight[static_cast<std::size_t>(i) * static_cast<std::size_t>(table.width)];
        for (std::size_t k = 0; k < count; ++k)
            weights[t[k].index - from] = static_cast<std::int16_t>(t[k].weight);
        const bool halving = count == 4 && from == 2 * i - 1 && t[3].index == from + 3 &&
                             t[0].weight == 2048 && t[1].weight == 6144 && t[2].weight == 6144 &&
                             t[3].weight == 2048;
        table.halving[static_cast<std::size_t>(i)] = halving ? 1 : 0;
        table.halves = table.halves || halving;
        if (table.segments.empty() || table.segments.back().halving != halving)
            table.segments.push_back({i, i + 1, halving});
        else
            table.segments.back().last = i + 1;
    }
    AddPairs(table, dstSize);
    return table;
}

// The tables of the last few sizes: a view fits many pictures of one size to slots of one size.
std::shared_ptr<const TapTable> TapsFor(std::int32_t srcSize, std::int32_t dstSize) {
    struct Entry {
        std::int32_t src = 0, dst = 0;
        std::shared_ptr<const TapTable> table;
    };
    thread_local std::array<Entry, 4> cache;
    thread_local std::size_t next = 0;
    for (const Entry& e : cache)
        if (e.table && e.src == srcSize && e.dst == dstSize)
            return e.table;
    Entry& e = cache[next];
    next = (next + 1) % cache.size();
    e = {srcSize, dstSize, std::make_shared<const TapTable>(MakeTaps(srcSize, dstSize))};
    return e.table;
}

// ---- across ----

DIB_VECTORISED void SplitPlanes(const std::uint8_t* s, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r,
                                std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = s[3 * i];
        g[i] = s[3 * i + 1];
        r[i] = s[3 * i + 2];
    }
}

DIB_VECTORISED void JoinPlanes(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r,
                               std::uint8_t* d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        d[3 * i] = b[i];
        d[3 * i + 1] = g[i];
        d[3 * i + 2] = r[i];
    }
}

// out[i] = (q[2i] + 3 (q[2i + 1] + q[2i + 2]) + q[2i + 3] + 4) >> 3, the halving taps in eighths.
DIB_VECTORISED void HalveAcross(const std::uint8_t* q, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] =
            static_cast<std::uint8_t>((q[2 * i] + 3 * (q[2 * i + 1] + q[2 * i + 2]) + q[2 * i + 3] + 4) >> 3);
}

// (a + 3 (b + c) + d + 4) >> 3, the halving taps down in eighths.
DIB_VECTORISED void HalveDown(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                              const std::uint8_t* d, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((a[i] + 3 * (b[i] + c[i]) + d[i] + 4) >> 3);
}

// Outputs [x0, x1) of interleaved 3-byte pixels, one tap at a time, reading only the row's own samples.
void DotAcross3(const std::uint8_t* row, std::int32_t srcWidth, const TapTable& t, std::int32_t x0,
                std::int32_t x1, std::uint8_t* out) {
    const auto width = static_cast<std::size_t>(t.width);
    for (std::int32_t x = x0; x < x1; ++x) {
        const std::int32_t start = t.start[static_cast<std::size_t>(x)];
        const std::int16_t* w = &t.weight[static_cast<std::size_t>(x) * width];
        const auto taps = static_cast<std::size_t>(std::min<std::int32_t>(t.width, srcWidth - start));
        std::int32_t acc[3] = {kHalf, kHalf, kHalf};
        for (std::size_t k = 0; k < taps; ++k)
            for (int c = 0; c < 3; ++c)
                acc[c] += w[k] * row[3 * (static_cast<std::size_t>(start) + k) + static_cast<std::size_t>(c)];
        for (int c = 0; c < 3; ++c)
            out[3 * x + c] = static_cast<std::uint8_t>(std::clamp(acc[c] >> kWeightBits, 0, 255));
    }
}

// The halving taps on interleaved 3-byte pixels; q is the first output's first tap.
void HalveAcross3(const std::uint8_t* q, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint8_t* p = q + 6 * i + c;
            out[3 * i + c] = static_cast<std::uint8_t>((p[0] + 3 * (p[3] + p[6]) + p[9] + 4) >> 3);
        }
}

DIB_VECTORISED void TwoDown(const std::uint8_t* a, const std::uint8_t* b, std::int32_t wa, std::int32_t wb,
                            std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] =
            static_cast<std::uint8_t>(std::clamp((kHalf + wa * a[i] + wb * b[i]) >> kWeightBits, 0, 255));
}

// The dot-product kernels read each output's taps at plane + start - base.
void DotAcrossPlain(const std::uint8_t* plane, std::int32_t base, const TapTable& t, std::int32_t x0,
                    std::int32_t x1, std::uint8_t* out) {
    const auto width = static_cast<std::size_t>(t.width);
    for (std::int32_t x = x0; x < x1; ++x) {
        const std::uint8_t* q = plane + (t.start[static_cast<std::size_t>(x)] - base);
        const std::int16_t* w = &t.weight[static_cast<std::size_t>(x) * width];
        const std::int32_t taps = t.taps[static_cast<std::size_t>(x)];
        std::int32_t acc = kHalf;
        for (std::int32_t k = 0; k < taps; ++k)
            acc += w[k] * q[k];
        out[x] = static_cast<std::uint8_t>(std::clamp(acc >> kWeightBits, 0, 255));
    }
}

#ifdef DIB_HAVE_AVX2_KERNELS
#pragma GCC push_options
#pragma GCC target("avx2")

// Eight rounded outputs from eight vectors of partial sums, one vector per output (in order).
inline void StoreEight(__m256i m0, __m256i m1, __m256i m2, __m256i m3, __m256i m4, __m256i m5, __m256i m6,
                       __m256i m7, std::uint8_t* out) {
    const __m256i a = _mm256_hadd_epi32(_mm256_hadd_epi32(m0, m1), _mm256_hadd_epi32(m2, m3));
    const __m256i b = _mm256_hadd_epi32(_mm256_hadd_epi32(m4, m5), _mm256_hadd_epi32(m6, m7));
    const __m128i half = _mm_set1_epi32(kHalf);
    const __m128i lo =
        _mm_add_epi32(_mm_add_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1)), half);
    const __m128i hi =
        _mm_add_epi32(_mm_add_epi32(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1)), half);
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(lo, kWeightBits), _mm_srai_epi32(hi, kWeightBits));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

// Outputs of at most eight taps: two outputs share one vector.
void DotAcross8(const std::uint8_t* plane, std::int32_t base, const TapTable& t, std::int32_t x0,
                std::int32_t x1, std::uint8_t* out) {
    const std::int32_t* start = t.start.data();
    const std::int16_t* weight = t.weight.data();
    std::int32_t x = x0;
    auto pair = [&](std::int32_t i) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + (start[i] - base)));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + (start[i + 1] - base)));
        const __m256i v = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(a, b));
        const __m256i w =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + static_cast<std::size_t>(i) * 8));
        return _mm256_madd_epi16(v, w); // low lane: output i, high lane: output i + 1
    };
    for (; x + 8 <= x1; x += 8) {
        // hadd keeps the lanes apart: the sums come out as outputs 0, 2, 4, 6 | 1, 3, 5, 7.
        const __m256i h0 = _mm256_hadd_epi32(pair(x), pair(x + 2));
        const __m256i h1 = _mm256_hadd_epi32(pair(x + 4), pair(x + 6));
        __m256i s = _mm256_hadd_epi32(h0, h1);
        s = _mm256_permutevar8x32_epi32(s, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        s = _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_set1_epi32(kHalf)), kWeightBits);
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words, words));
    }
    DotAcrossPlain(plane, base, t, x, x1, out);
}

// Outputs of 16, 32, ... taps: each output's taps in 16-sample steps.
void DotAcross16(const std::uint8_t* plane, std::int32_t base, const TapTable& t, std::int32_t x0,
                 std::int32_t x1, std::uint8_t* out) {
    const auto width = static_cast<std::size_t>(t.width);
    auto one = [&](std::int32_t i) {
        const std::uint8_t* q = plane + (t.start[static_cast<std::size_t>(i)] - base);
        const std::int16_t* w = &t.weight[static_cast<std::size_t>(i) * width];
        __m256i acc = _mm256_setzero_si256();
        for (std::size_t k = 0; k < width; k += 16) {
            const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k)));
            const __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + k));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(v, wv));
        }
        return acc;
    };
    std::int32_t x = x0;
    for (; x + 8 <= x1; x += 8)
        StoreEight(one(x), one(x + 1), one(x + 2), one(x + 3), one(x + 4), one(x + 5), one(x + 6), one(x + 7),
                   out + x);
    DotAcrossPlain(plane, base, t, x, x1, out);
}

// The halving taps with byte multiplies: q[2i] + 3 q[2i + 1] and 3 q[2i + 2] + q[2i + 3] in 16 bits, then
// (sum + 4) >> 3 as a rounding multiply by 4096 / 32768.
void HalveAcrossAvx2(const std::uint8_t* q, std::uint8_t* out, std::size_t n) {
    const __m256i k13 = _mm256_set1_epi16(0x0301), k31 = _mm256_set1_epi16(0x0103);
    const __m256i eighth = _mm256_set1_epi16(4096);
    if (n < 32) {
        HalveAcross(q, out, n);
        return;
    }
    // The last block overlaps the one before it: outputs depend only on the source, so it is written
    // twice with the same bytes.
    for (std::size_t i = 0;; i = std::min(i + 32, n - 32)) {
        const std::uint8_t* p = q + 2 * i;
        _mm_prefetch(reinterpret_cast<const char*>(p + 1024), _MM_HINT_T0);
        auto sixteen = [&](const std::uint8_t* at) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
            const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(a, k13), _mm256_maddubs_epi16(b, k31));
            return _mm256_mulhrs_epi16(sum, eighth);
        };
        const __m256i packed = _mm256_packus_epi16(sixteen(p), sixteen(p + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
        if (i == n - 32)
            break;
    }
}

// (a + 3 (b + c) + d + 4) >> 3 over rows, with the rows' bytes interleaved in pairs for byte multiplies.
void HalveDownAvx2(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, const std::uint8_t* d,
                   std::uint8_t* out, std::size_t n) {
    const __m256i k13 = _mm256_set1_epi16(0x0301), k31 = _mm256_set1_epi16(0x0103);
    const __m256i eighth = _mm256_set1_epi16(4096);
    if (n < 32) {
        HalveDown(a, b, c, d, out, n);
        return;
    }
    for (std::size_t i = 0;; i = std::min(i + 32, n - 32)) {
        auto load = [&](const std::uint8_t* r) {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + i));
        };
        const __m256i va = load(a), vb = load(b), vc = load(c), vd = load(d);
        const __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), k13),
                                            _mm256_maddubs_epi16(_mm256_unpacklo_epi8(vc, vd), k31));
        const __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), k13),
                                            _mm256_maddubs_epi16(_mm256_unpackhi_epi8(vc, vd), k31));
        // The unpacks work within 128-bit lanes and so does the pack: the bytes come back in order.
        const __m256i packed =
            _mm256_packus_epi16(_mm256_mulhrs_epi16(lo, eighth), _mm256_mulhrs_epi16(hi, eighth));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
        if (i == n - 32)
            break;
    }
}

// clamp((8192 + wa a + wb b) >> 14) over two rows: the rows' bytes interleaved in pairs, widened to 16 bits
// and multiplied by the weight pair in one step.
// With `stream` the output goes past the caches from its first 32-byte boundary on (the caller fences).
void TwoDownAvx2(const std::uint8_t* a, const std::uint8_t* b, std::int32_t wa, std::int32_t wb,
                 std::uint8_t* out, std::size_t n, bool stream) {
    const __m256i w = _mm256_set1_epi32((wb << 16) | (wa & 0xFFFF));
    const __m256i half = _mm256_set1_epi32(kHalf);
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    if (stream) {
        i = std::min<std::size_t>(n, (32 - (reinterpret_cast<std::uintptr_t>(out) & 31)) & 31);
        TwoDown(a, b, wa, wb, out, i);
    }
    for (; i + 32 <= n; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i lo = _mm256_unpacklo_epi8(va, vb), hi = _mm256_unpackhi_epi8(va, vb); // a b a b ...
        auto sums = [&](__m256i pairs, bool high) {
            const __m256i words =
                high ? _mm256_unpackhi_epi8(pairs, zero) : _mm256_unpacklo_epi8(pairs, zero);
            return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(words, w), half), kWeightBits);
        };
        // Within each lane: bytes 0-3, 4-7 of lo, then 8-11, 12-15 of hi, in order after the packs.
        const __m256i low16 = _mm256_packs_epi32(sums(lo, false), sums(lo, true));
        const __m256i high16 = _mm256_packs_epi32(sums(hi, false), sums(hi, true));
        const __m256i bytes = _mm256_packus_epi16(low16, high16);
        if (stream)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), bytes);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
    }
    TwoDown(a + i, b + i, wa, wb, out + i, n - i);
}

// Outputs of whole groups of 16 from a plane with at least 16 readable samples after each group's base;
// the rest of the outputs are left to the caller. Returns the outputs made.
std::int32_t PairsAcrossAvx2(const std::uint8_t* plane, const TapTable& t, std::uint8_t* out) {
    const __m256i half = _mm256_set1_epi32(kHalf);
    const auto groups = static_cast<std::int32_t>(t.groupBase.size());
    for (std::int32_t g = 0; g < groups; ++g) {
        const __m128i src = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(plane + t.groupBase[static_cast<std::size_t>(g)]));
        const std::uint8_t* mask = &t.pairMask[static_cast<std::size_t>(g) * 32];
        const __m128i ma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask));
        const __m128i mb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + 16));
        const std::int32_t* w = &t.pairWeight[static_cast<std::size_t>(g) * 16];
        const __m256i wa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
        const __m256i wb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 8));
        auto eight = [&](__m128i m, __m256i weights) {
            const __m256i taps = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(src, m));
            return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(taps, weights), half), kWeightBits);
        };
        const __m256i words =
            _mm256_permute4x64_epi64(_mm256_packs_epi32(eight(ma, wa), eight(mb, wb)), 0xD8);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g), _mm256_castsi256_si128(bytes));
    }
    return 16 * groups;
}

// Halving 3-byte pixels as they are stored: for outputs j and j + 1 in one 128-bit lane, the pixel pairs
// (2j, 2j + 1) and (2j + 2, 2j + 3) interleaved channel by channel go through one byte multiply with
// 1, 3 and the pairs (2j + 2, 2j + 3) and (2j + 4, 2j + 5) through one with 3, 1. `q` is pixel 2j - 1 of
// the first output, with `avail` bytes readable from it; returns how many outputs were made.
// Bytes [0, 16) from p in the low lane and [12, 28) in the high lane.
inline __m256i LoadLanes(const std::uint8_t* p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
}

std::size_t HalveAcross3Avx2(const std::uint8_t* q, std::size_t avail, std::uint8_t* out, std::size_t n) {
    const __m256i pairs = _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1, 0, 3, 1, 4,
                                           2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    const __m256i k13 = _mm256_set1_epi16(0x0301), k31 = _mm256_set1_epi16(0x0103);
    const __m256i eighth = _mm256_set1_epi16(4096);
    // After the pack each lane holds two groups of two outputs, six bytes and two zero bytes each.
    const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2,
                                             3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    auto four = [&](const std::uint8_t* p) { // outputs of the pixel pairs from p on: 2 per lane
        const __m256i a = _mm256_shuffle_epi8(LoadLanes(p), pairs);
        const __m256i b = _mm256_shuffle_epi8(LoadLanes(p + 6), pairs);
        const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(a, k13), _mm256_maddubs_epi16(b, k31));
        return _mm256_mulhrs_epi16(sum, eighth);
    };
    std::size_t j = 0;
    // The last load of eight outputs starts 30 bytes after their first pixel and reads 32.
    for (; j + 8 <= n && 6 * j + 30 + 32 <= avail; j += 8) {
        const std::uint8_t* p = q + 6 * j;
        _mm_prefetch(reinterpret_cast<const char*>(p + 8192), _MM_HINT_T0); // the hardware's own comes late
        const __m256i v0 = four(p), v1 = four(p + 24); // lanes: outputs 0-1 | 2-3 and 4-5 | 6-7
        const __m256i low = _mm256_permute2x128_si256(v0, v1, 0x20),
                      high = _mm256_permute2x128_si256(v0, v1, 0x31);
        // Lane 0: outputs 0-3, lane 1: outputs 4-7, 12 bytes each, then the 24 bytes together.
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_packus_epi16(low, high), squeeze);
        const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
        std::uint8_t* o = out + 3 * j;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(ordered));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), _mm256_extracti128_si256(ordered, 1));
    }
    return j;
}

#pragma GCC pop_options
#endif

// True when outputs [x0, x1) go to a vector kernel, which reads `width` samples from each start.
bool VectorDot(std::int32_t x0, std::int32_t x1) {
#ifdef DIB_HAVE_AVX2_KERNELS
    return x1 - x0 >= 8 && UseAvx2Kernels();
#else
    (void)x0;
    (void)x1;
    return false;
#endif
}

void DotAcross(const std::uint8_t* plane, std::int32_t base, const TapTable& t, std::int32_t x0,
               std::int32_t x1, std::uint8_t* out) {
    if (x0 >= x1)
        return;
#ifdef DIB_HAVE_AVX2_KERNELS
    if (VectorDot(x0, x1)) {
        if (t.width == 8)
            DotAcross8(plane, base, t, x0, x1, out);
        else
            DotAcross16(plane, base, t, x0, x1, out);
        return;
    }
#endif
    DotAcrossPlain(plane, base, t, x0, x1, out);
}

void Halve(const std::uint8_t* q, std::uint8_t* out, std::size_t n) {
#ifdef DIB_HAVE_AVX2_KERNELS
    if (UseAvx2Kernels())
        return HalveAcrossAvx2(q, out, n);
#endif
    HalveAcross(q, out, n);
}

// Outputs [x0, x1) of one plane whose sample `base` is at plane[0]: halving runs on the 16-bit path,
// everything else by dot products.
void PlaneAcross(const std::uint8_t* plane, std::int32_t base, const TapTable& t, std::int32_t x0,
                 std::int32_t x1, std::uint8_t* out) {
#ifdef DIB_HAVE_AVX2_KERNELS
    if (t.pairs && base == 0 && x0 == 0 && UseAvx2Kernels()) {
        x0 = PairsAcrossAvx2(plane, t, out);
        DotAcrossPlain(plane, base, t, x0, x1, out);
        return;
    }
#endif
    for (const TapTable::Segment& s : t.segments) {
        const std::int32_t first = std::max(s.first, x0), last = std::min(s.last, x1);
        if (first >= last)
            continue;
        if (s.halving)
            Halve(plane + (t.start[static_cast<std::size_t>(first)] - base), out + first,
                  static_cast<std::size_t>(last - first));
        else
            DotAcross(plane, base, t, first, last, out);
    }
}

// Work space of one band: the source row as planes, the planes made across.
struct AcrossWork {
    AcrossWork(const ConstDibView& src, const DibView& dst, const TapTable& t)
        : channels(src.channels), srcWidth(src.width), dstWidth(dst.width),
          planes(static_cast<std::size_t>(channels) * (static_cast<std::size_t>(src.width) + kPlanePad), 0),
          outPlanes(static_cast<std::size_t>(channels) * static_cast<std::size_t>(dst.width)) {
        // Outputs from `inRow` on read beyond the row's last sample (with zero weight); a one-channel row is
        // read where it stands up to there, and its rest from a copy with zero padding.
        inRow = dstWidth;
        while (inRow > 0 && t.start[static_cast<std::size_t>(inRow - 1)] + t.width > srcWidth)
            --inRow;
        tail.assign(static_cast<std::size_t>(t.width) + kPlanePad + static_cast<std::size_t>(srcWidth), 0);
    }

    // A source row across to `out` (dst.RowBytes() bytes).
    void Row(const std::uint8_t* row, const TapTable& t, std::uint8_t* out) {
        const std::size_t planeSize = static_cast<std::size_t>(srcWidth) + kPlanePad;
        const auto sw = static_cast<std::size_t>(srcWidth), dw = static_cast<std::size_t>(dstWidth);
        if (channels == 1 && t.pairs && UseAvx2Kernels()) {
            // The shuffles read 16 samples from each group's start: from the padded plane.
            std::memcpy(planes.data(), row, sw);
            PlaneAcross(planes.data(), 0, t, 0, dstWidth, out);
            return;
        }
        if (channels == 1) {
            for (const TapTable::Segment& s : t.segments) {
                if (s.halving) {
                    Halve(row + t.start[static_cast<std::size_t>(s.first)], out + s.first,
                          static_cast<std::size_t>(s.last - s.first));
                } else if (!VectorDot(s.first, s.last)) {
                    DotAcrossPlain(row, 0, t, s.first, s.last, out); // reads its own taps only
                } else {
                    const std::int32_t split = std::clamp(inRow, s.first, s.last);
                    DotAcross(row, 0, t, s.first, split, out);
                    if (split < s.last) {
                        const std::int32_t from = t.start[static_cast<std::size_t>(split)];
                        std::memcpy(tail.data(), row + from, sw - static_cast<std::size_t>(from));
                        DotAcross(tail.data(), from, t, split, s.last, out);
                    }
                }
            }
            return;
        }
#ifdef DIB_HAVE_AVX2_KERNELS
        if (t.halves && UseAvx2Kernels()) {
            // A halving: the pixels as they are stored, the edge outputs tap by tap.
            for (const TapTable::Segment& s : t.segments) {
                if (!s.halving) {
                    DotAcross3(row, srcWidth, t, s.first, s.last, out);
                    continue;
                }
                const auto from = static_cast<std::size_t>(t.start[static_cast<std::size_t>(s.first)]) * 3;
                const auto count = static_cast<std::size_t>(s.last - s.first);
                std::uint8_t* o = out + 3 * static_cast<std::size_t>(s.first);
                const std::size_t done = HalveAcross3Avx2(row + from, 3 * sw - from, o, count);
                HalveAcross3(row + from + 6 * done, o + 3 * done, count - done);
            }
            return;
        }
#endif
        std::uint8_t* b = planes.data();
        SplitPlanes(row, b, b + planeSize, b + 2 * planeSize, sw);
        std::uint8_t* o = outPlanes.data();
        for (int c = 0; c < 3; ++c)
            PlaneAcross(b + static_cast<std::size_t>(c) * planeSize, 0, t, 0, dstWidth,
                        o + static_cast<std::size_t>(c) * dw);
        JoinPlanes(o, o + dw, o + 2 * dw, out, dw);
    }

    int channels;
    std::int32_t srcWidth, dstWidth;
    std::int32_t inRow = 0;
    std::vector<std::uint8_t> planes, outPlanes, tail;
};

// ---- down ----

DIB_VECTORISED void FourDown(const std::uint8_t* const* r, const std::int16_t* w, std::uint8_t* out,
                             std::size_t n) {
    const std::uint8_t *a = r[0], *b = r[1], *c = r[2], *d = r[3];
    const std::int32_t w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(
            std::clamp((kHalf + w0 * a[i] + w1 * b[i] + w2 * c[i] + w3 * d[i]) >> kWeightBits, 0, 255));
}

DIB_VECTORISED void AddDown(std::int32_t* acc, const std::uint8_t* a, const std::uint8_t* b, std::int32_t wa,
                            std::int32_t wb, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        acc[i] += wa * a[i] + wb * b[i];
}

DIB_VECTORISED void FinishDown(const std::int32_t* acc, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(std::clamp(acc[i] >> kWeightBits, 0, 255));
}

// Output rows [first, last) of the resampling of src into dst.
void ResampleBand(const ConstDibView& src, const DibView& dst, const TapTable& across, const TapTable& down,
                  std::int32_t first, std::int32_t last) {
    const std::size_t n = dst.RowBytes();
    const auto taps = static_cast<std::size_t>(down.width);
    // The rows of the widest output of the band, rounded up to a power of two so that a row's slot is a
    // mask of its number: a halving keeps four rows, which stay in the nearest cache.
    const std::int32_t widest = *std::max_element(down.taps.begin() + first, down.taps.begin() + last);
    const std::size_t ringSize = std::bit_ceil(static_cast<std::size_t>(widest));
    std::vector<std::uint8_t> ring(ringSize * n);
    std::vector<std::int32_t> acc;
    AcrossWork work(src, dst, across);
    std::int64_t made = -1; // last source row made across
    std::vector<const std::uint8_t*> rows;
    std::vector<std::int16_t> weights;
    // An output this large would only push the rows still to be read out of the caches.
    const bool stream = n * static_cast<std::size_t>(dst.height) >= kStreamOutputBytes;
    // The vector halving kernels ask for the source far enough ahead themselves, the next row included.
    const bool selfFetching = across.halves && UseAvx2Kernels();
    for (std::int32_t y = first; y < last; ++y) {
        const std::int32_t start = down.start[static_cast<std::size_t>(y)];
        const std::int16_t* w = &down.weight[static_cast<std::size_t>(y) * taps];
        // The taps of this row, without those of zero weight.
        rows.clear();
        weights.clear();
        for (std::size_t k = 0; k < taps; ++k) {
            if (w[k] == 0)
                continue;
            const std::int64_t r = start + static_cast<std::int64_t>(k);
            const std::size_t slot = static_cast<std::size_t>(r) & (ringSize - 1);
            if (r > made) {
                // Rows are needed in increasing order; a row that no tap needs is never made.
                if (r + 1 < src.height && !selfFetching)
                    PrefetchBytes(src.Row(static_cast<std::int32_t>(r + 1)),
                                  std::min<std::size_t>(src.RowBytes(), 2048));
                work.Row(src.Row(static_cast<std::int32_t>(r)), across, &ring[slot * n]);
                made = r;
            }
            rows.push_back(&ring[slot * n]);
            weights.push_back(w[k]);
        }
        std::uint8_t* out = dst.Row(y);
        if (down.halving[static_cast<std::size_t>(y)] != 0) {
#ifdef DIB_HAVE_AVX2_KERNELS
            if (UseAvx2Kernels())
                HalveDownAvx2(rows[0], rows[1], rows[2], rows[3], out, n);
            else
#endif
                HalveDown(rows[0], rows[1], rows[2], rows[3], out, n);
        } else if (rows.size() == 1 && weights[0] == kOne) {
            std::memcpy(out, rows[0], n);
        } else if (rows.size() <= 2) {
#ifdef DIB_HAVE_AVX2_KERNELS
            if (UseAvx2Kernels())
                TwoDownAvx2(rows[0], rows.size() == 2 ? rows[1] : rows[0], weights[0],
                            rows.size() == 2 ? weights[1] : 0, out, n, stream);
            else
#endif
                TwoDown(rows[0], rows.size() == 2 ? rows[1] : rows[0], weights[0],
                        rows.size() == 2 ? weights[1] : 0, out, n);
        } else if (rows.size() <= 4) {
            while (rows.size() < 4) {
                rows.push_back(rows[0]);
                weights.push_back(0);
            }
            FourDown(rows.data(), weights.data(), out, n);
        } else {
            acc.assign(n, kHalf);
            std::size_t k = 0;
            for (; k + 2 <= rows.size(); k += 2)
                AddDown(acc.data(), rows[k], rows[k + 1], weights[k], weights[k + 1], n);
            if (k < rows.size())
                AddDown(acc.data(), rows[k], rows[k], weights[k], 0, n);
            FinishDown(acc.data(), out, n);
        }
    }
#ifdef DIB_HAVE_AVX2_KERNELS
    if (stream)
        _mm_sfence(); // the streamed rows are seen by whoever waits on the band
#endif
}

} // namespace

bool Resample(const ConstDibView& src, const DibView& dst) {
    if (src.Empty() || dst.Empty() || src.channels != dst.channels)
        return false;
    // The bound of the whole intermediate picture that the operation is defined by, kept so that the
    // same sizes are refused.
    if (dst.RowBytes() * static_cast<std::size_t>(src.height) > kMaxPixelBytes)
        return false;
    const std::shared_ptr<const TapTable> acrossTable = TapsFor(src.width, dst.width);
    const std::shared_ptr<const TapTable> downTable = TapsFor(src.height, dst.height);
    const TapTable& across = *acrossTable;
    const TapTable& down = *downTable;
    // The work of a row: the source rows it takes across, and its taps down.
    const std::size_t rowWork =
        src.RowBytes() * static_cast<std::size_t>(std::max(1, src.height / dst.height)) +
        dst.RowBytes() * static_cast<std::size_t>(down.width);
    ForEachBand(dst.height, rowWork, [&](std::int32_t first, std::int32_t last) {
        ResampleBand(src, dst, across, down, first, last);
    });
    return true;
}

} // namespace dib
