#include "platform/dib/DibTone.h"

#include "platform/dib/DibSimd.h"
#include "platform/dib/DibThreads.h"

#include <algorithm>
#include <cmath>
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
};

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
        const auto margin = static_cast<std::int64_t>(std::ceil(1.51 * std::ldexp(1.0, k) + 383.0)) + 1;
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

DIB_VECTORISED void GreyToBgrRow(const std::uint8_t* s, std::uint8_t* d, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x) {
        d[3 * x] = s[x];
        d[3 * x + 1] = s[x];
        d[3 * x + 2] = s[x];
    }
}

} // namespace

void BgrToGrey(const ConstDibView& src, const DibView& dst, double redWeight, double greenWeight,
               double blueWeight) {
    if (src.Empty() || dst.Empty() || src.channels != 3 || dst.channels != 1)
        return;
    const GreyWeights weights = MakeGreyWeights(redWeight, greenWeight, blueWeight);
    const auto w = static_cast<std::size_t>(src.width);
    ForEachBand(src.height, src.RowBytes(), [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t y = first; y < last; ++y)
            GreyRow(src.Row(y), dst.Row(y), w, weights);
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
