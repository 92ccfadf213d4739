/*
 * Checks the generated phantom frame, which is width × height two-byte big-endian samples followed
 * by `pad` zero bytes. It also checks the picture: samples never pass `kMaxSample`, the open field
 * is brightly exposed, and a tooth crown is much darker than the gap between teeth.
 */
#include "platform/xray/XrayPhantom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The sample at (x, y) starts at byte (y * width + x) * 2, with the high byte first. For example,
// (1, 0) in a frame 3 wide reads bytes 2 and 3.
std::uint16_t SampleOf(const std::vector<std::uint8_t>& frame, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 2;
    return static_cast<std::uint16_t>(frame[i] << 8 | frame[i + 1]); // big-endian
}

// Expected sizes are width * height * 2 + pad. For example, 910 × 1450 gives 2,639,000 + 360 =
// 2,639,360 and 3 × 2 gives 12 + 1 = 13. A zero width leaves only the padding, and a negative
// width gives an empty frame.
TEST(XrayPhantomTest, SizesAndPadding) {
    const struct {
        int width, height;
        std::size_t pad, bytes;
    } cases[] = {{1200, 1600, 0, 3'840'000},
                 {910, 1450, 360, 2'639'360},
                 {600, 800, 0, 960'000},
                 {3, 2, 1, 13},
                 {0, 5, 4, 4},
                 {-1, 5, 0, 0}};
    for (const auto& tc : cases) {
        const auto frame = XrayPhantom::Generate(tc.width, tc.height, tc.pad);
        ASSERT_EQ(frame.size(), tc.bytes) << tc.width << "x" << tc.height;
        // Only the trailing `pad` bytes are checked. With pad 0 the range is empty, so the check
        // passes trivially.
        EXPECT_TRUE(std::all_of(frame.end() - static_cast<std::ptrdiff_t>(tc.pad), frame.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(XrayPhantomTest, SamplesAreBigEndianTwelveBitWithTeethDarkerThanTheOpenField) {
    constexpr int w = 600, h = 800;
    const auto frame = XrayPhantom::Generate(w, h);
    std::uint16_t highest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            highest = std::max(highest, SampleOf(frame, w, x, y));
    EXPECT_LE(highest, XrayPhantom::kMaxSample);
    EXPECT_GT(highest, 2000) << "the open field is well exposed";
    // The middle tooth's crown absorbs; the gap between teeth at the bottom does not.
    const int crown = SampleOf(frame, w, w / 2 + 20, h * 30 / 100);
    // For 600 × 800, the crown is sampled at (320, 240) and the gap at (200, 776). The crown must
    // be more than 1000 below the gap.
    const int gap = SampleOf(frame, w, w / 3, h * 97 / 100);
    EXPECT_LT(crown + 1000, gap);
}

} // namespace
