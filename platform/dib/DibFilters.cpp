#include "platform/dib/DibFilters.h"

#include "platform/dib/DibThreads.h"
#include "platform/dib/RowWindow.h"
#include "platform/simd/VectorKernels.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dib {
namespace {

// Runs fn(edges, first, last) over bands of rows; the original rows around the boundaries between
// bands are copied (edges) before any band starts, since the neighbouring bands overwrite them.
template <typename Fn>
void InBandsWithEdges(const DibView& view, int radius, std::size_t workPerRow, const Fn& fn) {
    const int bands = BandCount(view.height, workPerRow);
    std::vector<std::int32_t> boundaries;
    for (int i = 1; i < bands; ++i)
        boundaries.push_back(BandStart(view.height, bands, i));
    const EdgeRows edges(view, radius, boundaries);
    RunBands(view.height, bands, [&](std::int32_t first, std::int32_t last) { fn(edges, first, last); });
}

// Runs fn(window, first, last) over bands of rows, each band with its own window.
template <typename Fn> void InBands(const DibView& view, int radius, std::size_t workPerRow, const Fn& fn) {
    InBandsWithEdges(view, radius, workPerRow,
                     [&](const EdgeRows& edges, std::int32_t first, std::int32_t last) {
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
ORVEX_VECTORISED void ColumnSums(const std::uint8_t* const* rows, int count, std::uint16_t* cs,
                                 std::size_t n) {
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
ORVEX_VECTORISED void MeansRow(const std::uint16_t* cs, std::size_t c, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(MeanAt<Size>(cs, i, c));
}

// x + k (x - mean), clamped.
template <int Size>
ORVEX_VECTORISED void SharpenRow(const std::uint16_t* cs, std::size_t c, const std::uint8_t* centre,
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

ORVEX_VECTORISED void EdgesRow(const std::uint8_t* __restrict__ up, const std::uint8_t* __restrict__ mid,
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

// Minimum, maximum and median of bytes for the loops below. Where both the minimum and the maximum of
// one pair are taken, the compiler turns them into a comparison and blends, at about twice the cost of
// a vector minimum and maximum; the maximum written as the pair's sum less its minimum (exact in 8 bits)
// keeps them plain.
inline std::uint8_t Min8(std::uint8_t a, std::uint8_t b) {
    return a < b ? a : b;
}
inline std::uint8_t Max8(std::uint8_t a, std::uint8_t b) {
    return a < b ? b : a;
}
inline std::uint8_t MaxGivenMin(std::uint8_t a, std::uint8_t b, std::uint8_t min) {
    return static_cast<std::uint8_t>(a + b - min);
}
inline std::uint8_t Median3(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const std::uint8_t mn = Min8(a, b);
    return Max8(mn, Min8(MaxGivenMin(a, b, mn), c));
}

// Sorts each column of three once; the median of nine is then the median of (largest low, median of
// middles, smallest high) of three neighbouring columns. The middle row is kept as it was (keep), since
// the result overwrites it.
ORVEX_VECTORISED void SortColumns(const std::uint8_t* __restrict__ up, const std::uint8_t* __restrict__ mid,
                                  const std::uint8_t* __restrict__ down, std::uint8_t* __restrict__ lo,
                                  std::uint8_t* __restrict__ md, std::uint8_t* __restrict__ hi,
                                  std::uint8_t* __restrict__ keep, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t a = up[i], b = mid[i], d = down[i];
        keep[i] = b;
        const std::uint8_t mn = Min8(a, b), mx = MaxGivenMin(a, b, mn);
        lo[i] = Min8(mn, d);
        hi[i] = Max8(mx, d);
        md[i] = Max8(mn, Min8(mx, d));
    }
}

ORVEX_VECTORISED void MedianRow(const std::uint8_t* __restrict__ lo, const std::uint8_t* __restrict__ md,
                                const std::uint8_t* __restrict__ hi, std::size_t c,
                                std::uint8_t* __restrict__ out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t l = Max8(Max8(lo[i], lo[i + c]), lo[i + 2 * c]);
        const std::uint8_t h = Min8(Min8(hi[i], hi[i + c]), hi[i + 2 * c]);
        out[i] = Median3(l, Median3(md[i], md[i + c], md[i + 2 * c]), h);
    }
}

// The sorted columns of a piece of a row: [0, 2c) holds the last two pixels' columns of the piece
// before, then come the piece's own, then room for the repeated last pixel.
struct SortedColumns {
    SortedColumns(std::size_t piece, std::size_t c)
        : lo(piece + 3 * c), md(piece + 3 * c), hi(piece + 3 * c) {}
    // Copies `count` columns from `from` to `to`.
    void Copy(std::size_t from, std::size_t to, std::size_t count) {
        for (std::vector<std::uint8_t>* v : {&lo, &md, &hi})
            std::copy_n(v->begin() + static_cast<std::ptrdiff_t>(from), count,
                        v->begin() + static_cast<std::ptrdiff_t>(to));
    }
    std::vector<std::uint8_t> lo, md, hi;
};

// Row y of the median from the original rows up, mid (row y itself, overwritten here) and down; the
// original of row y is left in keep. The rows are read once, straight from the picture.
void MedianOfRow(const std::uint8_t* up, std::uint8_t* mid, const std::uint8_t* down, std::uint8_t* keep,
                 std::size_t c, std::size_t n, std::size_t piece, SortedColumns& s) {
    for (std::size_t at = 0; at < n; at += piece) {
        const std::size_t count = std::min(piece, n - at);
        SortColumns(up + at, mid + at, down + at, s.lo.data() + 2 * c, s.md.data() + 2 * c,
                    s.hi.data() + 2 * c, keep + at, count);
        // Column i of the piece is pixel byte at + i - 2c; the output at + i - c needs columns i .. i + 2c.
        std::size_t begin = 0, end = count;
        if (at == 0) { // pixel 0 repeats to its left
            s.Copy(2 * c, c, c);
            begin = c;
        }
        if (at + count == n) { // and the last pixel to its right
            s.Copy(count + c, count + 2 * c, c);
            end = count + c;
        }
        MedianRow(s.lo.data() + begin, s.md.data() + begin, s.hi.data() + begin, c, mid + at + begin - c,
                  end - begin);
        if (at + count < n)
            s.Copy(count, 0, 2 * c);
    }
}

// 128 + (bottom-right - top-left) at unit gain.
ORVEX_VECTORISED void EmbossUnitRow(const std::uint8_t* up, const std::uint8_t* down, std::size_t c,
                                    std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(std::clamp(128 + down[i + 2 * c] - up[i], 0, 255));
}

// 128 + (bottom-right - top-left) * level / 100, the quotient rounded half away from zero.
ORVEX_VECTORISED void EmbossRow(const std::uint8_t* up, const std::uint8_t* down, std::size_t c,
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
    InBandsWithEdges(
        view, 1, view.RowBytes() * 4, [&](const EdgeRows& edges, std::int32_t first, std::int32_t last) {
            // A piece of the row at a time, so the sorted columns stay in the nearest cache.
            constexpr std::size_t kPiece = 2048;
            const std::size_t c = static_cast<std::size_t>(view.channels), n = view.RowBytes();
            SortedColumns sorted(std::min(kPiece, n), c);
            // The originals of the row before and of the current row, which the results overwrite.
            std::vector<std::uint8_t> kept[2] = {std::vector<std::uint8_t>(n), std::vector<std::uint8_t>(n)};
            const std::uint8_t* up = first == 0 ? view.Row(0) : edges.Row(first - 1);
            for (std::int32_t y = first; y < last; ++y) {
                std::uint8_t* mid = view.Row(y);
                const std::uint8_t* down = y + 1 < last           ? view.Row(y + 1)
                                           : y + 1 == view.height ? mid
                                                                  : edges.Row(y + 1);
                std::uint8_t* keep = kept[y & 1].data();
                MedianOfRow(up, mid, down, keep, c, n, std::min(kPiece, n), sorted);
                up = keep;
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
