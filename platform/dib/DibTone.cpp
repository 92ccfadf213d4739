#include "platform/dib/DibTone.h"

#include "platform/dib/DibThreads.h"
#include "platform/dib/DibToneKernels.h"
#include "platform/simd/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

namespace dib {
namespace {

template <typename F> ToneTable MakeTable(F f) {
    ToneTable t{};
    for (int x = 0; x < 256; ++x)
        t[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(std::clamp(f(x), 0L, 255L));
    return t;
}

// Calls run(bytes, count) over the rows of the view, split over the pool for large pictures; rows without
// padding between them go as one run. `run` must map each byte on its own, or repeat with a period that
// divides the row.
template <typename Run> void ForEachRun(const DibView& view, const Run& run) {
    if (view.Empty())
        return;
    const std::size_t n = view.RowBytes();
    const bool contiguous = view.stride == static_cast<std::ptrdiff_t>(n);
    ForEachBand(view.height, n, [&](std::int32_t first, std::int32_t last) {
        if (contiguous) {
            run(view.Row(first), n * static_cast<std::size_t>(last - first));
            return;
        }
        for (std::int32_t y = first; y < last; ++y)
            run(view.Row(y), n);
    });
}

// A clamped shift per byte position, repeating every kPeriod bytes (a whole number of pixels of
// either format and of vectors): x becomes clamp(x, lo, hi) + add (mod 256), which is x + d clamped
// to 0..255 when lo = max(0, -d), hi = min(255, 255 - d) and add = d mod 256.
constexpr std::size_t kPeriod = 96;
struct ShiftPattern {
    std::uint8_t lo[kPeriod], hi[kPeriod], add[kPeriod];
};

ShiftPattern MakeShiftPattern(const int* deltas, std::size_t channels) {
    ShiftPattern p{};
    for (std::size_t i = 0; i < kPeriod; ++i) {
        const int d = std::clamp(deltas[i % channels], -255, 255);
        p.lo[i] = static_cast<std::uint8_t>(std::max(0, -d));
        p.hi[i] = static_cast<std::uint8_t>(std::min(255, 255 - d));
        p.add[i] = static_cast<std::uint8_t>(d & 0xFF);
    }
    return p;
}

ORVEX_VECTORISED void ShiftRun(std::uint8_t* p, std::size_t n, const ShiftPattern& s) {
    std::size_t i = 0;
    for (; i + kPeriod <= n; i += kPeriod) {
        __builtin_prefetch(p + i + kAhead, 1);
        __builtin_prefetch(p + i + kAhead + 64, 1);
        for (std::size_t j = 0; j < kPeriod; ++j)
            p[i + j] = static_cast<std::uint8_t>(std::clamp(p[i + j], s.lo[j], s.hi[j]) + s.add[j]);
    }
    for (std::size_t j = 0; i < n; ++i, ++j)
        p[i] = static_cast<std::uint8_t>(std::clamp(p[i], s.lo[j], s.hi[j]) + s.add[j]);
}

ORVEX_VECTORISED void ShiftUniformRun(std::uint8_t* p, std::size_t n, std::uint8_t lo, std::uint8_t hi,
                                      std::uint8_t add) {
    std::size_t i = 0;
    for (; i + kChunk <= n; i += kChunk) {
        __builtin_prefetch(p + i + kAhead, 1);
        for (std::size_t j = i; j < i + kChunk; ++j)
            p[j] = static_cast<std::uint8_t>(std::clamp(p[j], lo, hi) + add);
    }
    for (; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(std::clamp(p[i], lo, hi) + add);
}

ORVEX_VECTORISED void NegateRun(std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + kChunk <= n; i += kChunk) {
        __builtin_prefetch(p + i + kAhead, 1);
        for (std::size_t j = i; j < i + kChunk; ++j)
            p[j] = static_cast<std::uint8_t>(~p[j]);
    }
    for (; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(~p[i]);
}

// Eight levels at a time: one load and one store of 64 bits in place of eight of each.
void TableRun(std::uint8_t* p, std::size_t n, const std::uint8_t* t) {
    auto map8 = [t](std::uint8_t* q) {
        std::uint64_t x;
        std::memcpy(&x, q, 8);
        std::uint64_t y = 0;
        for (int k = 0; k < 64; k += 8)
            y |= std::uint64_t{t[(x >> k) & 0xFF]} << k;
        std::memcpy(q, &y, 8);
    };
    std::size_t i = 0;
    for (; i + kChunk <= n; i += kChunk) {
        __builtin_prefetch(p + i + kAhead, 1);
        for (std::size_t j = i; j < i + kChunk; j += 8)
            map8(p + j);
    }
    for (; i + 8 <= n; i += 8)
        map8(p + i);
    for (; i < n; ++i)
        p[i] = t[p[i]];
}

// clamp((x * m + b) >> 16, 0, 255): a table that is a straight line, in fixed point, except at up to
// kExceptions levels, which take the table's own bytes (the rounding of the table's arithmetic can put a
// level or two off any line). Unused exception slots repeat a level with its own value, which is harmless.
constexpr int kExceptions = 4;
struct Line {
    std::int32_t m = 0, b = 0;
    int exceptions = 0;
    std::uint8_t level[kExceptions] = {}, value[kExceptions] = {};
};

ORVEX_VECTORISED void LineRun(std::uint8_t* p, std::size_t n, const Line& line) {
    const std::int32_t m = line.m, b = line.b;
    static_assert(kExceptions == 4);
    const std::uint8_t l0 = line.level[0], l1 = line.level[1], l2 = line.level[2], l3 = line.level[3];
    const std::uint8_t v0 = line.value[0], v1 = line.value[1], v2 = line.value[2], v3 = line.value[3];
    auto map = [&](std::uint8_t x) {
        auto y = static_cast<std::uint8_t>(std::clamp((x * m + b) >> 16, 0, 255));
        y = x == l0 ? v0 : y;
        y = x == l1 ? v1 : y;
        y = x == l2 ? v2 : y;
        return x == l3 ? v3 : y;
    };
    std::size_t i = 0;
    if (line.exceptions == 0) {
        for (; i + kChunk <= n; i += kChunk) {
            __builtin_prefetch(p + i + kAhead, 1);
            for (std::size_t j = i; j < i + kChunk; ++j)
                p[j] = static_cast<std::uint8_t>(std::clamp((p[j] * m + b) >> 16, 0, 255));
        }
    } else {
        // The line in 32-bit lanes, the exceptions then in byte lanes.
        std::uint8_t out[kChunk];
        for (; i + kChunk <= n; i += kChunk) {
            __builtin_prefetch(p + i + kAhead, 1);
            std::uint8_t* q = p + i;
            for (std::size_t j = 0; j < kChunk; ++j)
                out[j] = static_cast<std::uint8_t>(std::clamp((q[j] * m + b) >> 16, 0, 255));
            for (std::size_t j = 0; j < kChunk; ++j) {
                const std::uint8_t x = q[j];
                std::uint8_t y = out[j];
                y = x == l0 ? v0 : y;
                y = x == l1 ? v1 : y;
                y = x == l2 ? v2 : y;
                q[j] = x == l3 ? v3 : y;
            }
        }
    }
    for (; i < n; ++i)
        p[i] = map(p[i]);
}

// x >= t ? 255 : 0, a table that is a threshold.
ORVEX_VECTORISED void ThresholdRun(std::uint8_t* p, std::size_t n, std::uint8_t t) {
    std::size_t i = 0;
    for (; i + kChunk <= n; i += kChunk) {
        __builtin_prefetch(p + i + kAhead, 1);
        for (std::size_t j = i; j < i + kChunk; ++j)
            p[j] = p[j] >= t ? std::uint8_t{255} : std::uint8_t{0};
    }
    for (; i < n; ++i)
        p[i] = p[i] >= t ? std::uint8_t{255} : std::uint8_t{0};
}

// The level from which `table` is 255 when it is 0 below it and 255 from it on (at least one of each).
std::optional<std::uint8_t> ThresholdOf(const ToneTable& table) {
    int t = 0;
    while (t < 256 && table[static_cast<std::size_t>(t)] == 0)
        ++t;
    if (t == 0 || t == 256)
        return std::nullopt;
    for (int x = t; x < 256; ++x)
        if (table[static_cast<std::size_t>(x)] != 255)
            return std::nullopt;
    return static_cast<std::uint8_t>(t);
}

// The line x * slope + intercept rounded, when some nearby fixed-point line gives `table` at all but
// kExceptions levels at most (the one with the fewest such levels).
std::optional<Line> LineFor(double slope, double intercept, const ToneTable& table) {
    if (!(std::abs(slope) <= 120.0) || !(std::abs(intercept) <= 16384.0))
        return std::nullopt; // beyond what 32-bit products hold; the table serves
    const auto m = static_cast<std::int32_t>(std::lround(slope * 65536.0));
    const auto b = static_cast<std::int32_t>(std::lround((intercept + 0.5) * 65536.0));
    std::optional<Line> best;
    for (std::int32_t dm : {0, -1, 1})
        for (std::int32_t db = -4; db <= 4; ++db) {
            Line line;
            line.m = m + dm;
            line.b = b + db;
            // Every x * m and x * m + b of a level stays within 32 bits (both are monotonic in x).
            const std::int64_t top = 255 * std::int64_t{line.m};
            if (std::max({std::abs(top), std::abs(top + line.b), std::abs(std::int64_t{line.b})}) >=
                (std::int64_t{1} << 31))
                continue;
            for (int x = 0; x < 256 && line.exceptions <= kExceptions; ++x) {
                const auto want = table[static_cast<std::size_t>(x)];
                if (std::clamp((x * line.m + line.b) >> 16, 0, 255) != want &&
                    line.exceptions++ < kExceptions) {
                    line.level[line.exceptions - 1] = static_cast<std::uint8_t>(x);
                    line.value[line.exceptions - 1] = want;
                }
            }
            if (line.exceptions > kExceptions || (best && best->exceptions <= line.exceptions))
                continue;
            // Unused slots repeat a level's own value: the first exception's, or level 0's.
            for (int k = line.exceptions; k < kExceptions; ++k) {
                line.level[k] = line.exceptions > 0 ? line.level[0] : std::uint8_t{0};
                line.value[k] = line.exceptions > 0 ? line.value[0] : table[0];
            }
            best = line;
            if (line.exceptions == 0)
                return best;
        }
    return best;
}

int BrightnessShift(int value) {
    return static_cast<int>(std::lround(1.28 * std::clamp(value, -100, 100)));
}

double ContrastFactor(int v) {
    return v < 0 ? (100.0 + v) / 100.0 : (v == 100 ? 1e6 : 100.0 / (100.0 - v));
}

} // namespace

ToneTable BrightnessTable(int value) {
    const long shift = BrightnessShift(value);
    return MakeTable([shift](int x) { return x + shift; });
}

ToneTable ContrastTable(int value) {
    const int v = std::clamp(value, -100, 100);
    if (v == 0)
        return MakeTable([](int x) { return static_cast<long>(x); });
    const double f = ContrastFactor(v);
    return MakeTable([f](int x) { return std::lround((x - 127.5) * f + 127.5); });
}

ToneTable OffsetTable(int delta) {
    const long d = std::clamp(delta, -255, 255);
    return MakeTable([d](int x) { return x + d; });
}

ToneTable GammaTable(double gamma) {
    return MakeTable([gamma](int x) { return std::lround(255.0 * std::pow(x / 255.0, 1.0 / gamma)); });
}

ToneTable NegativeTable() {
    return MakeTable([](int x) { return 255L - x; });
}

void ApplyTable(const DibView& view, const ToneTable& table) {
#ifdef ORVEX_AVX2_KERNELS
    if (simd::UseAvx2Kernels()) {
        ForEachRun(view, [&](std::uint8_t* p, std::size_t n) {
            const std::size_t whole = n & ~std::size_t{31};
            TableRunAvx2(p, whole, table.data());
            TableRun(p + whole, n - whole, table.data());
        });
        return;
    }
#endif
    ForEachRun(view, [&](std::uint8_t* p, std::size_t n) { TableRun(p, n, table.data()); });
}

void AdjustBrightnessLevels(const DibView& view, int value) {
    ShiftLevels(view, BrightnessShift(value));
}

void AdjustContrastLevels(const DibView& view, int value) {
    const int v = std::clamp(value, -100, 100);
    if (v == 0)
        return;
    const ToneTable table = ContrastTable(v);
    const double f = ContrastFactor(v);
    if (const std::optional<Line> line = LineFor(f, 127.5 * (1.0 - f), table))
        ForEachRun(view, [&](std::uint8_t* p, std::size_t n) { LineRun(p, n, *line); });
    else if (const std::optional<std::uint8_t> t = ThresholdOf(table))
        ForEachRun(view, [&](std::uint8_t* p, std::size_t n) { ThresholdRun(p, n, *t); });
    else
        ApplyTable(view, table);
}

void ShiftLevels(const DibView& view, int delta) {
    const ShiftPattern s = MakeShiftPattern(&delta, 1);
    ForEachRun(view,
               [&](std::uint8_t* p, std::size_t n) { ShiftUniformRun(p, n, s.lo[0], s.hi[0], s.add[0]); });
}

void ShiftBgrLevels(const DibView& view, int blue, int green, int red) {
    if (view.channels != 3)
        return;
    const int deltas[3] = {blue, green, red};
    const ShiftPattern pattern = MakeShiftPattern(deltas, 3);
    ForEachRun(view, [&](std::uint8_t* p, std::size_t n) { ShiftRun(p, n, pattern); });
}

void NegateLevels(const DibView& view) {
    ForEachRun(view, [](std::uint8_t* p, std::size_t n) { NegateRun(p, n); });
}

namespace {

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
    return n / d - (n % d < 0 ? 1 : 0);
}

// The table as q x + t(x), t(x) = (((x << 8) a >> 16) + c) >> 8 in 0..255, when such a form gives every
// one of its 256 entries: a searched within 256 of the slope of t (128 sufficed for every weight tried),
// c the least that fits (the bounds on c are exact).
std::optional<GreyChannel> ChannelOf(const std::int32_t* table) {
    const std::int64_t slope = FloorDiv(table[255], 255);
    for (const std::int64_t q : {slope, slope - 1, slope + 1}) {
        if (q < -(std::int64_t{1} << 21) || q > (std::int64_t{1} << 21))
            continue; // beyond what the kernels' 32-bit sums hold; the tables serve
        std::int32_t t[256];
        bool fits = true;
        for (int x = 0; x < 256 && fits; ++x) {
            const std::int64_t rest = table[x] - q * x;
            fits = rest >= 0 && rest <= 255;
            t[x] = static_cast<std::int32_t>(rest);
        }
        if (!fits)
            continue;
        const std::int64_t a0 = std::llround(t[255] / 255.0 * 65536.0);
        for (std::int64_t step = 0; step <= 256; ++step)
            for (const std::int64_t a : {a0 - step, a0 + step}) {
                if (a < 0 || a > 65535)
                    continue;
                std::int64_t lo = 0, hi = 255;
                for (std::int64_t x = 0; x < 256 && lo <= hi; ++x) {
                    const std::int64_t m = ((x << 8) * a) >> 16;
                    lo = std::max(lo, 256 * std::int64_t{t[x]} - m);
                    hi = std::min(hi, 256 * std::int64_t{t[x]} + 255 - m);
                }
                if (lo > hi)
                    continue;
                GreyChannel c;
                c.q = static_cast<std::int32_t>(q);
                c.a = static_cast<std::uint16_t>(a);
                c.c = static_cast<std::uint16_t>(lo);
                c.whole = static_cast<std::int16_t>(FloorDiv(q + 32768, 65536));
                c.low = static_cast<std::int16_t>(q - 65536 * std::int64_t{c.whole});
                return c;
            }
    }
    return std::nullopt;
}

GreyWeights MakeGreyWeights(double redWeight, double greenWeight, double blueWeight) {
    GreyWeights w;
    for (int x = 0; x < 256; ++x) {
        w.r[x] = static_cast<std::int32_t>(std::lround(redWeight * x * 65536.0));
        w.g[x] = static_cast<std::int32_t>(std::lround(greenWeight * x * 65536.0));
        w.b[x] = static_cast<std::int32_t>(std::lround(blueWeight * x * 65536.0));
    }
    const auto blue = ChannelOf(w.b), green = ChannelOf(w.g), red = ChannelOf(w.r);
    if (blue && green && red) {
        w.blue = *blue;
        w.green = *green;
        w.red = *red;
        w.exact = true;
    }
    return w;
}

ORVEX_VECTORISED void GreyRow(const std::uint8_t* s, std::uint8_t* d, std::size_t width,
                              const GreyWeights& w) {
    if (!w.exact) {
        for (std::size_t x = 0; x < width; ++x)
            d[x] = GreyFromTables(s + 3 * x, w);
        return;
    }
    const GreyChannel blue = w.blue, green = w.green, red = w.red;
    for (std::size_t x0 = 0; x0 < width; x0 += 512) {
        // The hardware's own prefetching falls behind this loop on a large picture.
        __builtin_prefetch(s + 3 * x0 + 3072);
        const std::size_t x1 = std::min(width, x0 + 512);
        for (std::size_t x = x0; x < x1; ++x) {
            const std::uint8_t* p = s + 3 * x;
            const std::int32_t sum = blue.Entry(p[0]) + green.Entry(p[1]) + red.Entry(p[2]) + 32768;
            d[x] = static_cast<std::uint8_t>(std::clamp(sum >> 16, 0, 255));
        }
    }
}

// Display outputs from this size on are streamed past the caches.
constexpr std::size_t kStreamArgbBytes = std::size_t{16} << 20;

ORVEX_VECTORISED void GreyToBgrRow(const std::uint8_t* s, std::uint8_t* d, std::size_t width) {
    for (std::size_t x0 = 0; x0 < width; x0 += 512) {
        __builtin_prefetch(s + x0 + 1024);
        __builtin_prefetch(s + x0 + 1088);
        const std::size_t x1 = std::min(width, x0 + 512);
        for (std::size_t x = x0; x < x1; ++x) {
            d[3 * x] = s[x];
            d[3 * x + 1] = s[x];
            d[3 * x + 2] = s[x];
        }
    }
}

ORVEX_VECTORISED void GreyToArgbRow(const std::uint8_t* s, std::uint32_t* d, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x)
        d[x] = 0xFF000000u | (std::uint32_t{s[x]} * 0x010101u);
}

ORVEX_VECTORISED void BgrToArgbRow(const std::uint8_t* s, std::uint32_t* d, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x)
        d[x] =
            0xFF000000u | (std::uint32_t{s[3 * x + 2]} << 16) | (std::uint32_t{s[3 * x + 1]} << 8) | s[3 * x];
}

} // namespace

void ToArgb32(const ConstDibView& src, std::uint32_t* out) {
    if (src.Empty())
        return;
    const auto w = static_cast<std::size_t>(src.width);
    const bool grey = src.channels == 1;
#ifdef ORVEX_AVX2_KERNELS
    // An output this large would only push the source and everything else out of the caches.
    const bool stream = w * static_cast<std::size_t>(src.height) * 4 >= kStreamArgbBytes;
#endif
    ForEachBand(src.height, 4 * w, [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t y = first; y < last; ++y) {
            std::uint32_t* d = out + static_cast<std::size_t>(y) * w;
            const std::uint8_t* s = src.Row(y);
            std::size_t done = 0;
#ifdef ORVEX_AVX2_KERNELS
            if (simd::UseAvx2Kernels()) {
                if (stream) {
                    // The pixels up to the first 32-byte boundary as they come, the rest streamed.
                    const auto lead = std::min<std::size_t>(
                        w, ((32 - (reinterpret_cast<std::uintptr_t>(d) & 31)) & 31) / 4);
                    if (grey)
                        GreyToArgbRow(s, d, lead);
                    else
                        BgrToArgbRow(s, d, lead);
                    done = lead + (grey ? GreyToArgbRowAvx2(s, d, lead, w, true)
                                        : BgrToArgbRowAvx2(s, d, lead, w, true));
                } else {
                    done = grey ? GreyToArgbRowAvx2(s, d, 0, w, false) : BgrToArgbRowAvx2(s, d, 0, w, false);
                }
            }
#endif
            if (grey)
                GreyToArgbRow(s + done, d + done, w - done);
            else
                BgrToArgbRow(s + 3 * done, d + done, w - done);
        }
#ifdef ORVEX_AVX2_KERNELS
        if (stream)
            simd::FenceStreamedStores(); // the streamed lines are seen by whoever waits on the band
#endif
    });
}

void BgrToGrey(const ConstDibView& src, const DibView& dst, double redWeight, double greenWeight,
               double blueWeight) {
    if (src.Empty() || dst.Empty() || src.channels != 3 || dst.channels != 1)
        return;
    // The weights of the last conversion on this thread, made again only when they change.
    struct LastWeights {
        double red = 0, green = 0, blue = 0;
        bool made = false;
        GreyWeights weights;
    };
    thread_local LastWeights cache;
    if (!cache.made || cache.red != redWeight || cache.green != greenWeight || cache.blue != blueWeight)
        cache = {redWeight, greenWeight, blueWeight, true,
                 MakeGreyWeights(redWeight, greenWeight, blueWeight)};
    const GreyWeights& weights = cache.weights;
    const auto w = static_cast<std::size_t>(src.width);
    ForEachBand(src.height, src.RowBytes(), [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t y = first; y < last; ++y) {
#ifdef ORVEX_AVX2_KERNELS
            if (weights.exact && simd::UseAvx2Kernels()) {
                const std::size_t done = GreyRowAvx2(src.Row(y), dst.Row(y), w, weights);
                for (std::size_t x = done; x < w; ++x)
                    dst.Row(y)[x] = GreyFromTables(src.Row(y) + 3 * x, weights);
                continue;
            }
#endif
            GreyRow(src.Row(y), dst.Row(y), w, weights);
        }
    });
}

void GreyToBgr(const ConstDibView& src, const DibView& dst) {
    if (src.Empty() || dst.Empty() || src.channels != 1 || dst.channels != 3)
        return;
    const auto w = static_cast<std::size_t>(src.width);
    ForEachBand(src.height, dst.RowBytes(), [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t y = first; y < last; ++y) {
            std::size_t done = 0;
#ifdef ORVEX_AVX2_KERNELS
            if (simd::UseAvx2Kernels())
                done = GreyToBgrRowAvx2(src.Row(y), dst.Row(y), w);
#endif
            GreyToBgrRow(src.Row(y) + done, dst.Row(y) + 3 * done, w - done);
        }
    });
}

} // namespace dib