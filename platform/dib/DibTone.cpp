#include "platform/dib/DibTone.h"

#include <algorithm>
#include <cmath>

namespace dib {
namespace {

template <typename F> ToneTable MakeTable(F f) {
    ToneTable t{};
    for (int x = 0; x < 256; ++x)
        t[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(std::clamp(f(x), 0L, 255L));
    return t;
}

} // namespace

ToneTable BrightnessTable(int value) {
    const long shift = std::lround(1.28 * std::clamp(value, -100, 100));
    return MakeTable([shift](int x) { return x + shift; });
}

ToneTable ContrastTable(int value) {
    const int v = std::clamp(value, -100, 100);
    if (v == 0)
        return MakeTable([](int x) { return static_cast<long>(x); });
    const double f = v < 0 ? (100.0 + v) / 100.0 : (v == 100 ? 1e6 : 100.0 / (100.0 - v));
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
    if (view.Empty())
        return;
    const std::size_t n = view.RowBytes();
    const std::uint8_t* t = table.data();
    for (std::int32_t y = 0; y < view.height; ++y) {
        std::uint8_t* row = view.Row(y);
        for (std::size_t i = 0; i < n; ++i)
            row[i] = t[row[i]];
    }
}

void ApplyTables(const DibView& view, const ToneTable& blue, const ToneTable& green, const ToneTable& red) {
    if (view.Empty() || view.channels != 3)
        return;
    const auto w = static_cast<std::size_t>(view.width);
    for (std::int32_t y = 0; y < view.height; ++y) {
        std::uint8_t* p = view.Row(y);
        for (std::size_t x = 0; x < w; ++x, p += 3) {
            p[0] = blue[p[0]];
            p[1] = green[p[1]];
            p[2] = red[p[2]];
        }
    }
}

void BgrToGrey(const ConstDibView& src, const DibView& dst, double redWeight, double greenWeight,
               double blueWeight) {
    if (src.Empty() || dst.Empty() || src.channels != 3 || dst.channels != 1)
        return;
    // Fixed point: three tables of weight * level in 1/65536, summed with rounding.
    std::array<std::int32_t, 256> r{}, g{}, b{};
    for (int x = 0; x < 256; ++x) {
        r[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(std::lround(redWeight * x * 65536.0));
        g[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(std::lround(greenWeight * x * 65536.0));
        b[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(std::lround(blueWeight * x * 65536.0));
    }
    const auto w = static_cast<std::size_t>(src.width);
    for (std::int32_t y = 0; y < src.height; ++y) {
        const std::uint8_t* s = src.Row(y);
        std::uint8_t* d = dst.Row(y);
        for (std::size_t x = 0; x < w; ++x, s += 3) {
            const std::int64_t v = (static_cast<std::int64_t>(b[s[0]]) + g[s[1]] + r[s[2]] + 32768) >> 16;
            d[x] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
        }
    }
}

void GreyToBgr(const ConstDibView& src, const DibView& dst) {
    if (src.Empty() || dst.Empty() || src.channels != 1 || dst.channels != 3)
        return;
    const auto w = static_cast<std::size_t>(src.width);
    for (std::int32_t y = 0; y < src.height; ++y) {
        const std::uint8_t* s = src.Row(y);
        std::uint8_t* d = dst.Row(y);
        for (std::size_t x = 0; x < w; ++x, d += 3)
            d[0] = d[1] = d[2] = s[x];
    }
}

} // namespace dib
