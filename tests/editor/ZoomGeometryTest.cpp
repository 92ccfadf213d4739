// The zoom view's geometry and its kept copy of the picture, without a display.
#include "editor/ZoomGeometry.h"
#include "editor/ZoomedPicture.h"

#include "tests/imagestore/StoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ZoomGeometry, ThreeStepsOnA400By300ViewOfASquarePicture) {
    const ZoomSize view{400, 300};
    const ZoomSize square{50, 50};
    EXPECT_DOUBLE_EQ(ZoomScale(0), 1.0);
    EXPECT_NEAR(ZoomScale(3), 1.331, 1e-12);
    EXPECT_NEAR(ZoomScale(-2), 0.81, 1e-12);
    // 532 x 399 trimmed at its right to the picture's ratio.
    EXPECT_EQ(ZoomRect(3, view, square), (Rect{0, 0, 399, 399}));
    EXPECT_EQ(ZoomScrollSize(3, view, ZoomRect(3, view, square)), (ZoomSize{399, 399}));
    // At step 0 the rectangle fits the view and the scroll size is 95 % of it: no scroll bar.
    EXPECT_EQ(ZoomRect(0, view, square), (Rect{0, 0, 300, 300}));
    EXPECT_EQ(ZoomScrollSize(0, view, ZoomRect(0, view, square)), (ZoomSize{380, 285}));
    // A picture wider than the view is trimmed at the bottom, a narrower one at the right
    // (360 - 270 * 0.75 = 157.5, truncated to 157).
    EXPECT_EQ(ZoomRect(1, view, ZoomSize{80, 20}), (Rect{0, 0, 440, 110}));
    EXPECT_EQ(ZoomRect(-1, view, ZoomSize{30, 40}), (Rect{0, 0, 203, 270}));
}

TEST(ZoomGeometry, AnEmptyPictureOrViewGivesAnEmptyRectangle) {
    EXPECT_TRUE(ZoomRect(0, {400, 300}, {0, 0}).IsEmpty());
    EXPECT_TRUE(ZoomRect(2, {400, 300}, {10, 0}).IsEmpty());
    EXPECT_TRUE(ZoomRect(0, {0, 300}, {10, 10}).IsEmpty());
    EXPECT_TRUE(ZoomRect(0, {400, 0}, {10, 10}).IsEmpty());
    // A scale that truncates the view to nothing; trimming to a thin picture keeps a pixel.
    EXPECT_TRUE(ZoomRect(-60, {400, 300}, {10, 10}).IsEmpty());
    EXPECT_EQ(ZoomRect(0, {400, 300}, {1, 30000}), (Rect{0, 0, 1, 300}));
    EXPECT_EQ(ZoomStepRange({400, 300}, {0, 0}), (ZoomSteps{0, 0}));
    EXPECT_EQ(ZoomStepRange({0, 0}, {10, 10}), (ZoomSteps{0, 0}));
}

TEST(ZoomGeometry, TheStepsKeepTheScaledPictureWithinItsBoundsAndNeverEmpty) {
    struct Case {
        ZoomSize view;
        ZoomSize picture;
    };
    const Case cases[] = {
        {{1500, 950}, {1200, 1600}}, // portrait in a landscape area: the pixel count binds
        {{1500, 950}, {1920, 1080}}, {{1500, 950}, {30000, 10}}, // a strip: the side binds
        {{400, 300}, {50, 50}},      {{3, 2}, {10, 10}},
    };
    for (const Case& c : cases) {
        const ZoomSteps steps = ZoomStepRange(c.view, c.picture);
        const Rect top = ZoomRect(steps.highest, c.view, c.picture);
        EXPECT_LE(top.Width(), kMaxZoomSide);
        EXPECT_LE(top.Height(), kMaxZoomSide);
        EXPECT_LE(std::int64_t{top.Width()} * top.Height(), kMaxZoomPixels);
        const Rect beyond = ZoomRect(steps.highest + 1, c.view, c.picture);
        EXPECT_TRUE(beyond.Width() > kMaxZoomSide || beyond.Height() > kMaxZoomSide ||
                    std::int64_t{beyond.Width()} * beyond.Height() > kMaxZoomPixels)
            << c.picture.width;
        EXPECT_FALSE(ZoomRect(steps.lowest, c.view, c.picture).IsEmpty());
        EXPECT_TRUE(ZoomRect(steps.lowest - 1, c.view, c.picture).IsEmpty());
        EXPECT_LE(steps.lowest, 0);
        EXPECT_GE(steps.highest, 0);
    }
    EXPECT_GT(ZoomStepRange({1500, 950}, {1200, 1600}).highest, 15);
}

TEST(ZoomedPicture, TheCopyIsMadeOncePerPictureVersionAndSize) {
    const CDib picture = MakePicture(30, 20, 24);
    ZoomedPicture zoomed;
    const CDib& copy = zoomed.Get(picture, 1, 60, 40);
    EXPECT_EQ(copy.GetWidth(), 60);
    EXPECT_EQ(copy.GetHeight(), 40);
    zoomed.Get(picture, 1, 60, 40);
    EXPECT_EQ(zoomed.Builds(), 1u);
    zoomed.Get(picture, 2, 60, 40); // the picture changed in place
    EXPECT_EQ(zoomed.Builds(), 2u);
    EXPECT_EQ(zoomed.Get(picture, 2, 45, 30).GetWidth(), 45);
    EXPECT_EQ(zoomed.Builds(), 3u);
    EXPECT_TRUE(zoomed.Get(picture, 2, 0, 30).IsEmpty());
    EXPECT_TRUE(zoomed.Get(CDib(), 2, 45, 30).IsEmpty());
}

} // namespace
