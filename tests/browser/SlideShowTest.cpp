/*
 * Tests SlideShow's picture cycle and the slide controls. A paint shows the current picture
 * without moving on, and each timer tick moves to the next picture, wrapping round. Counts outside
 * 1 to 20 play nothing. The typed interval is parsed and turned into a timer period, and the bar
 * controls are placed from the play bar edges.
 */
#include "browser/SlideShow.h"
#include "browser/SlideGeometry.h"

#include "tests/support/RectPrinter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Before the first paint nothing is shown. The first SlideToPaint picks picture 0, and NextIndex
// already points to 1.
TEST(SlideShow, FirstPaintShowsPictureZeroAndLaterPaintsKeepIt) {
    SlideShow show(3);
    EXPECT_EQ(show.Shown(), std::nullopt);
    EXPECT_EQ(show.SlideToPaint(), 0);
    EXPECT_EQ(show.NextIndex(), 1);
    // Qt repaints at any time (an expose, a covering window): the picture stays, the circle does not move.
    EXPECT_EQ(show.SlideToPaint(), 0);
    EXPECT_EQ(show.SlideToPaint(), 0);
    EXPECT_EQ(show.NextIndex(), 1);
}

TEST(SlideShow, TimerRunsTheCircle) {
    SlideShow show(3);
    ASSERT_EQ(show.SlideToPaint(), 0);
    std::vector<int> seen;
    // With three pictures, seven ticks wrap as 1, 2, 0 and round again.
    for (int tick = 0; tick < 7; ++tick) {
        ASSERT_TRUE(show.OnTimer());
        seen.push_back(*show.SlideToPaint());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));
}

TEST(SlideShow, OnePictureIsShownAgainOnEveryTick) {
    SlideShow show(1);
    EXPECT_EQ(show.SlideToPaint(), 0);
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_TRUE(show.OnTimer());
        EXPECT_EQ(show.SlideToPaint(), 0);
    }
}

// Each invalid count is refused at every step, both before and after a tick.
TEST(SlideShow, CountOutsideOneToTwentyShowsNothing) {
    for (int count : {0, -1, 21, 1000}) {
        SlideShow show(count);
        EXPECT_FALSE(show.Plays()) << count;
        EXPECT_EQ(show.SlideToPaint(), std::nullopt) << count;
        EXPECT_FALSE(show.OnTimer()) << count;
        EXPECT_EQ(show.SlideToPaint(), std::nullopt) << count;
    }
    SlideShow twenty(20);
    EXPECT_EQ(twenty.SlideToPaint(), 0);
}

TEST(SlideInterval, EntriesAndTheirTimerPeriods) {
    using S = IntervalEntry::Status;
    // periodMs is only compared when the entry parsed as Ok.
    struct Row {
        const char* text;
        S status;
        std::uint32_t seconds;
        std::optional<int> periodMs;
    };
    const Row rows[] = {
        {"5", S::Ok, 5, 5000},
        {" 7 ", S::Ok, 7, 7000},
        {"", S::NotANumber, 0, {}},
        {"   ", S::NotANumber, 0, {}},
        {"abc", S::NotANumber, 0, {}},
        {"5s", S::NotANumber, 0, {}},
        {"-1", S::NotANumber, 0, {}},
        {"+3", S::NotANumber, 0, {}},
        {"0", S::Ok, 0, kMinSlidePeriodMs}, // 0 would be a busy loop
        {"2147483", S::Ok, 2147483, 2147483000},
        {"2147484", S::OutOfRange, 0, {}},    // beyond the timer's 32-bit milliseconds
        {"4294967296", S::OutOfRange, 0, {}}, // beyond 32 bits
        {"99999999999999999999999", S::OutOfRange, 0, {}},
    };
    for (const Row& r : rows) {
        const IntervalEntry e = ParseIntervalEntry(r.text);
        EXPECT_EQ(e.status, r.status) << '"' << r.text << '"';
        if (e.status != S::Ok)
            continue;
        EXPECT_EQ(e.seconds, r.seconds) << r.text;
        EXPECT_EQ(SlideTimerPeriodMs(e.seconds), r.periodMs) << r.text;
    }
    // Computed in 64 bits: 4294968 s would wrap to 32 ms in 32 bits.
    EXPECT_EQ(SlideTimerPeriodMs(4294968), std::nullopt);
    // The largest uint32 is refused as well.
    EXPECT_EQ(SlideTimerPeriodMs(4294967295u), std::nullopt);
}

TEST(SlideLayout, BarControlsFollowTheBandEdges) {
    struct Row {
        Rect client;
        std::int32_t editLeft, stopLeft;
    };
    // editLeft and stopLeft equal the band's barLeft and barRight for the same clients in
    // PlayBarTest.
    for (const Row r : {Row{{0, 0, 1920, 1000}, 340, 1490}, Row{{0, 0, 1280, 1000}, 30, 1160}}) {
        const SlideLayout layout = ComputeSlideLayout(r.client, ComputePlayBarEdges(r.client));
        ASSERT_TRUE(layout.drawable);
        // The bar is 32 pixels high along the bottom, 968 to 1000, and the picture area fills the
        // rest.
        EXPECT_EQ(layout.pictureArea, (Rect{0, 0, r.client.right, 968})) << r.client;
        EXPECT_EQ(layout.bar, (Rect{0, 968, r.client.right, 1000})) << r.client;
        // From barLeft come the 60-pixel edit, a 5-pixel gap, the 60-pixel seconds text, and the
        // 115-pixel change button at +165. The 90-pixel stop button starts at barRight.
        EXPECT_EQ(layout.intervalEdit, (Rect{r.editLeft, 973, r.editLeft + 60, 997})) << r.client;
        EXPECT_EQ(layout.secondsText, (Rect{r.editLeft + 65, 975, r.editLeft + 125, 995})) << r.client;
        EXPECT_EQ(layout.changeButton, (Rect{r.editLeft + 165, 973, r.editLeft + 280, 996})) << r.client;
        EXPECT_EQ(layout.stopButton, (Rect{r.stopLeft, 973, r.stopLeft + 90, 996})) << r.client;
    }
    // The two clients for which the band falls back to the full width give no drawable layout.
    for (const Rect small : {Rect{0, 0, 399, 1000}, Rect{0, 0, 1920, 299}})
        EXPECT_FALSE(ComputeSlideLayout(small, ComputePlayBarEdges(small)).drawable) << small;
}

} // namespace
