// The pure parts of the video layer: row layout of the delivered frames, control values, and the
// V4L2 backend's choice of formats and sizes.

#include "platform/video/FrameLayout.h"
#include "platform/video/V4l2Formats.h"
#include "platform/video/VideoTypes.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each row takes three bytes per pixel, rounded up to a multiple of four. Width 4 gives exactly 12
// bytes, width 5 gives 15 rounded up to 16, and width 641 gives 1923 rounded up to 1924. A width
// of zero, a negative width or one above kMaxSide yields 0 instead of a size.
TEST(FrameLayout, DibStrideRoundsRowsUpToFourBytes) {
    const std::vector<std::pair<std::int32_t, std::size_t>> cases{
        {1, 4},
        {2, 8},
        {3, 12},
        {4, 12},
        {5, 16},
        {640, 1920},
        {641, 1924},
        {0, 0},
        {-1, 0},
        {framelayout::kMaxSide, 49152},
        {framelayout::kMaxSide + 1, 0},
    };
    for (const auto& [width, stride] : cases)
        EXPECT_EQ(framelayout::DibStride(width), stride) << "width " << width;
}

TEST(FrameLayout, CopyRowsBottomUpReversesRowsAndZeroesPadding) {
    // Three top-down rows of 2 pixels (6 bytes) with a source stride of 8.
    const Bytes src{1, 1, 1, 1, 1, 1, 9, 9, //
                    2, 2, 2, 2, 2, 2, 9, 9, //
                    3, 3, 3, 3, 3, 3, 9, 9};
    // Filling dst with 0xEE shows that the two padding bytes of each output row are written as
    // zero rather than left as they were, and that none of the source's padding bytes (9) get
    // through.
    Bytes dst(3 * 8, 0xEE);
    ASSERT_TRUE(framelayout::CopyRowsBottomUp(src.data(), 8, 6, 3, dst.data(), 8));
    EXPECT_EQ(dst, (Bytes{3, 3, 3, 3, 3, 3, 0, 0, //
                          2, 2, 2, 2, 2, 2, 0, 0, //
                          1, 1, 1, 1, 1, 1, 0, 0}));
}

TEST(FrameLayout, CopyRowsBottomUpRefusesShortStridesAndEmptySizes) {
    const Bytes src(12, 1);
    Bytes dst(12, 0xEE);
    // Each call breaks one precondition in turn: a source stride of 5 below the 6-byte row, a
    // destination stride of 4, zero rows, zero bytes per row, and a null source.
    EXPECT_FALSE(framelayout::CopyRowsBottomUp(src.data(), 5, 6, 2, dst.data(), 8));
    EXPECT_FALSE(framelayout::CopyRowsBottomUp(src.data(), 6, 6, 2, dst.data(), 4));
    EXPECT_FALSE(framelayout::CopyRowsBottomUp(src.data(), 6, 6, 0, dst.data(), 6));
    EXPECT_FALSE(framelayout::CopyRowsBottomUp(src.data(), 6, 0, 2, dst.data(), 6));
    EXPECT_FALSE(framelayout::CopyRowsBottomUp(nullptr, 6, 6, 2, dst.data(), 6));
    // A refused call must not touch the destination, so dst still holds nothing but 0xEE.
    EXPECT_EQ(dst, Bytes(12, 0xEE));
}

TEST(FrameLayout, CopyRowsDropsPaddingKeepingTheOrder) {
    const Bytes src{1, 2, 9, 3, 4, 9, 5, 6, 9};
    Bytes dst(6, 0);
    // Rows of 2 bytes are read at a source stride of 3 and written packed at a stride of 2, so
    // every third byte (the 9s) is dropped and the row order stays the same.
    ASSERT_TRUE(framelayout::CopyRows(src.data(), 3, 2, 3, dst.data(), 2));
    EXPECT_EQ(dst, (Bytes{1, 2, 3, 4, 5, 6}));
    // A source stride of 1 is shorter than the 2-byte row, so the copy is refused.
    EXPECT_FALSE(framelayout::CopyRows(src.data(), 1, 2, 3, dst.data(), 2));
}

TEST(ClampControlValue, KeepsValuesInRangeOnStepAndOnMenuEntries) {
    // The integer control runs from 10 to 100 in steps of 10, and the menu has entries 0, 1 and 3
    // but none for 2.
    VideoControl integer{1, "Gain", VideoControlType::Integer, 10, 100, 10, 50, 50, {}, false, false};
    VideoControl boolean{2, "Auto", VideoControlType::Boolean, 0, 1, 1, 0, 0, {}, false, false};
    VideoControl menu{
        3,     "Power", VideoControlType::Menu, 0, 3, 1, 1, 1, {{0, "Off"}, {1, "50"}, {3, "Auto"}},
        false, false};
    // Integer values snap to the nearest step counted from the minimum, so 55 goes up to 60 and 54
    // down to 50, and then clamp to the range. Any nonzero boolean becomes 1. A value between menu
    // entries, such as 2, falls to 1, and values past either end go to the first or last entry.
    const std::vector<std::tuple<const VideoControl*, std::int32_t, std::int32_t>> cases{
        {&integer, 55, 60},
        {&integer, 54, 50},
        {&integer, 5, 10},
        {&integer, 1000, 100},
        {&integer, INT32_MIN, 10},
        {&integer, INT32_MAX, 100},
        {&boolean, 7, 1},
        {&boolean, 0, 0},
        {&menu, 2, 1},
        {&menu, 3, 3},
        {&menu, 9, 3},
        {&menu, -4, 0},
    };
    for (const auto& [control, in, out] : cases)
        EXPECT_EQ(ClampControlValue(*control, in), out) << control->name << " " << in;

    // A step that does not divide the range never leaves it.
    VideoControl odd{4, "Odd", VideoControlType::Integer, 0, 25, 10, 0, 0, {}, false, false};
    // Counting steps of 10 from 0, the value 25 would round to 30, which is above the maximum of
    // 25. The result is therefore the last step inside the range, 20.
    EXPECT_EQ(ClampControlValue(odd, 25), 20);
}

TEST(V4l2Formats, ConvertibleFormatsAndTheirRanking) {
    EXPECT_TRUE(v4l2formats::IsConvertible(V4L2_PIX_FMT_YUYV));
    EXPECT_TRUE(v4l2formats::IsConvertible(V4L2_PIX_FMT_MJPEG));
    EXPECT_TRUE(v4l2formats::IsConvertible(V4L2_PIX_FMT_BGR24));
    EXPECT_FALSE(v4l2formats::IsConvertible(V4L2_PIX_FMT_H264));
    EXPECT_FALSE(v4l2formats::IsConvertible(0));
    // A lower Preference ranks a pixel format higher, giving the order BGR24, YUYV, MJPEG, then
    // H264.
    EXPECT_LT(v4l2formats::Preference(V4L2_PIX_FMT_BGR24), v4l2formats::Preference(V4L2_PIX_FMT_YUYV));
    EXPECT_LT(v4l2formats::Preference(V4L2_PIX_FMT_YUYV), v4l2formats::Preference(V4L2_PIX_FMT_MJPEG));
    EXPECT_LT(v4l2formats::Preference(V4L2_PIX_FMT_MJPEG), v4l2formats::Preference(V4L2_PIX_FMT_H264));
}

TEST(V4l2Formats, ChooseFormatPrefersCurrentThenSameSizeThenNearVga) {
    const VideoFormat yuyv640{V4L2_PIX_FMT_YUYV, "YUYV", 640, 480};
    const VideoFormat yuyv320{V4L2_PIX_FMT_YUYV, "YUYV", 320, 240};
    const VideoFormat mjpg1280{V4L2_PIX_FMT_MJPEG, "MJPG", 1280, 720};
    const VideoFormat mjpg640{V4L2_PIX_FMT_MJPEG, "MJPG", 640, 480};
    const VideoFormat h264{V4L2_PIX_FMT_H264, "H264", 1920, 1080};
    using Opt = std::optional<VideoFormat>;
    struct Case {
        std::vector<VideoFormat> offered;
        Opt current;
        Opt expected;
    };
    // In the fifth case the current H264 format cannot be converted, but its 1280x720 size still
    // picks the MJPEG 1280x720 entry. In the sixth case there is no current format: 320x240
    // differs from VGA's 307200 pixels by 230400, while 1280x720 differs by 614400, so the smaller
    // size wins.
    const std::vector<Case> cases{
        {{yuyv640, yuyv320, mjpg1280}, yuyv320, yuyv320}, // the current format stays
        {{yuyv640, mjpg1280}, mjpg1280, mjpg1280},
        {{yuyv640, mjpg1280, mjpg640},
         h264,
         yuyv640},                                   // unconvertible current: nearest VGA, best pixel format
        {{mjpg640, yuyv640}, std::nullopt, yuyv640}, // same size: YUYV ranks above MJPEG
        {{yuyv320, mjpg1280}, VideoFormat{V4L2_PIX_FMT_H264, "", 1280, 720}, mjpg1280}, // current size kept
        {{yuyv320, mjpg1280}, std::nullopt, yuyv320}, // 320x240 is nearer to VGA in area
        {{h264}, h264, std::nullopt},                 // nothing converts
        {{}, std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(v4l2formats::ChooseFormat(cases[i].offered, cases[i].current), cases[i].expected)
            << "case " << i;
}

TEST(V4l2Formats, ExpandStepwiseOffersCommonSizesOnTheGridAndTheLargest) {
    using Sizes = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // Widths start at 160 in steps of 16 and heights at 120 in steps of 8. Each listed common size
    // lies on both grids (352 is 160 plus 12 steps, 288 is 120 plus 21), and the maximum,
    // 1280x720, ends the list.
    EXPECT_EQ(v4l2formats::ExpandStepwise(160, 1280, 16, 120, 720, 8),
              (Sizes{{160, 120}, {320, 240}, {352, 288}, {640, 480}, {800, 600}, {1280, 720}}));
    // 800 is not on a grid of 100 from 150; the largest on the grid is 1150 x 950.
    EXPECT_EQ(v4l2formats::ExpandStepwise(150, 1200, 100, 150, 1000, 100), (Sizes{{1150, 950}}));
    // A continuous range (step 1) up to a huge size is capped at the largest side accepted.
    const Sizes huge = v4l2formats::ExpandStepwise(1, 1 << 30, 1, 1, 1 << 30, 1);
    ASSERT_FALSE(huge.empty());
    EXPECT_EQ(huge.back(), (std::pair{framelayout::kMaxSide, framelayout::kMaxSide}));
    // A minimum larger than the maximum yields no sizes at all.
    EXPECT_TRUE(v4l2formats::ExpandStepwise(640, 320, 1, 480, 240, 1).empty());
}

TEST(FourccToString, PrintsCodesAndMasksUnprintableBytes) {
    EXPECT_EQ(FourccToString(V4L2_PIX_FMT_YUYV), "YUYV");
    EXPECT_EQ(FourccToString(V4L2_PIX_FMT_MJPEG), "MJPG");
    // The lowest byte prints first, and the zero top byte is masked as a dot.
    EXPECT_EQ(FourccToString(0x00414243), "CBA.");
}

} // namespace
