#include "platform/dib/DibFilters.h"

#include "platform/dib/RowWindow.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace dib {
namespace {

// Exact rounded division by n (n <= 49) of sums below 2^20 / n: ((s + n/2) * M) >> 20, M = ceil(2^20 / n).
struct Divider {
    explicit Divider(std::uint32_t n) : half(n / 2), magic(((1u << 20) + n - 1) / n) {}
    std::uint32_t half;
    std::uint32_t magic;
};

// out[i] = rounded mean of the size x size neighbourhood of each element of the window's centre row.
void BoxMeans(const RowWindow& win, int size, std::vector<std::uint16_t>& colSum, std::uint8_t* out) {
    const int r = size / 2;
    const std::size_t c = win.Channels();
    const std::size_t padded = win.PaddedBytes();
    const std::size_t n = win.RowBytes();
    std::uint16_t* cs = colSum.data();
    const std::uint8_t* first = win.Padded(-r);
    for (std::size_t i = 0; i < padded; ++i)
        cs[i] = first[i];
    for (int k = -r + 1; k <= r; ++k) {
        const std::uint8_t* row = win.Padded(k);
        for (std::size_t i = 0; i < padded; ++i)
            cs[i] = static_cast<std::uint16_t>(cs[i] + row[i]);
    }
    const Divider div(static_cast<std::uint32_t>(size * size));
    const std::uint32_t half = div.half, magic = div.magic;
    if (size == 3) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t s = std::uint32_t{cs[i]} + cs[i + c] + cs[i + 2 * c];
            out[i] = static_cast<std::uint8_t>(((s + half) * magic) >> 20);
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t s = 0;
        for (int k = 0; k < size; ++k)
            s += cs[i + static_cast<std::size_t>(k) * c];
        out[i] = static_cast<std::uint8_t>(((s + half) * magic) >> 20);
    }
}

} // namespace

void BoxBlur(const DibView& view, int size) {
    if (view.Empty() || size < 3 || size > 7 || size % 2 == 0)
        return;
    RowWindow win(view, size / 2);
    std::vector<std::uint16_t> colSum(win.PaddedBytes());
    for (std::int32_t y = 0; y < view.height; ++y) {
        win.MoveTo(y);
        BoxMeans(win, size, colSum, view.Row(y));
    }
}

void Sharpen(const DibView& view, int size, int strength) {
    if (view.Empty() || size < 3 || size > 7 || size % 2 == 0)
        return;
    const int r = size / 2;
    const std::int32_t k = strength;
    RowWindow win(view, r);
    std::vector<std::uint16_t> colSum(win.PaddedBytes());
    std::vector<std::uint8_t> mean(win.RowBytes());
    const std::size_t n = win.RowBytes();
    const std::size_t skip = static_cast<std::size_t>(r) * win.Channels();
    for (std::int32_t y = 0; y < view.height; ++y) {
        win.MoveTo(y);
        BoxMeans(win, size, colSum, mean.data());
        const std::uint8_t* centre = win.Padded(0) + skip;
        std::uint8_t* out = view.Row(y);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t x = centre[i];
            out[i] = static_cast<std::uint8_t>(std::clamp(x + k * (x - std::int32_t{mean[i]}), 0, 255));
        }
    }
}

namespace {
inline std::uint8_t AbsDiff(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::max(a, b) - std::min(a, b));
}
} // namespace

void DifferenceEdges(const DibView& view) {
    if (view.Empty())
        return;
    RowWindow win(view, 1);
    const std::size_t c = win.Channels();
    const std::size_t n = win.RowBytes();
    for (std::int32_t y = 0; y < view.height; ++y) {
        win.MoveTo(y);
        const std::uint8_t* up = win.Padded(-1);
        const std::uint8_t* mid = win.Padded(0);
        const std::uint8_t* down = win.Padded(1);
        std::uint8_t* out = view.Row(y);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t a = AbsDiff(up[i], down[i + 2 * c]);
            const std::uint8_t b = AbsDiff(up[i + c], down[i + c]);
            const std::uint8_t d = AbsDiff(up[i + 2 * c], down[i]);
            const std::uint8_t e = AbsDiff(mid[i], mid[i + 2 * c]);
            out[i] = std::max(std::max(a, b), std::max(d, e));
        }
    }
}

void Median3x3(const DibView& view) {
    if (view.Empty())
        return;
    RowWindow win(view, 1);
    const std::size_t c = win.Channels();
    const std::size_t n = win.RowBytes();
    const std::size_t padded = win.PaddedBytes();
    std::vector<std::uint8_t> lo(padded), md(padded), hi(padded);
    for (std::int32_t y = 0; y < view.height; ++y) {
        win.MoveTo(y);
        const std::uint8_t* up = win.Padded(-1);
        const std::uint8_t* mid = win.Padded(0);
        const std::uint8_t* down = win.Padded(1);
        // Sort each column of three once; the median of nine is then the median of
        // (largest low, median of middles, smallest high) of three neighbouring columns.
        for (std::size_t i = 0; i < padded; ++i) {
            const std::uint8_t a = up[i], b = mid[i], d = down[i];
            const std::uint8_t mn = std::min(a, b), mx = std::max(a, b);
            lo[i] = std::min(mn, d);
            hi[i] = std::max(mx, d);
            md[i] = std::max(mn, std::min(mx, d));
        }
        std::uint8_t* out = view.Row(y);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t l = std::max(std::max(lo[i], lo[i + c]), lo[i + 2 * c]);
            const std::uint8_t h = std::min(std::min(hi[i], hi[i + c]), hi[i + 2 * c]);
            const std::uint8_t m0 = md[i], m1 = md[i + c], m2 = md[i + 2 * c];
            const std::uint8_t m = std::max(std::min(m0, m1), std::min(std::max(m0, m1), m2));
            out[i] = std::max(std::min(l, m), std::min(std::max(l, m), h));
        }
    }
}

void Emboss(const DibView& view, int level) {
    if (view.Empty())
        return;
    // Indexed by difference + 255.
    std::array<std::uint8_t, 511> table{};
    for (int d = -255; d <= 255; ++d) {
        const long v = 128 + (static_cast<long>(d) * level + (d >= 0 ? 50 : -50)) / 100;
        table[static_cast<std::size_t>(d + 255)] = static_cast<std::uint8_t>(std::clamp(v, 0L, 255L));
    }
    RowWindow win(view, 1);
    const std::size_t c = win.Channels();
    const std::size_t n = win.RowBytes();
    for (std::int32_t y = 0; y < view.height; ++y) {
        win.MoveTo(y);
        const std::uint8_t* up = win.Padded(-1);
        const std::uint8_t* down = win.Padded(1);
        std::uint8_t* out = view.Row(y);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = table[static_cast<std::size_t>(255 + down[i + 2 * c] - up[i])];
    }
}

} // namespace dib
