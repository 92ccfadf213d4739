// Neighbourhood filters: exact results on tiny pictures, and the fast kernels checked against plain
// definitions on a random picture, for both formats.

#include "DibTestSupport.h"

#include <algorithm>
#include <random>

using namespace dibtest;

namespace {

// Parameterised by bit count: each test in this suite runs once on 8-bit and once on 24-bit
// pictures, with the values given at the end of the file.
class DibFilter : public ::testing::TestWithParam<int> {};

// Every channel of pixel (x, y) set to v, or only green in 24-bit when `greenOnly`.
std::uint32_t Value(int bits, std::uint32_t v, bool greenOnly = false) {
    // For 8-bit pictures `greenOnly` is ignored. For 24-bit pictures with `greenOnly`, v is
    // shifted into byte 1 alone, so the other two bytes stay zero.
    return bits == 8 ? Grey(v) : (greenOnly ? v << 8 : Grey(v));
}

using Op = std::function<bool(CDib&)>;
// Each filter with the arguments that the flat and impulse tests expect. ImpulseResponses and
// EveryEditGivesTheSameResultEachTime pick entries by index (0 to 4), so the order here matters.
const std::vector<std::pair<const char*, Op>> kFilters = {
    {"LowPass", [](CDib& d) { return d.LowPass(3, 1); }},
    {"HighPass", [](CDib& d) { return d.HighPass(3, 1); }},
    {"DifferenceEdegeDetect", [](CDib& d) { return d.DifferenceEdegeDetect(); }},
    {"MedianFilter", [](CDib& d) { return d.MedianFilter(); }},
    {"Embossment", [](CDib& d) { return d.Embossment(100); }},
};

// A 5x5 picture, zero except its centre.
CDib Impulse(int bits, bool greenOnly) {
    // The peak is 90. With `greenOnly` only byte 1 of the centre pixel is set, so any change to
    // the other bytes shows up as a difference.
    return MakePicture(bits, 5, 5,
                       [=](int x, int y) { return x == 2 && y == 2 ? Value(bits, 90, greenOnly) : 0u; });
}

} // namespace

TEST_P(DibFilter, FlatPicturesOfAnySize) {
    const int bits = GetParam();
    // The sizes include 1x1, 2x1 and 3x2, which are smaller than a 3x3 neighbourhood, so every
    // filter must handle pictures made only of edge pixels.
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {2, 1}, {7, 3}}) {
        const std::uint32_t flat = Value(bits, 77);
        for (const auto& [name, op] : kFilters) {
            // A fresh flat picture for each filter, since each call works in place.
            CDib dib = MakePicture(bits, w, h, [&](int, int) { return flat; });
            ASSERT_TRUE(op(dib)) << name;
            EXPECT_EQ(dib.GetBitCount(), bits);
            const std::string n = name;
            // On a flat picture the mean, the median and the high pass give back the level,
            // neighbour differences are zero, and embossing gives the mid level 128.
            const std::uint32_t expected = n == "DifferenceEdegeDetect" ? 0u
                                           : n == "Embossment"          ? Value(bits, 128)
                                                                        : flat;
            EXPECT_EQ(Differences(dib, w, h, [&](int, int) { return expected; }), "")
                << name << " " << w << "x" << h;
        }
    }
}

TEST_P(DibFilter, ImpulseResponses) {
    const int bits = GetParam();
    const bool greenOnly = bits == 24; // the other channels must stay untouched
    // `near` is the 3x3 block around the peak at (2, 2).
    auto near = [](int x, int y) { return std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1; };
    auto centre = [](int x, int y) { return x == 2 && y == 2; };
    auto v = [&](std::uint32_t level) { return Value(bits, level, greenOnly); };
    struct Case {
        const char* name;
        Op op;
        PixelFn expected;
    };
    // LowPass 3x3 spreads the peak over its block: each pixel there averages 90 with eight zeros,
    // 90 / 9 = 10. Any 3x3 window holds at most one nonzero value, so the median is 0 everywhere.
    // Embossing moves the two diagonal neighbours by the peak's 90 around 128.
    const std::vector<Case> cases = {
        {"LowPass", kFilters[0].second, [&](int x, int y) { return near(x, y) ? v(10) : 0u; }},
        {"HighPass", kFilters[1].second, [&](int x, int y) { return centre(x, y) ? v(170) : 0u; }},
        {"DifferenceEdegeDetect", kFilters[2].second,
         [&](int x, int y) { return near(x, y) && !centre(x, y) ? v(90) : 0u; }},
        {"MedianFilter", kFilters[3].second, [](int, int) { return 0u; }},
        // Light from the upper left: the pixel above-left of the peak is raised, the one below-right lowered.
        {"Embossment", kFilters[4].second,
         [&](int x, int y) {
             // In 24-bit, 0x808080 puts 128 in every byte. Only byte 1 of the two diagonal pixels
             // moves, to 128 + 90 = 218 and 128 - 90 = 38.
             const std::uint32_t base = bits == 8 ? Grey(128) : 0x808080u;
             if (x == 1 && y == 1)
                 return bits == 8 ? Grey(218) : (base & ~0xFF00u) | (218u << 8);
             if (x == 3 && y == 3)
                 return bits == 8 ? Grey(38) : (base & ~0xFF00u) | (38u << 8);
             return base;
         }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh impulse, since the previous case changed its picture in place.
        CDib dib = Impulse(bits, greenOnly);
        ASSERT_TRUE(c.op(dib)) << c.name;
        EXPECT_EQ(Differences(dib, 5, 5, c.expected), "") << c.name;
    }
}

TEST_P(DibFilter, RefusesArgumentsOutsideTheirRange) {
    const int bits = GetParam();
    // Each call here is expected to be refused: even or too large sizes, strength 0 or 11, and a
    // negative emboss value.
    const std::vector<std::pair<const char*, Op>> bad = {
        {"LowPass size 4", [](CDib& d) { return d.LowPass(4, 1); }},
        {"LowPass size 9", [](CDib& d) { return d.LowPass(9, 1); }},
        {"LowPass strength 0", [](CDib& d) { return d.LowPass(3, 0); }},
        {"HighPass size 1", [](CDib& d) { return d.HighPass(1, 1); }},
        {"HighPass strength 11", [](CDib& d) { return d.HighPass(3, 11); }},
        {"Embossment -1", [](CDib& d) { return d.Embossment(-1); }},
    };
    for (const auto& [name, op] : bad) {
        CDib dib = Impulse(bits, false);
        // A second picture built the same way serves as the reference, because `dib` may be
        // written by the call under test.
        const CDib original = Impulse(bits, false);
        EXPECT_FALSE(op(dib)) << name;
        // A refused call must leave the block byte for byte as it was, not just report failure.
        EXPECT_TRUE(SameBlock(dib, original)) << name;
    }
}

namespace {

// Plain definitions over a picture read into a top-down array of channel values, edges repeated.
struct Plane {
    // `c` is the number of channels per pixel. `v` holds w * h * c values, row by row from the
    // top.
    int w, h, c;
    std::vector<int> v;
    int At(int x, int y, int ch) const {
        // Out-of-range coordinates are clamped to the nearest edge pixel, which repeats the edges.
        // `std::clamp` needs w and h of at least 1.
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        // Example: with w = 13 and c = 3, pixel (1, 2), channel 0 is at (2 * 13 + 1) * 3 = 81.
        return v[static_cast<std::size_t>((y * w + x) * c + ch)];
    }
};

Plane Read(const CDib& dib) {
    // c = bits / 8, which gives 1 channel for 8-bit and 3 for 24-bit pictures.
    Plane p{dib.GetWidth(), dib.GetHeight(), dib.GetBitCount() / 8, {}};
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const std::uint32_t px = PixelAt(dib, x, y);
            for (int ch = 0; ch < p.c; ++ch)
                p.v.push_back(static_cast<int>((px >> (8 * ch)) & 0xFF));
        }
    return p;
}

CDib Random(int bits, int w, int h, unsigned seed) {
    // A fixed seed gives the same picture on every call. EveryEditGivesTheSameResultEachTime
    // relies on this to build identical pictures.
    std::mt19937 rng(seed);
    return MakePicture(bits, w, h, [&](int, int) { return static_cast<std::uint32_t>(rng()) & 0xFFFFFFu; });
}

} // namespace

TEST_P(DibFilter, BoxMeansMatchTheirDefinition) {
    const int bits = GetParam();
    for (int size : {3, 5, 7}) {
        // A 13x9 picture with a seed that differs for each size.
        CDib dib = Random(bits, 13, 9, 7u + static_cast<unsigned>(size));
        const Plane in = Read(dib);
        ASSERT_TRUE(dib.LowPass(size, 1));
        const Plane out = Read(dib);
        // `r` is the radius and `n` the number of pixels in the square window.
        const int r = size / 2, n = size * size;
        for (int y = 0; y < in.h; ++y)
            for (int x = 0; x < in.w; ++x)
                for (int ch = 0; ch < in.c; ++ch) {
                    int sum = 0;
                    for (int dy = -r; dy <= r; ++dy)
                        for (int dx = -r; dx <= r; ++dx)
                            sum += in.At(x + dx, y + dy, ch);
                    // (2 * sum + n) / (2 * n) is sum / n rounded to the nearest integer. For
                    // example, sum = 44 and n = 9 give 97 / 18 = 5, since 44 / 9 is about 4.9.
                    // Because n is odd, there are no exact halves to break.
                    ASSERT_EQ(out.At(x, y, ch), (2 * sum + n) / (2 * n)) << size << " at " << x << "," << y;
                }
    }
}

TEST_P(DibFilter, MedianMatchesItsDefinition) {
    const int bits = GetParam();
    // Rows of 2049 bytes are worked on in pieces, the last of them a single byte.
    const int wide = bits == 8 ? 2049 : 683;
    for (auto [w, h] : {std::pair{17, 11}, {wide, 4}}) {
        CDib dib = Random(bits, w, h, 99);
        const Plane in = Read(dib);
        ASSERT_TRUE(dib.MedianFilter());
        const Plane out = Read(dib);
        for (int y = 0; y < in.h; ++y)
            for (int x = 0; x < in.w; ++x)
                for (int ch = 0; ch < in.c; ++ch) {
                    std::vector<int> nine;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            nine.push_back(in.At(x + dx, y + dy, ch));
                    // `nth_element` places the fifth smallest of the nine at index 4, which is the
                    // median.
                    std::nth_element(nine.begin(), nine.begin() + 4, nine.end());
                    ASSERT_EQ(out.At(x, y, ch), nine[4]) << w << " wide, " << x << "," << y;
                }
    }
}

TEST_P(DibFilter, EveryEditGivesTheSameResultEachTime) {
    // The edit history replays its actions on the stored pixels, so an edit must depend on its
    // picture and its values alone: not on an edit with other values that ran in between on
    // another picture (a table or buffer kept from an earlier call), and it must do something.
    const int bits = GetParam();
    struct Edit {
        const char* name;
        Op op;
        Op other;         // the same edit with other values, or on its own
        bool changesGrey; // changes an 8-bit grey picture
    };
    const std::vector<Edit> edits = {
        {"brightness", [](CDib& d) { return d.AdjustBrightness(37); },
         [](CDib& d) { return d.AdjustBrightness(-90); }, true},
        {"contrast", [](CDib& d) { return d.AdjustContrast(-41); },
         [](CDib& d) { return d.AdjustContrast(80); }, true},
        {"colour", [](CDib& d) { return d.AdjustColor(0, 10, -20, 5); },
         [](CDib& d) { return d.AdjustColor(0, -70, 90, 0); }, true},
        {"grey", [](CDib& d) { return d.ChangeToGrayscale(0, 0.30, 0.59, 0.11); },
         [](CDib& d) { return d.ChangeToGrayscale(0, 0.8, 0.1, 0.1); }, false},
        {"gamma", [](CDib& d) { return d.CorrectGamma(1.6); }, [](CDib& d) { return d.CorrectGamma(0.4); },
         true},
        {"negative", [](CDib& d) { return d.Negative(); }, [](CDib& d) { return d.Negative(); }, true},
        {"resize", [](CDib& d) { return d.ChangeImageSize(23, 6); },
         [](CDib& d) { return d.ChangeImageSize(7, 40); }, true},
        {"rotate", [](CDib& d) { return d.Rotate90(); }, [](CDib& d) { return d.Rotate270(); }, true},
        {"LowPass", [](CDib& d) { return d.LowPass(3, 1); }, [](CDib& d) { return d.LowPass(7, 4); }, true},
        {"HighPass", [](CDib& d) { return d.HighPass(3, 1); }, [](CDib& d) { return d.HighPass(5, 9); },
         true},
        {"DifferenceEdegeDetect", kFilters[2].second, kFilters[2].second, true},
        {"MedianFilter", kFilters[3].second, kFilters[3].second, true},
        {"Embossment", [](CDib& d) { return d.Embossment(100); }, [](CDib& d) { return d.Embossment(20); },
         true},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // `original`, `first` and `again` come from the same size and seed, so they start
        // identical. `between` differs in size, in seed and in the values of its edit.
        const CDib original = Random(bits, 19, 8, 5);
        CDib first = Random(bits, 19, 8, 5);
        ASSERT_TRUE(edit.op(first));
        CDib between = Random(bits, 31, 11, 9);
        ASSERT_TRUE(edit.other(between));
        CDib again = Random(bits, 19, 8, 5);
        ASSERT_TRUE(edit.op(again));
        // The result of the first run must match the result of the run made after the other edit.
        EXPECT_TRUE(SameBlock(first, again));
        // An edit may change the format, so either bit count is accepted.
        EXPECT_TRUE(first.GetBitCount() == 8 || first.GetBitCount() == 24);
        // On an 8-bit grey picture, turning it to greyscale may leave it unchanged, so the
        // "changed" check is skipped only there.
        if (bits == 24 || edit.changesGrey) {
            EXPECT_FALSE(SameBlock(first, original)) << "the edit changed nothing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DibFilter, ::testing::Values(8, 24),
                         [](const ::testing::TestParamInfo<int>& p) {
                             // Test names end in Bits8 and Bits24.
                             return "Bits" + std::to_string(p.param);
                         });
