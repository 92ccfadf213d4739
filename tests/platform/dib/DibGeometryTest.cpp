// Rotations, mirrors and resizing, pixel-exact on tiny pictures of both formats.

#include "DibTestSupport.h"

#include "platform/dib/DibSimd.h"

using namespace dibtest;

namespace {

// Distinct pixel values for both formats.
PixelFn Pattern(int bits) {
    if (bits == 8)
        return [](int x, int y) { return Grey(static_cast<std::uint32_t>(16 * y + x + 1)); };
    return [](int x, int y) { return static_cast<std::uint32_t>((x << 16) | (y << 8) | (x + y + 1)); };
}

struct Size {
    int w, h;
};

class DibGeometry : public ::testing::TestWithParam<int> {};

const Size kSizes[] = {{1, 1}, {3, 2}, {2, 3}, {5, 3}, {4, 1}, {1, 7}};

} // namespace

TEST_P(DibGeometry, RotationsMoveEveryPixel) {
    const int bits = GetParam();
    const PixelFn f = Pattern(bits);
    for (const Size s : kSizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const int W = s.w, H = s.h;
        CDib dib = MakePicture(bits, W, H, f);
        ASSERT_TRUE(dib.Rotate90()); // clockwise: the top row becomes the right column
        EXPECT_EQ(dib.GetBitCount(), bits);
        EXPECT_EQ(Differences(dib, H, W, [&](int x, int y) { return f(y, H - 1 - x); }), "");

        dib = MakePicture(bits, W, H, f);
        ASSERT_TRUE(dib.Rotate270());
        EXPECT_EQ(Differences(dib, H, W, [&](int x, int y) { return f(W - 1 - y, x); }), "");

        dib = MakePicture(bits, W, H, f);
        ASSERT_TRUE(dib.Rotate180());
        EXPECT_EQ(Differences(dib, W, H, [&](int x, int y) { return f(W - 1 - x, H - 1 - y); }), "");

        dib = MakePicture(bits, W, H, f);
        ASSERT_TRUE(dib.FlipHorz());
        EXPECT_EQ(Differences(dib, W, H, [&](int x, int y) { return f(W - 1 - x, y); }), "");

        dib = MakePicture(bits, W, H, f);
        ASSERT_TRUE(dib.FlipVert());
        EXPECT_EQ(Differences(dib, W, H, [&](int x, int y) { return f(x, H - 1 - y); }), "");
    }
}

TEST_P(DibGeometry, MirrorsOfEveryRowWidthMoveEveryPixel) {
    // Widths on both sides of the vector kernels' blocks of eight and sixteen pixels, where the loads
    // near a row's ends change; an odd height leaves a middle row that the half turn mirrors in place.
    const int bits = GetParam();
    const PixelFn f = [](int x, int y) {
        return static_cast<std::uint32_t>((x * 37 + y * 11) & 0xFF) * 0x010101u ^
               static_cast<std::uint32_t>(x << 8);
    };
    const PixelFn pixel = bits == 8 ? PixelFn([&](int x, int y) { return Grey(f(x, y) & 0xFF); }) : f;
    for (bool avx2 : {true, false}) {
        dib::SetAvx2Kernels(avx2);
        for (int w = 1; w <= 40; ++w) {
            const int h = 3;
            CDib mirrored = MakePicture(bits, w, h, pixel), turned = MakePicture(bits, w, h, pixel);
            ASSERT_TRUE(mirrored.FlipHorz());
            ASSERT_TRUE(turned.Rotate180());
            EXPECT_EQ(Differences(mirrored, w, h, [&](int x, int y) { return pixel(w - 1 - x, y); }), "")
                << w << " wide" << (avx2 ? "" : ", plain kernels");
            EXPECT_EQ(Differences(turned, w, h, [&](int x, int y) { return pixel(w - 1 - x, h - 1 - y); }),
                      "")
                << w << " wide" << (avx2 ? "" : ", plain kernels");
        }
    }
    dib::SetAvx2Kernels(true);
}

TEST_P(DibGeometry, IdentitiesOfTheGeometryOperations) {
    const int bits = GetParam();
    const PixelFn f = Pattern(bits);
    using Steps = std::vector<bool (CDib::*)()>;
    const std::vector<std::pair<const char*, Steps>> identities = {
        {"90 then 270", {&CDib::Rotate90, &CDib::Rotate270}},
        {"270 then 90", {&CDib::Rotate270, &CDib::Rotate90}},
        {"180 twice", {&CDib::Rotate180, &CDib::Rotate180}},
        {"90 four times", {&CDib::Rotate90, &CDib::Rotate90, &CDib::Rotate90, &CDib::Rotate90}},
        {"horizontal twice", {&CDib::FlipHorz, &CDib::FlipHorz}},
        {"vertical twice", {&CDib::FlipVert, &CDib::FlipVert}},
        {"both flips then 180", {&CDib::FlipHorz, &CDib::FlipVert, &CDib::Rotate180}},
    };
    for (const Size s : kSizes)
        for (const auto& [name, steps] : identities) {
            const CDib original = MakePicture(bits, s.w, s.h, f);
            CDib dib = MakePicture(bits, s.w, s.h, f);
            for (auto step : steps)
                ASSERT_TRUE((dib.*step)());
            EXPECT_TRUE(SameBlock(dib, original)) << name << " on " << s.w << "x" << s.h;
        }
}

TEST_P(DibGeometry, ResizeGivesExactlyTheAskedSize) {
    const int bits = GetParam();
    const Size from[] = {{3, 2}, {1, 1}, {5, 3}, {64, 48}};
    const Size to[] = {{7, 5}, {1, 1}, {2, 9}, {4, 4}, {3, 2}, {1, 100}, {31, 17}};
    const std::uint32_t flat = bits == 8 ? Grey(77) : 0x4D8A11u;
    for (const Size a : from)
        for (const Size b : to) {
            CDib dib = MakePicture(bits, a.w, a.h, [&](int, int) { return flat; });
            ASSERT_TRUE(dib.ChangeImageSize(b.w, b.h));
            EXPECT_EQ(dib.GetBitCount(), bits);
            // A flat picture stays flat at any size.
            EXPECT_EQ(Differences(dib, b.w, b.h, [&](int, int) { return flat; }), "")
                << a.w << "x" << a.h << " -> " << b.w << "x" << b.h;
        }
}

TEST_P(DibGeometry, ResizeToTheSameSizeKeepsPixels) {
    const int bits = GetParam();
    CDib dib = MakePicture(bits, 5, 3, Pattern(bits));
    const CDib original = MakePicture(bits, 5, 3, Pattern(bits));
    ASSERT_TRUE(dib.ChangeImageSize(5, 3));
    EXPECT_TRUE(SameBlock(dib, original));
}

TEST_P(DibGeometry, ResizeToNothingEmptiesThePicture) {
    const int bits = GetParam();
    for (const Size s : {Size{0, 5}, Size{5, 0}, Size{-1, 3}, Size{3, -7}, Size{0, 0}}) {
        CDib dib = MakePicture(bits, 3, 2, Pattern(bits));
        EXPECT_FALSE(dib.ChangeImageSize(s.w, s.h));
        EXPECT_TRUE(dib.IsEmpty());
    }
}

TEST_P(DibGeometry, ResizeRefusesOversizedTargetAndKeepsThePicture) {
    const int bits = GetParam();
    CDib dib = MakePicture(bits, 3, 2, Pattern(bits));
    EXPECT_FALSE(dib.ChangeImageSize(30001, 2));
    EXPECT_EQ(Differences(dib, 3, 2, Pattern(bits)), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, DibGeometry, ::testing::Values(8, 24),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return "Bits" + std::to_string(p.param);
                         });

TEST(DibResize, InterpolatesBetweenNeighbours) {
    // Two pixels 0 and 255 stretched to four: the tent filter puts the new centres a quarter and
    // three quarters of the way across.
    CDib dib = MakePicture(8, 2, 1, [](int x, int) { return Grey(x == 0 ? 0 : 255); });
    ASSERT_TRUE(dib.ChangeImageSize(4, 1));
    const std::uint32_t expected[] = {0, 64, 191, 255};
    EXPECT_EQ(Differences(dib, 4, 1, [&](int x, int) { return Grey(expected[x]); }), "");
}

TEST(DibResize, ReductionAveragesEveryPixel) {
    // A fine checkerboard of 0 and 254 reduced by four is the mean grey everywhere.
    CDib dib = MakePicture(8, 16, 16, [](int x, int y) { return Grey(((x + y) & 1) ? 254 : 0); });
    ASSERT_TRUE(dib.ChangeImageSize(4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int g = static_cast<int>(PixelAt(dib, x, y) & 0xFF);
            EXPECT_NEAR(g, 127, 2) << x << "," << y;
        }
}

TEST(DibResize, LargeEnlargementGoesPastTheCachesUnchanged) {
    // A result this large is streamed past the caches by the vector kernels, from each row's first
    // 32-byte boundary on (the odd row length starts rows at every alignment); the plain kernels store
    // it as usual and must give the same bytes.
    const CDib original = MakePicture(24, 2401, 2400, [](int x, int y) {
        const auto v = static_cast<std::uint32_t>(x * 13 + y * 7);
        return (v & 0xFF) | (((v >> 2) & 0xFF) << 8) | ((((x ^ y) * 5) & 0xFF) << 16);
    });
    std::unique_ptr<CDib> vector = original.Clone(), plain = original.Clone();
    ASSERT_TRUE(vector->ChangeImageSize(4802, 4800));
    dib::SetAvx2Kernels(false);
    ASSERT_TRUE(plain->ChangeImageSize(4802, 4800));
    dib::SetAvx2Kernels(true);
    EXPECT_TRUE(SameBlock(*vector, *plain));
}
