// Tone and colour operations: exact values on tiny pictures of both formats.

#include "DibTestSupport.h"

#include "platform/dib/DibSimd.h"
#include "platform/dib/DibTone.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace dibtest;

namespace {

// One row of grey levels, as an 8-bit picture or as a 24-bit picture whose channels differ.
const std::uint32_t kLevels[] = {0, 1, 64, 100, 127, 128, 200, 254, 255};
// The nine levels are the picture's width and the modulus that turns the levels across the
// channels of a 24-bit pixel.
constexpr int kN = sizeof kLevels / sizeof kLevels[0];

// Pixel x: grey level kLevels[x]; in 24-bit the red, green and blue channels take levels x, x+1, x+2 (mod
// kN).
PixelFn Levels(int bits) {
    // MakePicture stores only the low (blue) byte of an 8-bit pixel, and PixelAt reads it back
    // through Grey, so returning Grey(level) here makes written and read values compare equal.
    if (bits == 8)
        return [](int x, int) { return Grey(kLevels[x]); };
    // Every channel meets all nine levels somewhere in the row, at different pixels; for x = 8,
    // red is kLevels[8] = 255, green kLevels[0] = 0 and blue kLevels[1] = 1, giving 0xFF0001.
    return
        [](int x, int) { return (kLevels[x] << 16) | (kLevels[(x + 1) % kN] << 8) | kLevels[(x + 2) % kN]; };
}

// The same picture with every channel value v replaced by t(v, channel) (channel 0 blue, 1 green, 2 red).
PixelFn Mapped(int bits, const std::function<long(std::uint32_t v, int channel)>& t) {
    // The expectation is built from the input picture itself, so each case only has to state what
    // happens to one channel value.
    const PixelFn f = Levels(bits);
    return [=](int x, int y) {
        const std::uint32_t p = f(x, y);
        std::uint32_t out = 0;
        // Byte c of the pixel is channel c: shift 0 is blue, 8 green, 16 red, matching the order
        // MakePicture writes and PixelAt reads.
        for (int c = 0; c < 3; ++c) {
            // Clamping lets a level function return out-of-range values: brightness +64 on level
            // 200 gives 264, expected as 255, so cases state the raw formula and the saturation is
            // checked here.
            const long v = std::clamp(t((p >> (8 * c)) & 0xFF, c), 0L, 255L);
            out |= static_cast<std::uint32_t>(v) << (8 * c);
        }
        return out;
    };
}

// The parameter is the bit count, 8 or 24, set by the instantiation at the end of the file.
class DibTone : public ::testing::TestWithParam<int> {};

} // namespace

// Each operation at its neutral amount must leave the block identical to an untouched picture; a
// fresh picture per operation keeps one result from feeding the next.
TEST_P(DibTone, ZeroAmountsChangeNothing) {
    const int bits = GetParam();
    const CDib original = MakePicture(bits, kN, 1, Levels(bits));
    const std::vector<std::pair<const char*, std::function<bool(CDib&)>>> ops = {
        {"brightness 0", [](CDib& d) { return d.AdjustBrightness(0); }},
        {"contrast 0", [](CDib& d) { return d.AdjustContrast(0); }},
        {"colour 0", [](CDib& d) { return d.AdjustColor(0, 0, 0, 0); }},
        {"gamma 1", [](CDib& d) { return d.CorrectGamma(1.0); }},
        {"negative twice", [](CDib& d) { return d.Negative() && d.Negative(); }},
    };
    // A failed ASSERT stops the whole test at the first operation that returns false, since later
    // cases would be meaningless.
    for (const auto& [name, op] : ops) {
        CDib dib = MakePicture(bits, kN, 1, Levels(bits));
        ASSERT_TRUE(op(dib)) << name;
        EXPECT_TRUE(SameBlock(dib, original)) << name;
    }
}

TEST_P(DibTone, TablesGiveTheDocumentedLevels) {
    const int bits = GetParam();
    struct Case {
        const char* name;
        std::function<bool(CDib&)> op;
        std::function<long(std::uint32_t, int)> level;
    };
    // Brightness scales its amount by 1.28 (50 gives +64, -100 gives -128) and 400 behaves as 100;
    // contrast 50 doubles the distance from 127.5, so level 100 gives 72.5 and rounds away from
    // zero to 73, while 200 gives 272.5 and clamps to 255; gamma 1.6 maps level 128 to 166.
    const std::vector<Case> cases = {
        {"brightness 50", [](CDib& d) { return d.AdjustBrightness(50); },
         [](std::uint32_t v, int) { return v + 64L; }},
        {"brightness -100", [](CDib& d) { return d.AdjustBrightness(-100); },
         [](std::uint32_t v, int) { return v - 128L; }},
        {"brightness beyond the range", [](CDib& d) { return d.AdjustBrightness(400); },
         [](std::uint32_t v, int) { return v + 128L; }},
        {"contrast 50", [](CDib& d) { return d.AdjustContrast(50); },
         [](std::uint32_t v, int) { return std::lround((v - 127.5) * 2 + 127.5); }},
        {"contrast -50", [](CDib& d) { return d.AdjustContrast(-50); },
         [](std::uint32_t v, int) { return std::lround((v - 127.5) * 0.5 + 127.5); }},
        {"contrast 100 thresholds", [](CDib& d) { return d.AdjustContrast(100); },
         [](std::uint32_t v, int) { return v >= 128 ? 255L : 0L; }},
        {"contrast -100 is flat grey", [](CDib& d) { return d.AdjustContrast(-100); },
         [](std::uint32_t, int) { return 128L; }},
        {"gamma 1.6", [](CDib& d) { return d.CorrectGamma(1.6); },
         [](std::uint32_t v, int) { return std::lround(255 * std::pow(v / 255.0, 1 / 1.6)); }},
        {"negative", [](CDib& d) { return d.Negative(); }, [](std::uint32_t v, int) { return 255L - v; }},
        {"equal colour shifts", [](CDib& d) { return d.AdjustColor(0, -30, -30, -30); },
         [](std::uint32_t v, int) { return v - 30L; }},
    };
    // Every case starts again from the unchanged nine-level row.
    for (const Case& c : cases) {
        CDib dib = MakePicture(bits, kN, 1, Levels(bits));
        ASSERT_TRUE(c.op(dib)) << c.name;
        // The tone tables keep the format: an 8-bit picture stays grey, unlike the colour shifts
        // below.
        EXPECT_EQ(dib.GetBitCount(), bits) << c.name;
        EXPECT_EQ(Differences(dib, kN, 1, Mapped(bits, c.level)), "") << c.name;
    }
}

// The shifts are given as red, green, blue after the first argument; blue +255 saturates every
// blue channel to 255 whatever its level.
TEST_P(DibTone, ColourShiftsMoveEachChannel) {
    const int bits = GetParam();
    CDib dib = MakePicture(bits, kN, 1, Levels(bits));
    ASSERT_TRUE(dib.AdjustColor(0, 10, -20, 255));
    // On 8-bit input, the expectation from Mapped is a 24-bit colour per pixel, which PixelAt
    // reads back correctly only because the result became 24-bit.
    EXPECT_EQ(dib.GetBitCount(), 24);     // a tinted grey picture needs colour
    const long shift[3] = {255, -20, 10}; // blue, green, red
    EXPECT_EQ(Differences(dib, kN, 1, Mapped(bits, [&](std::uint32_t v, int c) { return v + shift[c]; })),
              "");
}

// Weights are red, green, blue in that order; the result is 8-bit from either format. For x = 0 in
// 24-bit, red 0, green 1 and blue 64 give 0.59 + 7.04 = 7.63, expected as 8.
TEST_P(DibTone, GreyscaleGivesAnEightBitGreyPicture) {
    const int bits = GetParam();
    CDib dib = MakePicture(bits, kN, 1, Levels(bits));
    ASSERT_TRUE(dib.ChangeToGrayscale(0, 0.30, 0.59, 0.11));
    EXPECT_EQ(dib.GetBitCount(), 8);
    const PixelFn f = Levels(bits);
    EXPECT_EQ(Differences(dib, kN, 1,
                          [&](int x, int y) {
                              const std::uint32_t p = f(x, y);
                              const double g =
                                  0.30 * (p >> 16) + 0.59 * ((p >> 8) & 0xFF) + 0.11 * (p & 0xFF);
                              return Grey(static_cast<std::uint32_t>(std::lround(g)));
                          }),
              "");
}

// The reference holds each weight times each level in 16.16 fixed point, rounded per entry, then
// adds 32768 and shifts right by 16 to round the sum; negative sums round down, and the result
// clamps to 0..255.
TEST(DibGrey, LevelsNearRoundingBoundariesMatchTheTables) {
    // The conversion computes the weighted sum in finer fixed point and goes back to the tables only
    // near a rounding boundary: pictures made of exactly such pixels must give the tables' levels.
    const double weightSets[][3] = {
        {0.30, 0.59, 0.11}, {0.299, 0.587, 0.114}, {-0.2, 1.1, 0.1}, {16, -16, 0.5}};
    for (const auto& w : weightSets) {
        auto table = [](double weight, int x) { return std::lround(weight * x * 65536.0); };
        auto level = [&](int r, int g, int b) {
            const long v = (table(w[0], r) + table(w[1], g) + table(w[2], b) + 32768) >> 16;
            return static_cast<std::uint32_t>(std::clamp(v, 0L, 255L));
        };
        std::vector<std::uint32_t> pixels;
        for (int r = 0; r < 256; r += 7)
            for (int g = 0; g < 256; g += 3)
                for (int b = 0; b < 256; ++b) {
                    // The fraction left after adding half sits near 0 or 65536 exactly when the
                    // sum lies near a .5 boundary; pixels within 600 of it are kept, with every
                    // pixel whose channel sum is a multiple of 97 as ordinary samples.
                    const long rest = (table(w[0], r) + table(w[1], g) + table(w[2], b) + 32768) & 0xFFFF;
                    if (rest < 600 || rest > 65536 - 600 || (r + g + b) % 97 == 0)
                        pixels.push_back(static_cast<std::uint32_t>((r << 16) | (g << 8) | b));
                }
        // The height is the count divided by 97, rounded down, so up to 96 trailing pixels are
        // dropped and the at lambda never reads past the vector.
        const int width = 97, height = static_cast<int>(pixels.size()) / width;
        auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; };
        CDib dib = MakePicture(24, width, height, at);
        ASSERT_TRUE(dib.ChangeToGrayscale(0, w[0], w[1], w[2]));
        EXPECT_EQ(Differences(dib, width, height,
                              [&](int x, int y) {
                                  const std::uint32_t p = at(x, y);
                                  return Grey(level(static_cast<int>(p >> 16), (p >> 8) & 0xFF, p & 0xFF));
                              }),
                  "")
            << w[0] << ", " << w[1] << ", " << w[2];
    }
}

// Zero, negative and NaN gammas must all return false and leave every pixel as it was.
TEST_P(DibTone, RefusesGammaThatIsNotPositive) {
    const int bits = GetParam();
    for (double g : {0.0, -1.6, std::nan("")}) {
        CDib dib = MakePicture(bits, kN, 1, Levels(bits));
        EXPECT_FALSE(dib.CorrectGamma(g));
        EXPECT_EQ(Differences(dib, kN, 1, Levels(bits)), "");
    }
}

// Names the two instances Bits8 and Bits24 in test output.
INSTANTIATE_TEST_SUITE_P(Formats, DibTone, ::testing::Values(8, 24),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return "Bits" + std::to_string(p.param);
                         });

namespace {

// Both kernels (the AVX2 ones where the machine has them, and the plain ones) for the body of `check`.
void WithEachKernel(const std::function<void(const char* kernels)>& check) {
    // The default kernels run first; a failed ASSERT inside check leaves only that call, so the
    // loop still reaches the plain kernels.
    for (bool avx2 : {true, false}) {
        dib::SetAvx2Kernels(avx2);
        check(avx2 ? "default kernels" : "plain kernels");
    }
    // Resetting to true afterwards leaves later tests on the default kernels.
    dib::SetAvx2Kernels(true);
}

} // namespace

// 4096 x 4096 holds exactly 2^24 pixels, and a 24-bit row of 12288 bytes needs no padding, so
// pixel i sits at byte 3i with blue as its low byte.
TEST(DibGrey, EveryColourGivesTheTablesLevel) {
    // All 2^24 colours, one a pixel, with the weights of the format conversion and two others: the
    // conversion must give the tables' level for every one of them.
    const int side = 4096;
    CDib colours;
    ASSERT_TRUE(colours.Create(side, side, 24));
    for (std::uint32_t i = 0; i < (1u << 24); ++i) {
        // Filling in storage order, not top-down, makes the grey result's byte i, in an 8-bit row
        // of 4096 with no padding, belong to colour i.
        std::uint8_t* p = colours.GetBits() + std::size_t{i} * 3;
        p[0] = static_cast<std::uint8_t>(i);
        p[1] = static_cast<std::uint8_t>(i >> 8);
        p[2] = static_cast<std::uint8_t>(i >> 16);
    }
    const double weightSets[][3] = {{0.30, 0.59, 0.11}, {0.299, 0.587, 0.114}};
    for (const auto& w : weightSets) {
        long blue[256], green[256], red[256];
        for (int x = 0; x < 256; ++x) {
            blue[x] = std::lround(w[2] * x * 65536.0);
            green[x] = std::lround(w[1] * x * 65536.0);
            red[x] = std::lround(w[0] * x * 65536.0);
        }
        WithEachKernel([&](const char* kernels) {
            std::unique_ptr<CDib> grey = colours.Clone();
            ASSERT_TRUE(grey->ChangeToGrayscale(0, w[0], w[1], w[2]));
            const std::uint8_t* level = grey->GetBits();
            std::uint32_t wrong = 0, first = 0;
            for (std::uint32_t r = 0; r < 256; ++r)
                for (std::uint32_t g = 0; g < 256; ++g) {
                    // The red and green part with the rounding half is summed once per (r, g) and
                    // reused across the 256 blues.
                    const long redGreen = red[r] + green[g] + 32768;
                    for (std::uint32_t b = 0; b < 256; ++b, ++level)
                        if (*level != std::clamp((redGreen + blue[b]) >> 16, 0L, 255L) && wrong++ == 0)
                            first = (r << 16) | (g << 8) | b;
                }
            EXPECT_EQ(wrong, 0u) << w[0] << ", " << w[1] << ", " << w[2] << " with the " << kernels
                                 << ", first at colour " << std::hex << first;
        });
    }
}

// Rows hold red in steps of 17 (y / 37), green in steps of 7 (y % 37) and every blue level across
// the 256 columns.
TEST(DibGrey, WeightsOfEveryKindGiveTheTablesLevel) {
    // Whole and negative weights, weights whose sums leave 0..255, and one too large for anything but the
    // tables themselves; blue runs through every level, red and green through every 17th and 7th.
    const double weightSets[][3] = {{1.0, 0.0, 0.0},    {0.5, 0.25, 0.25},        {-0.5, 1.2, 0.3},
                                    {2.5, -1.25, 0.75}, {0.7152, 0.2126, 0.0722}, {40.0, 0.3, -0.2}};
    const int width = 256, height = 16 * 37;
    const CDib colours = MakePicture(24, width, height, [](int x, int y) {
        return static_cast<std::uint32_t>((y / 37 * 17) << 16 | (y % 37 * 7) << 8 | x);
    });
    // The views take the pictures' own bits and strides, so the conversion runs straight on the
    // rows as stored, without any CDib method.
    const ConstDibView source(width, height, static_cast<std::ptrdiff_t>(colours.GetStride()),
                              colours.GetBits(), 3);
    for (const auto& w : weightSets) {
        // llround and long long keep a weight of 40 times 255 in 16.16 fixed point exact.
        auto table = [](double weight, std::uint32_t x) { return std::llround(weight * x * 65536.0); };
        WithEachKernel([&](const char* kernels) {
            CDib grey;
            ASSERT_TRUE(grey.Create(width, height, 8));
            dib::BgrToGrey(
                source,
                DibView{width, height, static_cast<std::ptrdiff_t>(grey.GetStride()), grey.GetBits(), 1},
                w[0], w[1], w[2]);
            EXPECT_EQ(Differences(grey, width, height,
                                  [&](int x, int y) {
                                      const std::uint32_t p = PixelAt(colours, x, y);
                                      const long long v =
                                          (table(w[0], p >> 16) + table(w[1], (p >> 8) & 0xFF) +
                                           table(w[2], p & 0xFF) + 32768) >>
                                          16;
                                      return Grey(static_cast<std::uint32_t>(std::clamp(v, 0LL, 255LL)));
                                  }),
                      "")
                << w[0] << ", " << w[1] << ", " << w[2] << " with the " << kernels;
        });
    }
}

// Each channel walks every level, for 24-bit as v, v + 85 and 3v + 170 mod 256.
TEST(DibDisplayPixels, EveryLevelAtBlockAndTailWidths) {
    // Widths around the kernels' blocks of 8 and 32 pixels; every level in every channel.
    for (int bits : {8, 24})
        for (int width : {1, 7, 8, 9, 31, 33, 259}) {
            const PixelFn f = [&](int x, int y) {
                const auto v = static_cast<std::uint32_t>(x * 7 + y * 61) & 0xFF;
                return bits == 8 ? Grey(v) : v | (((v + 85) & 0xFF) << 8) | (((v * 3 + 170) & 0xFF) << 16);
            };
            const CDib dib = MakePicture(bits, width, 5, f);
            WithEachKernel([&](const char* kernels) {
                // Starting from three stale entries of 7 checks that the overload with a given
                // vector resizes it and overwrites what it held.
                std::vector<std::uint32_t> reused(3, 7);
                dib.ToArgb32TopDown(reused);
                const std::vector<std::uint32_t> fresh = dib.ToArgb32TopDown();
                ASSERT_EQ(fresh.size(), static_cast<std::size_t>(width) * 5);
                EXPECT_EQ(reused, fresh);
                // The output is top-down, row after row, with alpha 0xFF on every pixel.
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ(fresh[static_cast<std::size_t>(y * width + x)], 0xFF000000u | f(x, y))
                            << bits << "-bit, " << width << " wide, pixel " << x << ", " << y << ", "
                            << kernels;
            });
        }
}

// An output row is 2049 x 4 = 8196 bytes, 4 more than a multiple of 32, so consecutive rows start
// at all eight 4-byte offsets within 32 bytes.
TEST(DibDisplayPixels, LargeOutputsGoPastTheCachesUnchanged) {
    // Outputs this large are streamed past the caches from each row's first 32-byte boundary on; an odd
    // width starts the rows at every alignment.
    const int width = 2049, height = 2048;
    for (int bits : {8, 24}) {
        const PixelFn f = [&](int x, int y) {
            const auto v = static_cast<std::uint32_t>(x * 7 + y * 61) & 0xFF;
            return bits == 8 ? Grey(v) : v | (((v + 85) & 0xFF) << 8) | (((v * 3 + 170) & 0xFF) << 16);
        };
        const CDib dib = MakePicture(bits, width, height, f);
        WithEachKernel([&](const char* kernels) {
            std::vector<std::uint32_t> out;
            dib.ToArgb32TopDown(out);
            ASSERT_EQ(out.size(), static_cast<std::size_t>(width) * height);
            std::size_t wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    wrong += out[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] !=
                             (0xFF000000u | f(x, y));
            EXPECT_EQ(wrong, 0u) << bits << "-bit, " << kernels;
        });
    }
}
