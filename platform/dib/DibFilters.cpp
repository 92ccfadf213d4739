#include "platform/dib/DibFilters.h"

#include "platform/dib/DibSimd.h"
#include "platform/dib/DibThreads.h"
#include "platform/dib/RowWindow.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dib {
namespace {

// Runs fn(window, first, last) over bands of rows, each band with its own window; the original rows
// around the boundaries between bands are copied before any band starts.
template <typename Fn> void InBands(const DibView& view, int radius, std::size_t workPerRow, const Fn& fn) {
    const int bands = BandCount(view.height, workPerRow);
    std::vector<std::int32_t> boundaries;
    for (int i = 1; i < bands; ++i)
        boundaries.push_back(BandStart(view.height, bands, i));
    const EdgeRows edges(view, radius, boundaries);
    RunBands(view.height, bands, [&](std::int32_t first, std::int32_t last) {
        RowWindow window(view, radius, first, last, &edges);
        fn(window, first, last);
    });
}

// Rounded division of a sum of n = size * size bytes by n, as ((s + n / 2) * magic >> 16) >> shift in
// 16 bits; the magic numbers are checked below against exact division over every possible sum.
template <int Size> struct MeanDivider;
template <> struct MeanDivider<3> { static constexpr std::uint32_t kMagic = 7282, kShift = 0; };
template <> struct MeanDivider<5> { static constexpr std::uint32_t kMagic = 5243, kShift = 1; };
template <> struct MeanDivider<7> { static constexpr std::uint32_t kMagic = 2675, kShift = 1; };

template <int Size> constexpr bool DividerIsExact() {
    constexpr std::uint32_t n = Size * Size;
    for (std::uint32_t s = 0; s <= n * 255; ++s) {
        const std::uint32_t t = s + n / 2;
        if ((((t * MeanDivider<Size>::kMagic) >> 16) >> MeanDivider<Size>::kShift) != t / n)
            return false;
    }
    return true;
}
static_assert(DividerIsExact<3>() && DividerIsExact<5>() && DividerIsExact<7>());

// cs[i] = sum of the window's size rows at padded element i.
DIB_VECTORISED void ColumnSums(const std::uint8_t* const* rows, int count, std::uint16_t* cs, std::size_t n) {
    const std::uint8_t* first = rows[0];
    for (std::size_t i = 0; i < n; ++i)
        cs[i] = first[i];
    for (int k = 1; k < count; ++k) {
        const std::uint8_t* row = rows[k];
        for (std::size_t i = 0; i < n; ++i)
            cs[i] = static_cast<std::uint16_t>(cs[i] + row[i]);
    }
}

template <int Size> inline std::uint16_t MeanAt(const std::uint16_t* cs, std::size_t i, std::size_t c) {
    std::uint32_t s = Size * Size / 2;
    for (int k = 0; k < Size; ++k)
        s += cs[i + static_cast<std::size_t>(k) * c];
    const auto high = static_cast<std::uint16_t>((s * MeanDivider<Size>::kMagic) >> 16);
    return static_cast<std::uint16_t>(high >> MeanDivider<Size>::kShift);
}

template <int Size>
DIB_VECTORISED void MeansRow(const std::uint16_t* cs, std::size_t c, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(MeanAt<Size>(cs, i, c));
}

// x + k (x - mean), clamped.
template <int Size>
DIB_VECTORISED void SharpenRow(const std::uint16_t* cs, std::size_t c, const std::uint8_t* centre,
                               std::int16_t k, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::int16_t x = centre[i];
        const auto mean = static_cast<std::int16_t>(MeanAt<Size>(cs, i, c));
        const auto v = static_cast<std::int16_t>(x + k * (x - mean));
        out[i] = static_cast<std::uint8_t>(std::clamp<std::int16_t>(v, 0, 255));
    }
}

// The window's column sums for the current row.
void WindowSums(const RowWindow& win, int size, std::vector<std::uint16_t>& cs) {
    const int r = size / 2;
    const std::uint8_t* rows[7];
    for (int k = -r; k <= r; ++k)
        rows[k + r] = win.Padded(k);
    ColumnSums(rows, size, cs.data(), win.PaddedBytes());
}

template <int Size> void BoxBlurSized(const DibView& view) {
    InBands(view, Size / 2, view.RowBytes() * Size,
            [&](RowWindow& win, std::int32_t first, std::int32_t last) {
                std::vector<std::uint16_t> cs(win.PaddedBytes());
                for (std::int32_t y = first; y < last; ++y) {
                    win.MoveTo(y);
                    WindowSums(win, Size, cs);
                    MeansRow<Size>(cs.data(), win.Channels(), view.Row(y), win.RowBytes());
                }
            });
}

template <int Size> void SharpenSized(const DibView& view, int strength) {
    const auto k = static_cast<std::int16_t>(strength);
    InBands(view, Size / 2, view.RowBytes() * Size,
            [&](RowWindow& win, std::int32_t first, std::int32_t last) {
                std::vector<std::uint16_t> cs(win.PaddedBytes());
                const std::size_t skip = static_cast<std::size_t>(Size / 2) * win.Channels();
                for (std::int32_t y = first; y < last; ++y) {
                    win.MoveTo(y);
                    WindowSums(win, Size, cs);
                    SharpenRow<Size>(cs.data(), win.Channels(), win.Padded(0) + skip, k, view.Row(y),
                                     win.RowBytes());
                }
            });
}

DIB_VECTORISED void EdgesRow(const std::uint8_t* __restrict__ up, const std::uint8_t* __restrict__ mid,
                             const std::uint8_t* __restrict__ down, std::size_t c,
                             std::uint8_t* __restrict__ out, std::size_t n) {
    auto absDiff = [](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::max(a, b) - std::min(a, b));
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t a = absDiff(up[i], down[i + 2 * c]);
        const std::uint8_t b = absDiff(up[i + c], down[i + c]);
        const std::uint8_t d = absDiff(up[i + 2 * c], down[i]);
        const std::uint8_t e = absDiff(mid[i], mid[i + 2 * c]);
        out[i] = std::max(std::max(a, b), std::max(d, e));
    }
}

// Sorts each column of three once; the median of nine is then the median of (largest low, median of
// middles, smallest high) of three neighbouring columns.
DIB_VECTORISED void SortColumns(const std::uint8_t* __restrict__ up, const std::uint8_t* __restrict__ mid,
                                const std::uint8_t* __restrict__ down, std::uint8_t* __restrict__ lo,
                                std::uint8_t* __restrict__ md, std::uint8_t* __restrict__ hi, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t a = up[i], b = mid[i], d = down[i];
        const std::uint8_t mn = std::min(a, b), mx = std::max(a, b);
        lo[i] = std::min(mn, d);
        hi[i] = std::max(mx, d);
        md[i] = std::max(mn, std::min(mx, d));
    }
}

DIB_VECTORISED void MedianRow(const std::uint8_t* lo, const std::uint8_t* md, const std::uint8_t* hi,
                              std::size_t c, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t l = std::max(std::max(lo[i], lo[i + c]), lo[i + 2 * c]);
        const std::uint8_t h = std::min(std::min(hi[i], hi[i + c]), hi[i + 2 * c]);
        const std::uint8_t m0 = md[i], m1 = md[i + c], m2 = md[i + 2 * c];
        const std::uint8_t m = std::max(std::min(m0, m1), std::min(std::max(m0, m1), m2));
        out[i] = std::max(std::min(l, m), std::min(std::max(l, m), h));
    }
}

// 128 + (bottom-right - top-left) at unit gain.
DIB_VECTORISED void EmbossUnitRow(const std::uint8_t* up, const std::uint8_t* down, std::size_t c,
                                  std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(std::clamp(128 + down[i + 2 * c] - up[i], 0, 255));
}

// 128 + (bottom-right - top-left) * level / 100, the quotient rounded half away from zero.
DIB_VECTORISED void EmbossRow(const std::uint8_t* up, const std::uint8_t* down, std::size_t c,
                              std::int32_t level, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t d = down[i + 2 * c] - up[i];
        const std::int32_t v = 128 + (d * level + (d >= 0 ? 50 : -50)) / 100;
        out[i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
}

} // namespace

void BoxBlur(const DibView& view, int size) {
    if (view.Empty())
        return;
    if (size == 3)
        BoxBlurSized<3>(view);
    else if (size == 5)
        BoxBlurSized<5>(view);
    else if (size == 7)
        BoxBlurSized<7>(view);
}

void Sharpen(const DibView& view, int size, int strength) {
    if (view.Empty() || strength < -127 || strength > 127)
        return;
    if (size == 3)
        SharpenSized<3>(view, strength);
    else if (size == 5)
        SharpenSized<5>(view, strength);
    else if (size == 7)
        SharpenSized<7>(view, strength);
}

void DifferenceEdges(const DibView& view) {
    if (view.Empty())
        return;
    InBands(view, 1, view.RowBytes() * 4, [&](RowWindow& win, std::int32_t first, std::int32_t last) {
        for (std::int32_t y = first; y < last; ++y) {
            win.MoveTo(y);
            EdgesRow(win.Padded(-1), win.Padded(0), win.Padded(1), win.Channels(), view.Row(y),
                     win.RowBytes());
        }
    });
}

void Median3x3(const DibView& view) {
    if (view.Empty())
        return;
    InBands(view, 1, view.RowBytes() * 4, [&](RowWindow& win, std::int32_t first, std::int32_t last) {
        // A piece of the row at a time, so the sorted columns stay in the nearest cache.
        constexpr std::size_t kPiece = 2048;
        const std::size_t c = win.Channels(), n = win.RowBytes();
        std::vector<std::uint8_t> lo(kPiece + 2 * c), md(kPiece + 2 * c), hi(kPiece + 2 * c);
        for (std::int32_t y = first; y < last; ++y) {
            win.MoveTo(y);
            const std::uint8_t *up = win.Padded(-1), *mid = win.Padded(0), *down = win.Padded(1);
            std::uint8_t* out = view.Row(y);
            for (std::size_t at = 0; at < n; at += kPiece) {
                const std::size_t count = std::min(kPiece, n - at);
                SortColumns(up + at, mid + at, down + at, lo.data(), md.data(), hi.data(), count + 2 * c);
                MedianRow(lo.data(), md.data(), hi.data(), c, out + at, count);
            }
        }
    });
}

void Emboss(const DibView& view, int level) {
    if (view.Empty())
        return;
    InBands(view, 1, view.RowBytes() * 2, [&](RowWindow& win, std::int32_t first, std::int32_t last) {
        for (std::int32_t y = first; y < last; ++y) {
            win.MoveTo(y);
            if (level == 100) // (d * 100 +- 50) / 100 is d
                EmbossUnitRow(win.Padded(-1), win.Padded(1), win.Channels(), view.Row(y), win.RowBytes());
            else
                EmbossRow(win.Padded(-1), win.Padded(1), win.Channels(), level, view.Row(y), win.RowBytes());
        }
    });
}

} // namespace dib
