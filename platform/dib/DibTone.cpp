#include "platform/dib/DibTone.h"

#include "platform/dib/DibSimd.h"
#include "platform/dib/DibThreads.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif
#include <cstddef>
#include <optional>

namespace dib {
namespace {

template <typename F> ToneTable MakeTable(F f) {
    ToneTable t{};
    for (int x = 0; x < 256; ++x)
        t[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(std::clamp(f(x), 0L, 255L));
    return t;
}

// Calls run(bytes, count) over the rows of the view, split over the pool for large pictures, in
// pieces (Streamed); the pieces of rows without padding between them may span rows. `run` must map
// each byte on its own, or repeat with a period that divides kStreamPiece and the row.
template <typename Run> void ForEachRun(const DibView& view, const Run& run) {
    if (view.Empty())
        return;
    const std::size_t n = view.RowBytes();
    const bool contiguous = view.stride == static_cast<std::ptrdiff_t>(n);
    ForEachBand(view.height, n, [&](std::int32_t first, std::int32_t last) {
        if (contiguous) {
            Streamed(view.Row(first), n * static_cast<std::size_t>(last - first), run);
            return;
        }
        for (std::int32_t y = first; y < last; ++y)
            Streamed(view.Row(y), n, run);
    });
}

// A clamped shift per byte position, repeating every kPeriod bytes (a whole number of pixels of
// either format and of vectors): x becomes clamp(x, lo, hi) + add (mod 256), which is x + d clamped
// to 0..255 when lo = max(0, -d), hi = min(255, 255 - d) and add = d mod 256.
constexpr std::size_t kPeriod = 96;
static_assert(kStreamPiece % kPeriod == 0);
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

DIB_VECTORISED void ShiftRun(std::uint8_t* p, std::size_t n, const ShiftPattern& s) {
    std::size_t i = 0;
    for (; i + kPeriod <= n; i += kPeriod)
        for (std::size_t j = 0; j < kPeriod; ++j)
            p[i + j] = static_cast<std::uint8_t>(std::clamp(p[i + j], s.lo[j], s.hi[j]) + s.add[j]);
    for (std::size_t j = 0; i < n; ++i, ++j)
        p[i] = static_cast<std::uint8_t>(std::clamp(p[i], s.lo[j], s.hi[j]) + s.add[j]);
}

DIB_VECTORISED void ShiftUniformRun(std::uint8_t* p, std::size_t n, std::uint8_t lo, std::uint8_t hi,
                                    std::uint8_t add) {
    for (std::size_t i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(std::clamp(p[i], lo, hi) + add);
}

DIB_VECTORISED void NegateRun(std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(~p[i]);
}

void TableRun(std::uint8_t* p, std::size_t n, const std::uint8_t* t) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint8_t a = t[p[i]], b = t[p[i + 1]], c = t[p[i + 2]], d = t[p[i + 3]];
        p[i] = a;
        p[i + 1] = b;
        p[i + 2] = c;
        p[i + 3] = d;
    }
    for (; i < n; ++i)
        p[i] = t[p[i]];
}

// clamp((x * m + b) >> 16, 0, 255): a table that is a straight line, in fixed point.
struct Line {
    std::int32_t m, b;
};

DIB_VECTORISED void LineRun(std::uint8_t* p, std::size_t n, Line line) {
    const std::int32_t m = line.m, b = line.b;
    for (std::size_t i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(std::clamp((p[i] * m + b) >> 16, 0, 255));
}

bool LineMatches(Line line, const ToneTable& table) {
    for (int x = 0; x < 256; ++x)
        if (std::clamp((x * line.m + line.b) >> 16, 0, 255) != table[static_cast<std::size_t>(x)])
            return false;
    return true;
}

// The line x * slope + intercept rounded, when some nearby fixed-point line gives exactly `table`
// (rounding of the table's own arithmetic can differ from the line's at a few levels).
std::optional<Line> LineFor(double slope, double intercept, const ToneTable& table) {
    if (!(std::abs(slope) <= 64.0) || !(std::abs(intercept) <= 16384.0))
        return std::nullopt; // beyond what 32-bit products hold; the table serves
    const auto m = static_cast<std::int32_t>(std::lround(slope * 65536.0));
    const auto b = static_cast<std::int32_t>(std::lround((intercept + 0.5) * 65536.0));
    for (std::int32_t dm : {0, -1, 1})
        for (std::int32_t db = -4; db <= 4; ++db)
            if (const Line line{m + dm, b + db}; LineMatches(line, table))
                return line;
    return std::nullopt;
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

// The grey level of BgrToGrey is (B[b] + G[g] + R[r] + 32768) >> 16 with tables of round(weight * level
// * 65536). The weighted sum in finer fixed point, sum(level * round(weight * 2^(16 + k))), lies within
// 1.5 + 383 / 2^k of the tables' sum, so it gives the same level except within that margin of a
// rounding boundary; the few pixels there (about one in 2^(15 + k) / 400) are taken from the tables.
struct GreyWeights {
    std::int32_t b[256], g[256], r[256]; // the tables, for the pixels near a boundary
    std::int32_t qb = 0, qg = 0, qr = 0, bias = 0, margin = 0, high = 0;
    int shift = 16;
    bool linear = false;
    // The same in 16-bit weights for the AVX2 kernel (k may go below 0 there): q16 = round(weight *
    // 2^(16 + k16)), which leaves more pixels near a boundary but multiplies pairs of channels at once.
    std::int16_t qb16 = 0, qg16 = 0, qr16 = 0;
    bool wideB = false, wideG = false, wideR = false;
    std::int32_t bias16 = 0, margin16 = 0, high16 = 0;
    int shift16 = 16;
    bool linear16 = false;
};

// How far the fixed-point sum can lie from the tables' sum (in units of the sum at 2^(16 + k)): each
// channel's weight error times 255, and the tables' own rounding of up to half a unit per channel at
// 2^16; one more unit, and the error of computing the bound, as slack.
std::int64_t MarginFor(double redWeight, double greenWeight, double blueWeight, std::int64_t qr,
                       std::int64_t qg, std::int64_t qb, int k) {
    const double scale = std::ldexp(1.0, 16 + k);
    const double weightError = std::abs(static_cast<double>(qr) - redWeight * scale) +
                               std::abs(static_cast<double>(qg) - greenWeight * scale) +
                               std::abs(static_cast<double>(qb) - blueWeight * scale);
    return static_cast<std::int64_t>(
               std::ceil(255.0 * weightError * (1 + 1e-9) + 1.51 * std::ldexp(1.0, k))) +
           2;
}

GreyWeights MakeGreyWeights(double redWeight, double greenWeight, double blueWeight) {
    GreyWeights w;
    for (int x = 0; x < 256; ++x) {
        w.r[x] = static_cast<std::int32_t>(std::lround(redWeight * x * 65536.0));
        w.g[x] = static_cast<std::int32_t>(std::lround(greenWeight * x * 65536.0));
        w.b[x] = static_cast<std::int32_t>(std::lround(blueWeight * x * 65536.0));
    }
    // The finest k whose sums fit in 32 bits; weights too large for any k leave the tables alone.
    for (int k = 8; k >= 0; --k) {
        const double scale = std::ldexp(1.0, 16 + k);
        const std::int64_t qr = std::llround(redWeight * scale), qg = std::llround(greenWeight * scale),
                           qb = std::llround(blueWeight * scale);
        const auto margin = MarginFor(redWeight, greenWeight, blueWeight, qr, qg, qb, k);
        const std::int64_t bias = std::int64_t{32768} << k;
        const std::int64_t reach = 255 * (std::abs(qr) + std::abs(qg) + std::abs(qb)) + bias + margin;
        if (reach >= std::int64_t{1} << 31)
            continue;
        w.qr = static_cast<std::int32_t>(qr);
        w.qg = static_cast<std::int32_t>(qg);
        w.qb = static_cast<std::int32_t>(qb);
        w.bias = static_cast<std::int32_t>(bias);
        w.shift = 16 + k;
        w.margin = static_cast<std::int32_t>(margin);
        w.high = static_cast<std::int32_t>((std::int64_t{1} << (16 + k)) - margin);
        w.linear = true;
        break;
    }
    for (int k = 0; k >= -8; --k) {
        const double scale = std::ldexp(1.0, 16 + k);
        const std::int64_t qr = std::llround(redWeight * scale), qg = std::llround(greenWeight * scale),
                           qb = std::llround(blueWeight * scale);
        if (std::min({qr, qg, qb}) < -32768 || std::max({qr, qg, qb}) > 65535)
            continue;
        const auto margin = MarginFor(redWeight, greenWeight, blueWeight, qr, qg, qb, k);
        // A weight of 32768 or more goes in as weight - 65536, its channel times 65536 added apart.
        auto half = [](std::int64_t q) { return static_cast<std::int16_t>(q >= 32768 ? q - 65536 : q); };
        w.qr16 = half(qr);
        w.qg16 = half(qg);
        w.qb16 = half(qb);
        w.wideR = qr >= 32768;
        w.wideG = qg >= 32768;
        w.wideB = qb >= 32768;
        w.shift16 = 16 + k;
        w.bias16 = std::int32_t{1} << (15 + k);
        w.margin16 = static_cast<std::int32_t>(margin);
        w.high16 = static_cast<std::int32_t>((std::int64_t{1} << (16 + k)) - margin);
        w.linear16 = 2 * margin < (std::int64_t{1} << (16 + k)); // else nearly every pixel is near a boundary
        break;
    }
    return w;
}

std::uint8_t GreyFromTables(const std::uint8_t* s, const GreyWeights& w) {
    const std::int64_t v = (static_cast<std::int64_t>(w.b[s[0]]) + w.g[s[1]] + w.r[s[2]] + 32768) >> 16;
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

constexpr std::size_t kGreyBlock = 32;

DIB_VECTORISED void GreyRow(const std::uint8_t* s, std::uint8_t* d, std::size_t width, const GreyWeights& w) {
    const std::int32_t qb = w.qb, qg = w.qg, qr = w.qr, bias = w.bias, margin = w.margin, high = w.high;
    const std::int32_t mask = static_cast<std::int32_t>((std::int64_t{1} << w.shift) - 1);
    const int shift = w.shift;
    std::size_t x = 0;
    for (; w.linear && x + kGreyBlock <= width; x += kGreyBlock) {
        const std::uint8_t* p = s + 3 * x;
        // The hardware's own prefetching falls behind this loop on a large picture.
        __builtin_prefetch(p + 1536);
        __builtin_prefetch(p + 1600);
        std::int32_t nearBoundary = 0;
        for (std::size_t j = 0; j < kGreyBlock; ++j) {
            const std::int32_t u = p[3 * j] * qb + p[3 * j + 1] * qg + p[3 * j + 2] * qr + bias;
            const std::int32_t rest = u & mask;
            nearBoundary |= static_cast<std::int32_t>(rest < margin) | static_cast<std::int32_t>(rest > high);
            d[x + j] = static_cast<std::uint8_t>(std::clamp(u >> shift, 0, 255));
        }
        if (nearBoundary != 0)
            for (std::size_t j = 0; j < kGreyBlock; ++j)
                d[x + j] = GreyFromTables(p + 3 * j, w);
    }
    for (; x < width; ++x)
        d[x] = GreyFromTables(s + 3 * x, w);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2")

// Eight pixels at a time: (blue, green) and (red, 0) as 16-bit pairs, each pair times its two weights
// in one multiply. Pixels near a rounding boundary are then taken from the tables. Returns how many
// pixels were made (the last few of a row are left, so no load reads past the row).
std::size_t GreyRowAvx2(const std::uint8_t* s, std::uint8_t* d, std::size_t width, const GreyWeights& w) {
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i blueGreen = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 0, -1,
                                               1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m256i red = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1,
                                         -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m256i wBlueGreen = _mm256_set1_epi32(
        static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(w.qg16)) << 16) |
                                  static_cast<std::uint16_t>(w.qb16)));
    const __m256i wRed = _mm256_set1_epi32(static_cast<std::uint16_t>(w.qr16));
    const __m256i bias = _mm256_set1_epi32(w.bias16);
    const __m256i mask = _mm256_set1_epi32((1 << w.shift16) - 1);
    const __m256i low = _mm256_set1_epi32(w.margin16 - 1), high = _mm256_set1_epi32(w.high16);
    const __m128i shift = _mm_cvtsi32_si128(w.shift16);
    // Local copies: the stores through d could otherwise be taken to change w.
    const bool wideB = w.wideB, wideG = w.wideG, wideR = w.wideR;
    std::size_t x = 0;
    for (; 3 * x + 32 <= 3 * width; x += 8) {
        const std::uint8_t* p = s + 3 * x;
        const __m256i v =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), spread);
        const __m256i bg = _mm256_shuffle_epi8(v, blueGreen), r0 = _mm256_shuffle_epi8(v, red);
        __m256i u = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(bg, wBlueGreen), _mm256_madd_epi16(r0, wRed)), bias);
        if (wideB)
            u = _mm256_add_epi32(u, _mm256_slli_epi32(bg, 16)); // blue * 65536
        if (wideG)
            u = _mm256_add_epi32(u, _mm256_and_si256(bg, _mm256_set1_epi32(static_cast<int>(0xFFFF0000u))));
        if (wideR)
            u = _mm256_add_epi32(u, _mm256_slli_epi32(r0, 16));
        const __m256i rest = _mm256_and_si256(u, mask);
        const __m256i doubtful =
            _mm256_or_si256(_mm256_cmpgt_epi32(low, rest), _mm256_cmpgt_epi32(rest, high));
        const __m256i level = _mm256_sra_epi32(u, shift);
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(level), _mm256_extracti128_si256(level, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(words, words));
        auto lanes = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(doubtful)));
        while (lanes != 0) {
            const unsigned j = static_cast<unsigned>(__builtin_ctz(lanes));
            d[x + j] = GreyFromTables(p + 3 * j, w);
            lanes &= lanes - 1;
        }
    }
    return x;
}

#pragma GCC pop_options
#define DIB_HAVE_GREY_AVX2 1
#endif

DIB_VECTORISED void GreyToBgrRow(const std::uint8_t* s, std::uint8_t* d, std::size_t width) {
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

DIB_VECTORISED void GreyToArgbRow(const std::uint8_t* s, std::uint32_t* d, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x)
        d[x] = 0xFF000000u | (std::uint32_t{s[x]} * 0x010101u);
}

DIB_VECTORISED void BgrToArgbRow(const std::uint8_t* s, std::uint32_t* d, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x)
        d[x] =
            0xFF000000u | (std::uint32_t{s[3 * x + 2]} << 16) | (std::uint32_t{s[3 * x + 1]} << 8) | s[3 * x];
}

} // namespace

void ToArgb32(const ConstDibView& src, std::uint32_t* out) {
    if (src.Empty())
        return;
    const auto w = static_cast<std::size_t>(src.width);
    ForEachBand(src.height, 4 * w, [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t y = first; y < last; ++y) {
            std::uint32_t* d = out + static_cast<std::size_t>(y) * w;
            if (src.channels == 1)
                GreyToArgbRow(src.Row(y), d, w);
            else
                BgrToArgbRow(src.Row(y), d, w);
        }
    });
}

void BgrToGrey(const ConstDibView& src, const DibView& dst, double redWeight, double greenWeight,
               double blueWeight) {
    if (src.Empty() || dst.Empty() || src.channels != 3 || dst.channels != 1)
        return;
    const GreyWeights weights = MakeGreyWeights(redWeight, greenWeight, blueWeight);
    const auto w = static_cast<std::size_t>(src.width);
    ForEachBand(src.height, src.RowBytes(), [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t y = first; y < last; ++y) {
#ifdef DIB_HAVE_GREY_AVX2
            if (weights.linear16 && UseAvx2Kernels()) {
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
        for (std::int32_t y = first; y < last; ++y)
            GreyToBgrRow(src.Row(y), dst.Row(y), w);
    });
}

} // namespace dib
