// The correction library's own maths and pixel-map file on tiny frames.

#include "platform/xraycorr/ScCorrection.h"
#include "platform/xraycorr/CorrectionLibrary.h"

#include "tests/support/NamedPipe.h"
#include "tests/support/ScratchDirTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Samples = std::vector<std::uint16_t>;

TEST(ScOffsetCorrection, SubtractsWithFloorAtZero) {
    Samples image{10, 5, 0, 65535, 100, 7};
    const Samples offset{3, 5, 1, 65535, 0, 8};
    ScOffsetCorrection(image.data(), offset.data(), 3, 2);
    EXPECT_EQ(image, (Samples{7, 0, 0, 0, 100, 0}));
}

TEST(ScOffsetCorrection, EmptyFrameOrNoOffsetChangesNothing) {
    Samples image{10, 20};
    const Samples offset{1, 1};
    ScOffsetCorrection(image.data(), offset.data(), 0, 2);
    ScOffsetCorrection(image.data(), offset.data(), 2, -1);
    ScOffsetCorrection(image.data(), nullptr, 2, 1);
    EXPECT_EQ(image, (Samples{10, 20}));
}

TEST(ScGainCorrection, NormalisesByMeanOfGainImage) {
    // Mean gain 100: a pixel of gain 200 is halved, gain 0 stays as it is.
    Samples image{50, 50, 77, 1000};
    const Samples gain{100, 200, 0, 100};
    ScGainCorrection(image.data(), gain.data(), 2, 2, 0);
    EXPECT_EQ(image, (Samples{50, 25, 77, 1000}));
}

TEST(ScGainCorrection, RoundsToNearestAndCapsAt65535) {
    // Mean gain 2: 10 * 2 / 3 = 6.67 gives 7; 40000 * 2 / 1 overflows and is capped.
    Samples image{40000, 10};
    const Samples gain{1, 3};
    ScGainCorrection(image.data(), gain.data(), 2, 1, 0);
    EXPECT_EQ(image, (Samples{65535, 7}));
}

TEST(ScGainCorrection, AllZeroGainLeavesImage) {
    Samples image{1, 2, 3};
    const Samples gain{0, 0, 0};
    ScGainCorrection(image.data(), gain.data(), 3, 1, 0);
    EXPECT_EQ(image, (Samples{1, 2, 3}));
}

// The definition: sample * mean / gain + 0.5 in double precision, truncated, capped at 65535; gain 0
// keeps the sample.
Samples ReferenceGain(const Samples& image, const Samples& gain) {
    std::uint64_t sum = 0;
    for (std::uint16_t g : gain)
        sum += g;
    if (sum == 0)
        return image;
    const double mean = static_cast<double>(sum) / static_cast<double>(gain.size());
    Samples out = image;
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (gain[i] == 0)
            continue;
        const double v = static_cast<double>(image[i]) * mean / gain[i] + 0.5;
        out[i] = v >= 65535.0 ? std::uint16_t{65535} : static_cast<std::uint16_t>(v);
    }
    return out;
}

TEST(ScGainCorrection, FixedPointFactorsGiveTheDoubleResultForEverySampleValue) {
    // Every sample value against ordinary, small, zero and huge gains; then a gain image whose mean is
    // exactly 3, so that odd samples of gain 2 land exactly on a half.
    const std::uint16_t gains[] = {1000, 999, 1001, 1023, 987, 0, 1, 2, 3, 7, 300, 2999, 65535, 4096};
    const std::int32_t width = 512, height = 1792;
    Samples gain(std::size_t(width) * height), image(gain.size());
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < gain.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        gain[i] =
            i % 5 == 0 ? gains[(i / 5) % std::size(gains)] : static_cast<std::uint16_t>(900 + (seed >> 24));
        image[i] = static_cast<std::uint16_t>((i * 7919) % 65536);
    }
    Samples corrected = image;
    ScGainCorrection(corrected.data(), gain.data(), width, height, 0);
    EXPECT_EQ(corrected, ReferenceGain(image, gain));

    Samples halves(std::size_t(width) * 256), ties(halves.size());
    for (std::size_t i = 0; i < halves.size(); ++i) {
        halves[i] = i % 2 == 0 ? 2 : 4; // mean 3
        ties[i] = static_cast<std::uint16_t>(i % 65536);
    }
    corrected = ties;
    ScGainCorrection(corrected.data(), halves.data(), width, 256, 0);
    EXPECT_EQ(corrected, ReferenceGain(ties, halves));

    // Mean exactly 1024 with gain 48351 at 256 pixels: 1024 / 48351 in 2^-30 is almost exactly half a
    // unit off, and sample 53663 times it lies 1 / 96702 above a half, far closer than that error
    // times the sample, so only the double computation decides it.
    const std::size_t n = 65536, pinned = 256;
    Samples near(n), nearImage(n);
    const std::uint64_t rest = 1024 * n - pinned * 48351;
    for (std::size_t i = 0, other = 0; i < n; ++i) {
        if (i % 256 == 0) {
            near[i] = 48351;
            nearImage[i] = static_cast<std::uint16_t>(53662 + (i / 256) % 3);
        } else {
            near[i] =
                static_cast<std::uint16_t>(rest / (n - pinned) + (other++ < rest % (n - pinned) ? 1 : 0));
            nearImage[i] = static_cast<std::uint16_t>(i);
        }
    }
    corrected = nearImage;
    ScGainCorrection(corrected.data(), near.data(), 256, 256, 0);
    EXPECT_EQ(corrected, ReferenceGain(nearImage, near));

    // Factors made once serve any number of frames.
    const auto factors = ScPrepareGain(gain.data(), width, height);
    for (int frame = 0; frame < 2; ++frame) {
        Samples again = image;
        ScApplyGain(again.data(), *factors);
        EXPECT_EQ(again, ReferenceGain(image, gain));
    }
}

// A 5 x 5 frame whose sample at (x, y) is 10 * y + x.
Samples Ramp5x5() {
    Samples image(25);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            image[y * 5 + x] = static_cast<std::uint16_t>(10 * y + x);
    return image;
}

struct PixelCase {
    const char* name;
    Samples map; // column, row pairs
    std::int32_t radius;
    std::vector<std::pair<int, std::uint16_t>> changed; // index, new value
};

class ScPixelCorrectionCases : public ::testing::TestWithParam<PixelCase> {};

TEST_P(ScPixelCorrectionCases, ReplacesFromGoodNeighbours) {
    const PixelCase& c = GetParam();
    Samples image = Ramp5x5();
    Samples expected = image;
    for (auto [index, value] : c.changed)
        expected[index] = value;
    ScPixelCorrection(image.data(), 5, 5, c.map.data(), static_cast<std::int32_t>(c.map.size() / 2),
                      c.radius);
    EXPECT_EQ(image, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ScPixelCorrectionCases,
    ::testing::Values(
        // The 8 neighbours of (2,2) average 22.
        PixelCase{"centre", {2, 2}, 1, {{12, 22}}},
        // (2,2) without the defective (3,2): (11+12+13+21+31+32+33) / 7 = 21.86 gives 22;
        // (3,2) without (2,2): (12+13+14+24+32+33+34) / 7 = 23.14 gives 23.
        PixelCase{"adjacent defects use good pixels only", {2, 2, 3, 2}, 1, {{12, 22}, {13, 23}}},
        // The corner's square is cut at the frame: (1 + 10 + 11) / 3 = 7.33 gives 7.
        PixelCase{"corner", {0, 0}, 1, {{0, 7}}},
        // Radius 2 from the corner: the 3 x 3 block minus the corner, 99 / 8 = 12.4 gives 12.
        PixelCase{"radius two", {0, 0}, 2, {{0, 12}}},
        PixelCase{"radius zero keeps the value", {2, 2}, 0, {}},
        PixelCase{"entries outside the frame are skipped", {5, 0, 0, 5, 65535, 65535}, 1, {}},
        PixelCase{"a repeated entry changes nothing more", {2, 2, 2, 2}, 1, {{12, 22}}}),
    [](const auto& info) {
        std::string name;
        for (char ch : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(ScPixelCorrection, DefectWithoutGoodNeighbourKeepsItsValue) {
    // A 4 x 1 frame: (0,0) sees only the defective (1,0); (1,0) takes its good neighbour (2,0).
    Samples image{5, 6, 7, 8};
    const Samples map{0, 0, 1, 0};
    ScPixelCorrection(image.data(), 4, 1, map.data(), 2, 1);
    EXPECT_EQ(image, (Samples{5, 7, 7, 8}));
}

TEST(ScPixelCorrection, CountBeyondOneFrameOfMapIsBounded) {
    // A map buffer of one frame (w * h values) holds at most w * h / 2 entries; a larger count
    // must not read past it (the sanitizer would report it).
    Samples image = Ramp5x5();
    Samples map(25, 0);
    map[0] = 2;
    map[1] = 2;
    ScPixelCorrection(image.data(), 5, 5, map.data(), std::numeric_limits<std::int32_t>::max(), 1);
    EXPECT_EQ(image[12], 22);
}

// A map file: header of `width` x `height` announcing `announced` entries, then `entries`.
std::string MapFile(unsigned width, unsigned height, unsigned announced,
                    const std::vector<std::pair<unsigned, unsigned>>& entries) {
    std::string b = "SPXM";
    auto put16 = [&b](unsigned v) {
        b += static_cast<char>(v >> 8);
        b += static_cast<char>(v & 0xFF);
    };
    put16(width);
    put16(height);
    put16(announced >> 16);
    put16(announced & 0xFFFF);
    for (auto [column, row] : entries) {
        put16(column);
        put16(row);
    }
    return b;
}

using ScReadPixMapTest = testsupport::ScratchDirTest;

TEST_F(ScReadPixMapTest, ReadsEntriesAndSetsCount) {
    Put("map", MapFile(4, 3, 2, {{3, 0}, {1, 2}}) + "trailing bytes are ignored");
    Samples map(12, 0xEEEE);
    std::int32_t count = 12;
    ASSERT_EQ(ScReadPixMap("map", map.data(), &count), kPixMapOk);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Samples(map.begin(), map.begin() + 4), (Samples{3, 0, 1, 2}));
    EXPECT_EQ(map[4], 0xEEEE);
}

TEST_F(ScReadPixMapTest, EmptyListIsValid) {
    Put("map", MapFile(4, 3, 0, {}));
    Samples map(12);
    std::int32_t count = 12;
    EXPECT_EQ(ScReadPixMap("map", map.data(), &count), kPixMapOk);
    EXPECT_EQ(count, 0);
}

struct BadMapCase {
    const char* name;
    std::string bytes; // file content; empty name means no file
    bool create;
    std::int32_t count;
    std::int16_t status;
};

class ScReadPixMapFailures : public ScReadPixMapTest, public ::testing::WithParamInterface<BadMapCase> {};

TEST_P(ScReadPixMapFailures, RefusesAndLeavesMapAndCount) {
    const BadMapCase& c = GetParam();
    if (c.create)
        Put("map", c.bytes);
    Samples map(16, 0xEEEE);
    std::int32_t count = c.count;
    EXPECT_EQ(ScReadPixMap("map", map.data(), &count), c.status);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(map, Samples(16, 0xEEEE));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ScReadPixMapFailures,
    ::testing::Values(
        BadMapCase{"missing", "", false, 12, kPixMapCannotOpen},
        BadMapCase{"empty", "", true, 12, kPixMapBadHeader},
        BadMapCase{"short header", MapFile(4, 3, 0, {}).substr(0, 11), true, 12, kPixMapBadHeader},
        BadMapCase{"signature", "XPXM" + MapFile(4, 3, 0, {}).substr(4), true, 12, kPixMapBadHeader},
        BadMapCase{"other frame size", MapFile(4, 4, 0, {}), true, 12, kPixMapWrongSize},
        BadMapCase{"zero width", MapFile(0, 3, 0, {}), true, 12, kPixMapWrongSize},
        BadMapCase{"more entries than the buffer holds", MapFile(4, 3, 7, {}), true, 12, kPixMapTooLarge},
        BadMapCase{"huge announced count", MapFile(4, 3, 0xFFFFFFFFu, {}), true, 12, kPixMapTooLarge},
        BadMapCase{"truncated list", MapFile(4, 3, 2, {{0, 0}}), true, 12, kPixMapTruncated},
        BadMapCase{"column outside", MapFile(4, 3, 1, {{4, 0}}), true, 12, kPixMapOutOfRange},
        BadMapCase{"row outside", MapFile(4, 3, 1, {{0, 3}}), true, 12, kPixMapOutOfRange},
        BadMapCase{"count below two", MapFile(1, 1, 0, {}), true, 1, kPixMapBadArgument}),
    [](const auto& info) {
        std::string name;
        for (char ch : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(ScReadPixMapTest, NullArgumentsAreRefused) {
    Put("map", MapFile(4, 3, 0, {}));
    Samples map(12);
    std::int32_t count = 12;
    EXPECT_EQ(ScReadPixMap(nullptr, map.data(), &count), kPixMapBadArgument);
    EXPECT_EQ(ScReadPixMap("map", nullptr, &count), kPixMapBadArgument);
    EXPECT_EQ(ScReadPixMap("map", map.data(), nullptr), kPixMapBadArgument);
}

TEST_F(ScReadPixMapTest, BuiltInLibraryReadsAndCorrectsThroughInterface) {
    Put("map", MapFile(5, 5, 1, {{2, 2}}));
    CorrectionLibrary& library = CorrectionLibrary::BuiltIn();
    Samples map(25);
    std::int32_t count = 25;
    ASSERT_EQ(library.ScReadPixMap("map", map.data(), &count), 0);
    Samples image = Ramp5x5();
    library.ScPixelCorrection(image.data(), 5, 5, map.data(), count, 1);
    EXPECT_EQ(image[12], 22);

    Samples offset(25, 1);
    library.ScOffsetCorrection(image.data(), offset.data(), 5, 5);
    EXPECT_EQ(image[1], 0);
    Samples gain(25, 7);
    gain[3] = 14;
    library.ScGainCorrection(image.data(), gain.data(), 5, 5, 0);
    EXPECT_EQ(image[3], 1); // 2 * 7.28 / 14 = 1.04
}

} // namespace

namespace {

TEST_F(ScReadPixMapTest, NamedPipeIsRefusedWithoutWaiting) {
    ASSERT_TRUE(testsupport::MakeNamedPipe("map"));
    Samples map(12);
    std::int32_t count = 12;
    std::int16_t status = kPixMapOk;
    EXPECT_TRUE(testsupport::ReturnsWithin([&] { status = ScReadPixMap("map", map.data(), &count); }, "map"));
    EXPECT_EQ(status, kPixMapCannotOpen);
    EXPECT_EQ(count, 12);
}

} // namespace

namespace {

// Runs `check` with the AVX2 kernels (where the machine has them) and with the plain ones.
void WithEachKernel(const std::function<void(const char* kernels)>& check) {
    for (bool avx2 : {true, false}) {
        ScSetAvx2Kernels(avx2);
        check(avx2 ? "default kernels" : "plain kernels");
    }
    ScSetAvx2Kernels(true);
}

TEST(ScGainCorrection, EverySampleValueGivesTheDoubleResultWithEachKernel) {
    // Every sample value against ordinary, small, zero and huge gains, and a gain image of mean 3 whose
    // odd samples of gain 2 land on a half.
    const std::uint16_t gains[] = {1000, 999, 1001, 1023, 987, 0, 1, 2, 3, 7, 300, 2999, 65535, 4096};
    const std::int32_t width = 512, height = 1792;
    Samples gain(std::size_t(width) * height), image(gain.size());
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < gain.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        gain[i] =
            i % 5 == 0 ? gains[(i / 5) % std::size(gains)] : static_cast<std::uint16_t>(900 + (seed >> 24));
        image[i] = static_cast<std::uint16_t>((i * 7919) % 65536);
    }
    Samples halves(std::size_t(width) * 256), ties(halves.size());
    for (std::size_t i = 0; i < halves.size(); ++i) {
        halves[i] = i % 2 == 0 ? 2 : 4;
        ties[i] = static_cast<std::uint16_t>(i % 65536);
    }
    WithEachKernel([&](const char* kernels) {
        Samples corrected = image;
        ScGainCorrection(corrected.data(), gain.data(), width, height, 0);
        EXPECT_EQ(corrected, ReferenceGain(image, gain)) << kernels;
        corrected = ties;
        ScGainCorrection(corrected.data(), halves.data(), width, 256, 0);
        EXPECT_EQ(corrected, ReferenceGain(ties, halves)) << kernels;
    });
}

// A frame, its offset and gain images and its defects, for the one-pass correction.
struct FrameFixture {
    std::int32_t width, height;
    Samples image, offset, gain, map; // map: column, row pairs
};

FrameFixture MakeFrame(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    FrameFixture f{width, height, {}, {}, {}, {}};
    const std::size_t n = std::size_t(width) * height;
    f.image.resize(n);
    f.offset.resize(n);
    f.gain.resize(n);
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t r = next();
        // Mostly the sensor's 12-bit range, some samples near the top so that the +100 wraps and the
        // gain caps, some below their offset.
        f.image[i] = static_cast<std::uint16_t>(r % 17 == 0 ? 65535 - r % 300 : 300 + r % 3800);
        f.offset[i] = static_cast<std::uint16_t>(r % 23 == 0 ? 65000 : 40 + (r >> 8) % 100);
        f.gain[i] = static_cast<std::uint16_t>(r % 29 == 0 ? 0 : (r % 31 == 0 ? 1 : 800 + (r >> 12) % 400));
    }
    // Defects at the corners and edges, side by side and repeated.
    const std::uint16_t w = static_cast<std::uint16_t>(width), h = static_cast<std::uint16_t>(height);
    const std::uint16_t right = static_cast<std::uint16_t>(w - 1), bottom = static_cast<std::uint16_t>(h - 1);
    const std::uint16_t mx = static_cast<std::uint16_t>(w / 2), my = static_cast<std::uint16_t>(h / 2);
    const std::uint16_t beside = static_cast<std::uint16_t>(mx + 1);
    f.map = {0, 0, right, bottom, mx, my, beside, my, mx, my, right, my, 0, bottom};
    for (std::size_t k = 0; k < std::min<std::size_t>(40, n / 2 - 7); ++k) // a map holds up to n / 2 entries
        f.map.insert(f.map.end(),
                     {static_cast<std::uint16_t>(next() % w), static_cast<std::uint16_t>(next() % h)});
    return f;
}

using ScCorrectFrameTest = testsupport::ScratchDirTest;

TEST_F(ScCorrectFrameTest, OnePassEqualsTheSeparateCalls) {
    // Each combination of steps on frames whose width is not a whole number of vectors, against offset,
    // gain, pixel map and +100 made one after the other.
    for (const auto& [width, height] : {std::pair{61, 37}, std::pair{64, 9}, std::pair{7, 5}}) {
        const FrameFixture f = MakeFrame(width, height, static_cast<std::uint32_t>(width * 131 + height));
        std::string mapFile = "SPXM";
        auto put16 = [&mapFile](unsigned v) {
            mapFile += static_cast<char>(v >> 8);
            mapFile += static_cast<char>(v & 0xFF);
        };
        put16(static_cast<unsigned>(width));
        put16(static_cast<unsigned>(height));
        put16(0);
        put16(static_cast<unsigned>(f.map.size() / 2));
        for (std::uint16_t v : f.map)
            put16(v);
        Put("map", mapFile);
        const auto factors = ScPrepareGain(f.gain.data(), width, height);
        for (int stepsOn = 0; stepsOn < 8; ++stepsOn) {
            const bool offsetOn = (stepsOn & 1) != 0, gainOn = (stepsOn & 2) != 0,
                       pixelOn = (stepsOn & 4) != 0;
            Samples expected = f.image;
            if (offsetOn)
                ScOffsetCorrection(expected.data(), f.offset.data(), width, height);
            if (gainOn)
                expected = ReferenceGain(expected, f.gain);
            if (pixelOn)
                ScPixelCorrection(expected.data(), width, height, f.map.data(),
                                  static_cast<std::int32_t>(f.map.size() / 2), 2);
            for (std::uint16_t& s : expected)
                s = static_cast<std::uint16_t>(s + 100);

            WithEachKernel([&](const char* kernels) {
                Samples image = f.image;
                ScFrameSteps steps;
                steps.offset = offsetOn ? f.offset.data() : nullptr;
                steps.gain = gainOn ? factors.get() : nullptr;
                steps.pixelMapPath = pixelOn ? "map" : nullptr;
                steps.radius = 2;
                steps.raise = 100;
                ASSERT_TRUE(CorrectionLibrary::BuiltIn().ScCorrectFrame(image.data(), width, height, steps));
                EXPECT_EQ(image, expected)
                    << width << " x " << height << ", steps " << stepsOn << ", " << kernels;
            });
        }
    }
}

TEST_F(ScCorrectFrameTest, UnreadableMapSkipsItsStepAndOtherFactorsAreRefused) {
    Samples image = Ramp5x5();
    ScFrameSteps steps;
    steps.pixelMapPath = "missing map";
    steps.raise = 100;
    ASSERT_TRUE(ScCorrectFrame(image.data(), 5, 5, steps));
    Samples raised = Ramp5x5();
    for (std::uint16_t& s : raised)
        s = static_cast<std::uint16_t>(s + 100);
    EXPECT_EQ(image, raised);

    // Factors of a 6 x 4 gain image do not fit a 5 x 5 frame: nothing is done.
    const Samples gain(24, 7);
    const auto factors = ScPrepareGain(gain.data(), 6, 4);
    steps.gain = factors.get();
    EXPECT_FALSE(ScCorrectFrame(image.data(), 5, 5, steps));
    EXPECT_EQ(image, raised);
}

} // namespace
