// Runs of median filters in a history are replayed by filtering only the rows that can change: the
// result must be the picture that filtering it whole, once per action, gives.
#include "StoreTestSupport.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/MedianRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

CDib Picture(std::int32_t width, std::int32_t height, int bits,
             const std::function<std::uint8_t(std::int32_t, std::int32_t, int)>& value) {
    CDib picture;
    EXPECT_TRUE(picture.Create(width, height, bits));
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.GetBits() + std::size_t(y) * picture.GetStride();
        for (std::int32_t x = 0; x < width; ++x)
            for (int c = 0; c < bits / 8; ++c)
                row[x * (bits / 8) + c] = value(x, y, c);
    }
    return picture;
}

std::uint8_t Noise(std::int32_t x, std::int32_t y, int c) {
    std::uint32_t h =
        std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(c) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return std::uint8_t(((x * 160) / 64 + (y * 80) / 48 + int(h >> 28)) & 0xFF);
}

// Sixteen grey levels scattered by a hash; with this seed the medians end up flipping between two
// pictures from the 20th pass on.
std::uint8_t Flipping(std::int32_t x, std::int32_t y, int) {
    std::uint32_t v = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ 71u * 83492791u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return std::uint8_t((v % 16) * 17);
}

struct Scene {
    const char* name;
    std::int32_t width, height;
    std::function<std::uint8_t(std::int32_t, std::int32_t, int)> value;
};

// Pictures that settle at once (a checkerboard is its own median), settle slowly, end up flipping
// between two pictures, change in a few separate bands only, and the smallest shapes.
const Scene kScenes[] = {
    {"Noise", 64, 48, Noise},
    {"Checkerboard", 20, 17,
     [](std::int32_t x, std::int32_t y, int) { return std::uint8_t((x + y) % 2 ? 250 : 5); }},
    {"Flipping", 24, 24, Flipping},
    {"Bands", 33, 60,
     [](std::int32_t x, std::int32_t y, int c) {
         return std::uint8_t((y == 7 || y == 30 || y == 31 || y == 58) ? (x * 37 + c * 11) % 256 : 100);
     }},
    {"Blobs", 40, 40,
     [](std::int32_t x, std::int32_t y, int c) { return std::uint8_t(Noise(x, y, c) & 8 ? 255 : 0); }},
    {"Flat", 9, 9, [](std::int32_t, std::int32_t, int) { return std::uint8_t(42); }},
    {"OnePixel", 1, 1, [](std::int32_t, std::int32_t, int) { return std::uint8_t(9); }},
    {"OneRow", 23, 1, Noise},
    {"OneColumn", 1, 23, Noise},
    {"TwoRows", 17, 2, Noise},
};

TEST(MedianRun, EqualsFilteringTheWholePictureOncePerAction) {
    for (const Scene& scene : kScenes)
        for (const int bits : {8, 24}) {
            const CDib start = Picture(scene.width, scene.height, bits, scene.value);
            CDib expected = Copy(start);
            std::uint32_t done = 0;
            for (const std::uint32_t count : {0u, 1u, 2u, 3u, 7u, 25u, 60u}) {
                while (done < count) {
                    expected.MedianFilter();
                    ++done;
                }
                CDib run = Copy(start);
                ApplyMedianFilters(run, count);
                EXPECT_TRUE(SamePicture(expected, run)) << scene.name << " " << bits << " bits, " << count;
            }
        }
}

// A history whose medians stand in runs within a save, across saves and between other actions
// replays to the picture that applying its actions one by one gives.
TEST(MedianRun, HistoryReplayMatchesActionsAppliedOneByOne) {
    PicActions history{};
    history.saveNum = 3;
    const PicActionType pattern[][6] = {
        {PA_MEDIAN, PA_MEDIAN, PA_ROTATE90, PA_MEDIAN, PA_MEDIAN, PA_MEDIAN},
        {PA_MEDIAN, PA_NEGATIVE, PA_MEDIAN, PA_FLIPHORZ, PA_MEDIAN, PA_MEDIAN},
        {PA_MEDIAN, PA_MEDIAN, PA_MEDIAN, PA_MEDIAN, PA_LOWPASS, PA_MEDIAN},
        {PA_MEDIAN, PA_MEDIAN, PA_EDGE, PA_MEDIAN, PA_MEDIAN, PA_MEDIAN}};
    for (int i = 0; i < 4; ++i) {
        history.saves[i].actionNum = 6;
        for (int k = 0; k < 6; ++k)
            history.saves[i].actions[k] = {pattern[i][k], 0};
    }
    history.saves[3].actionNum = 4; // the current save: the last two are undone
    CDcmConverter converter;
    for (const int bits : {8, 24}) {
        const CDib start = Picture(37, 29, bits, Noise);
        CDib expected = Copy(start);
        for (int i = 0; i < 4; ++i)
            for (std::uint32_t k = 0; k < history.saves[i].actionNum; ++k)
                ASSERT_EQ(converter.ImplementOneAction(&expected, &history.saves[i].actions[k]), 0);
        CDib replayed = Copy(start);
        ASSERT_EQ(converter.ImplementAction(&replayed, &history), 0);
        EXPECT_TRUE(SamePicture(expected, replayed)) << bits << " bits";
    }
}

} // namespace
