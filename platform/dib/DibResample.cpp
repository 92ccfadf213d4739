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
#include "platform/dib/DibResampleKernels.h"
#include "platform/dib/DibSimd.h"
#include "platform/dib/DibThreads.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace dib {

// out[i] = (q[2i] + 3 (q[2i + 1] + q[2i + 2]) + q[2i + 3] + 4) >> 3, the halving taps in eighths.
ORVEX_VECTORISED void HalveAcross(const std::uint8_t* q, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] =
            static_cast<std::uint8_t>((q[2 * i] + 3 * (q[2 * i + 1] + q[2 * i + 2]) + q[2 * i + 3] + 4) >> 3);
}

// (a + 3 (b + c) + d + 4) >> 3, the halving taps down in eighths.
ORVEX_VECTORISED void HalveDown(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                const std::uint8_t* d, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((a[i] + 3 * (b[i] + c[i]) + d[i] + 4) >> 3);
}

ORVEX_VECTORISED void TwoDown(const std::uint8_t* a, const std::uint8_t* b, std::int32_t wa, std::int32_t wb,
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

namespace {

constexpr std::size_t kPlanePad = 64; // zero bytes after each plane, read with zero weight
constexpr std::size_t kStreamOutputBytes = std::size_t{64} << 20; // outputs streamed past the caches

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

ORVEX_VECTORISED void SplitPlanes(const std::uint8_t* s, std::uint8_t* b, std::uint8_t* g, std::uint8_t* r,
                                  std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = s[3 * i];
        g[i] = s[3 * i + 1];
        r[i] = s[3 * i + 2];
    }
}

ORVEX_VECTORISED void JoinPlanes(const std::uint8_t* b, const std::uint8_t* g, const std::uint8_t* r,
                                 std::uint8_t* d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        d[3 * i] = b[i];
        d[3 * i + 1] = g[i];
        d[3 * i + 2] = r[i];
    }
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

// True when outputs [x0, x1) go to a vector kernel, which reads `width` samples from each start.
bool VectorDot(std::int32_t x0, std::int32_t x1) {
#ifdef ORVEX_AVX2_KERNELS
    return x1 - x0 >= 8 && simd::UseAvx2Kernels();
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
#ifdef ORVEX_AVX2_KERNELS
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
#ifdef ORVEX_AVX2_KERNELS
    if (simd::UseAvx2Kernels())
        return HalveAcrossAvx2(q, out, n);
#endif
    HalveAcross(q, out, n);
}

// Outputs [x0, x1) of one plane whose sample `base` is at plane[0]: halving runs on the 16-bit path,
// everything else by dot products.
void PlaneAcross(const std::uint8_t* plane, std::int32_t base, const TapTable& t, std::int32_t x0,
                 std::int32_t x1, std::uint8_t* out) {
#ifdef ORVEX_AVX2_KERNELS
    if (t.pairs && base == 0 && x0 == 0 && simd::UseAvx2Kernels()) {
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
        if (channels == 1 && t.pairs && simd::UseAvx2Kernels()) {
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
#ifdef ORVEX_AVX2_KERNELS
        if (t.halves && simd::UseAvx2Kernels()) {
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

ORVEX_VECTORISED void FourDown(const std::uint8_t* const* r, const std::int16_t* w, std::uint8_t* out,
                               std::size_t n) {
    const std::uint8_t *a = r[0], *b = r[1], *c = r[2], *d = r[3];
    const std::int32_t w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(
            std::clamp((kHalf + w0 * a[i] + w1 * b[i] + w2 * c[i] + w3 * d[i]) >> kWeightBits, 0, 255));
}

ORVEX_VECTORISED void AddDown(std::int32_t* acc, const std::uint8_t* a, const std::uint8_t* b,
                              std::int32_t wa, std::int32_t wb, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        acc[i] += wa * a[i] + wb * b[i];
}

ORVEX_VECTORISED void FinishDown(const std::int32_t* acc, std::uint8_t* out, std::size_t n) {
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
    const bool selfFetching = across.halves && simd::UseAvx2Kernels();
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
#ifdef ORVEX_AVX2_KERNELS
            if (simd::UseAvx2Kernels())
                HalveDownAvx2(rows[0], rows[1], rows[2], rows[3], out, n);
            else
#endif
                HalveDown(rows[0], rows[1], rows[2], rows[3], out, n);
        } else if (rows.size() == 1 && weights[0] == kOne) {
            std::memcpy(out, rows[0], n);
        } else if (rows.size() <= 2) {
#ifdef ORVEX_AVX2_KERNELS
            if (simd::UseAvx2Kernels())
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
#ifdef ORVEX_AVX2_KERNELS
    if (stream)
        simd::FenceStreamedStores(); // the streamed rows are seen by whoever waits on the band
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