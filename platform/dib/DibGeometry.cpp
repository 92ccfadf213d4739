#include "platform/dib/DibGeometry.h"

#include "platform/dib/DibLimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace dib {
namespace {

template <int C> void MirrorRow(std::uint8_t* row, std::int32_t width) {
    std::uint8_t* a = row;
    std::uint8_t* b = row + static_cast<std::ptrdiff_t>(width - 1) * C;
    while (a < b) {
        for (int c = 0; c < C; ++c)
            std::swap(a[c], b[c]);
        a += C;
        b -= C;
    }
}

constexpr std::int32_t kTile = 32; // keeps both the rows read and the rows written in cache

// Copies pixel (x, y) of src to origin + x * stepX + y * stepY, tile by tile.
template <int C>
void Transpose(const ConstDibView& src, std::uint8_t* origin, std::ptrdiff_t stepX, std::ptrdiff_t stepY) {
    for (std::int32_t y0 = 0; y0 < src.height; y0 += kTile) {
        const std::int32_t y1 = std::min(src.height, y0 + kTile);
        for (std::int32_t x0 = 0; x0 < src.width; x0 += kTile) {
            const std::int32_t x1 = std::min(src.width, x0 + kTile);
            for (std::int32_t y = y0; y < y1; ++y) {
                const std::uint8_t* s = src.Row(y) + static_cast<std::ptrdiff_t>(x0) * C;
                std::uint8_t* d = origin + x0 * stepX + y * stepY;
                for (std::int32_t x = x0; x < x1; ++x, s += C, d += stepX)
                    for (int c = 0; c < C; ++c)
                        d[c] = s[c];
            }
        }
    }
}

void Transpose(const ConstDibView& src, std::uint8_t* origin, std::ptrdiff_t stepX, std::ptrdiff_t stepY) {
    if (src.channels == 3)
        Transpose<3>(src, origin, stepX, stepY);
    else
        Transpose<1>(src, origin, stepX, stepY);
}

// Tent-filter taps of each output coordinate, weights in 1/16384 summing to exactly 16384.
struct Taps {
    std::vector<std::int32_t> first; // per output: index into index/weight
    std::vector<std::int32_t> count;
    std::vector<std::int32_t> index; // source coordinate
    std::vector<std::int32_t> weight;
};

constexpr int kWeightBits = 14;
constexpr std::int32_t kOne = 1 << kWeightBits;

Taps MakeTaps(std::int32_t srcSize, std::int32_t dstSize) {
    Taps t;
    t.first.resize(static_cast<std::size_t>(dstSize));
    t.count.resize(static_cast<std::size_t>(dstSize));
    const double scale = static_cast<double>(srcSize) / dstSize;
    const double support = std::max(1.0, scale);
    std::vector<double> w;
    for (std::int32_t i = 0; i < dstSize; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        // Taps beyond the edges are left out and the rest renormalised, so edges keep their level.
        const auto lo = std::max(0, static_cast<std::int32_t>(std::ceil(centre - support)));
        const auto hi = std::min(srcSize - 1, static_cast<std::int32_t>(std::floor(centre + support)));
        w.clear();
        double total = 0;
        for (std::int32_t j = lo; j <= hi; ++j) {
            const double v = std::max(0.0, 1.0 - std::abs(j - centre) / support);
            w.push_back(v);
            total += v;
        }
        const std::size_t base = t.index.size();
        if (total <= 0)
            total = 1;
        t.first[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(base);
        std::int32_t sum = 0;
        for (std::size_t k = 0; k < w.size(); ++k) {
            const auto q = static_cast<std::int32_t>(std::lround(w[k] / total * kOne));
            if (q == 0)
                continue;
            t.index.push_back(lo + static_cast<std::int32_t>(k));
            t.weight.push_back(q);
            sum += q;
        }
        if (t.index.size() == base) { // cannot happen with a tent of support >= 1; kept safe
            t.index.push_back(std::clamp(static_cast<std::int32_t>(std::lround(centre)), 0, srcSize - 1));
            t.weight.push_back(0);
        }
        // The rounding remainder goes to the heaviest tap, so the weights sum to exactly one.
        const auto heaviest =
            std::max_element(t.weight.begin() + static_cast<std::ptrdiff_t>(base), t.weight.end());
        *heaviest += kOne - sum;
        t.count[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(t.index.size() - base);
    }
    return t;
}

template <int C>
void ResampleRow(const std::uint8_t* src, std::uint8_t* dst, std::int32_t dstWidth, const Taps& taps) {
    for (std::int32_t x = 0; x < dstWidth; ++x) {
        const std::int32_t first = taps.first[static_cast<std::size_t>(x)];
        const std::int32_t n = taps.count[static_cast<std::size_t>(x)];
        std::int32_t acc[C] = {};
        for (std::int32_t k = 0; k < n; ++k) {
            const std::uint8_t* s =
                src + static_cast<std::ptrdiff_t>(taps.index[static_cast<std::size_t>(first + k)]) * C;
            const std::int32_t w = taps.weight[static_cast<std::size_t>(first + k)];
            for (int c = 0; c < C; ++c)
                acc[c] += w * s[c];
        }
        for (int c = 0; c < C; ++c)
            dst[x * C + c] =
                static_cast<std::uint8_t>(std::clamp((acc[c] + kOne / 2) >> kWeightBits, 0, 255));
    }
}

} // namespace

void MirrorRows(const DibView& view) {
    if (view.Empty())
        return;
    for (std::int32_t y = 0; y < view.height; ++y) {
        if (view.channels == 3)
            MirrorRow<3>(view.Row(y), view.width);
        else
            MirrorRow<1>(view.Row(y), view.width);
    }
}

void ReverseRows(const DibView& view) {
    if (view.Empty())
        return;
    std::vector<std::uint8_t> tmp(view.RowBytes());
    for (std::int32_t a = 0, b = view.height - 1; a < b; ++a, --b) {
        std::memcpy(tmp.data(), view.Row(a), tmp.size());
        std::memcpy(view.Row(a), view.Row(b), tmp.size());
        std::memcpy(view.Row(b), tmp.data(), tmp.size());
    }
}

void RotateClockwise(const ConstDibView& src, const DibView& dst) {
    if (src.Empty() || dst.Empty())
        return;
    // (x, y) goes to (height - 1 - y, x).
    const std::ptrdiff_t c = src.channels;
    Transpose(src, dst.Row(0) + (src.height - 1) * c, dst.stride, -c);
}

void RotateCounterClockwise(const ConstDibView& src, const DibView& dst) {
    if (src.Empty() || dst.Empty())
        return;
    // (x, y) goes to (y, width - 1 - x).
    const std::ptrdiff_t c = src.channels;
    Transpose(src, dst.Row(src.width - 1), -dst.stride, c);
}

bool Resample(const ConstDibView& src, const DibView& dst) {
    if (src.Empty() || dst.Empty() || src.channels != dst.channels)
        return false;
    const std::size_t midRow = dst.RowBytes();
    if (midRow * static_cast<std::size_t>(src.height) > kMaxPixelBytes)
        return false;
    const Taps across = MakeTaps(src.width, dst.width);
    const Taps down = MakeTaps(src.height, dst.height);

    // Across first: every source row at the new width.
    std::vector<std::uint8_t> mid(midRow * static_cast<std::size_t>(src.height));
    for (std::int32_t y = 0; y < src.height; ++y) {
        std::uint8_t* m = mid.data() + static_cast<std::size_t>(y) * midRow;
        if (src.channels == 3)
            ResampleRow<3>(src.Row(y), m, dst.width, across);
        else
            ResampleRow<1>(src.Row(y), m, dst.width, across);
    }
    // Then down, a whole row at a time.
    std::vector<std::int32_t> acc(midRow);
    for (std::int32_t y = 0; y < dst.height; ++y) {
        std::fill(acc.begin(), acc.end(), kOne / 2);
        const std::int32_t first = down.first[static_cast<std::size_t>(y)];
        const std::int32_t n = down.count[static_cast<std::size_t>(y)];
        for (std::int32_t k = 0; k < n; ++k) {
            const std::uint8_t* m =
                mid.data() +
                static_cast<std::size_t>(down.index[static_cast<std::size_t>(first + k)]) * midRow;
            const std::int32_t w = down.weight[static_cast<std::size_t>(first + k)];
            std::int32_t* a = acc.data();
            for (std::size_t i = 0; i < midRow; ++i)
                a[i] += w * m[i];
        }
        std::uint8_t* d = dst.Row(y);
        for (std::size_t i = 0; i < midRow; ++i)
            d[i] = static_cast<std::uint8_t>(std::clamp(acc[i] >> kWeightBits, 0, 255));
    }
    return true;
}

} // namespace dib
