// Drawing and measuring over the editor's picture without a display: the point list, the mode
// commands, the mouse rules and the measurement.
#include "editor/PictureOverlay.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const Rect kArea{100, 60, 500, 360};

std::vector<DrawPoint> Points(const CDrawPointList& list) {
    return std::vector<DrawPoint>(list.GetPoints(), list.GetPoints() + list.GetCount());
}

TEST(DrawPointList, GrowsByTenKeepingItsPointsAndClearKeepsTheMode) {
    CDrawPointList list;
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetCapacity(), 0u);
    EXPECT_EQ(list.GetPoints(), nullptr);
    for (int i = 1; i <= 21; ++i) {
        list.Add(i, 2 * i);
        EXPECT_EQ(list.GetCapacity(), static_cast<std::uint32_t>((i + 9) / 10 * 10)) << i;
    }
    ASSERT_EQ(list.GetCount(), 21u);
    for (std::uint32_t i = 0; i < 21; ++i)
        EXPECT_EQ(list.GetPoints()[i], (DrawPoint{static_cast<int>(i + 1), static_cast<int>(2 * i + 2)}));
    list.m_mode = kModeMeasuring;
    list.SetLastPoint(7, 8);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetCapacity(), 0u);
    EXPECT_EQ(list.GetPoints(), nullptr);
    EXPECT_FALSE(list.HasLastPoint());
    EXPECT_EQ(list.m_mode, kModeMeasuring);
}

TEST(PictureOverlay, ModeCommandsToggleAndAlwaysClearThePoints) {
    CDrawPointList list;
    EXPECT_EQ(ToggleMode(list, kModeDrawing), kModeDrawing);
    list.Add(0, 0);
    list.Add(150, 100);
    EXPECT_EQ(ToggleMode(list, kModeDrawing), kModeNone); // Drawing twice: no mode, no strokes
    EXPECT_EQ(list.GetCount(), 0u);

    ToggleMode(list, kModeDrawing);
    list.Add(0, 0);
    list.Add(150, 100);
    EXPECT_EQ(ToggleMode(list, kModeMeasuring), kModeMeasuring); // Measure while drawing switches
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(ToggleMode(list, kModeZoom), kModeZoom);
    list.Add(0, 0);
    ResetOverlay(list);
    EXPECT_EQ(list.m_mode, kModeNone);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(PictureOverlay, AStrokeThatLeavesTheAreaAndComesBackIsTwoStrokes) {
    CDrawPointList list;
    ToggleMode(list, kModeDrawing);
    EXPECT_FALSE(OverlayMouseMove(list, kArea, 110, 70, true)); // opens a stroke
    EXPECT_EQ(OverlayMouseMove(list, kArea, 120, 75, true), (OverlaySegment{{110, 70}, {120, 75}}));
    // The right and bottom edges are outside: the stroke ends there.
    EXPECT_FALSE(OverlayMouseMove(list, kArea, kArea.right, 75, true));
    EXPECT_FALSE(OverlayMouseMove(list, kArea, 130, 80, true)); // a new stroke
    EXPECT_EQ(OverlayMouseMove(list, kArea, 140, 90, true), (OverlaySegment{{130, 80}, {140, 90}}));
    // With Shift, Control or another button held nothing is drawn and the stroke goes on afterwards.
    EXPECT_FALSE(OverlayMouseMove(list, kArea, 145, 95, false));
    OverlayLButtonUp(list, kArea, 140, 90);                                   // the release ends the stroke
    EXPECT_FALSE(OverlayMouseMove(list, kArea, kArea.left, kArea.top, true)); // left and top edges inside

    const std::vector<DrawPoint> expected = {{0, 0},    {110, 70}, {120, 75}, {0, 0},
                                             {130, 80}, {140, 90}, {0, 0},    {kArea.left, kArea.top}};
    EXPECT_EQ(Points(list), expected);
    const std::vector<OverlaySegment> segments = {{{110, 70}, {120, 75}}, {{130, 80}, {140, 90}}};
    EXPECT_EQ(OverlaySegments(list), segments);
}

TEST(PictureOverlay, AMeasurementRunsFromTheFirstMovementToAReleaseInsideTheArea) {
    CDrawPointList list;
    ToggleMode(list, kModeMeasuring);
    // A press and a release without a movement: no start, nothing recorded.
    EXPECT_FALSE(OverlayLButtonUp(list, kArea, 200, 200));
    // Movements outside the area or with a key held give no start.
    OverlayMouseMove(list, kArea, 50, 50, true);
    OverlayMouseMove(list, kArea, 200, 200, false);
    EXPECT_FALSE(list.HasLastPoint());
    OverlayMouseMove(list, kArea, 200, 200, true); // the start
    OverlayMouseMove(list, kArea, 250, 250, true); // later movements keep it
    EXPECT_EQ(OverlayLButtonUp(list, kArea, 296, 328), (OverlaySegment{{200, 200}, {296, 328}}));
    EXPECT_FALSE(list.HasLastPoint());

    // A release outside the area records nothing and clears the start.
    OverlayMouseMove(list, kArea, 210, 210, true);
    EXPECT_FALSE(OverlayLButtonUp(list, kArea, 600, 210));
    EXPECT_FALSE(list.HasLastPoint());
    EXPECT_FALSE(OverlayLButtonUp(list, kArea, 232, 200));

    const std::vector<DrawPoint> expected = {{0, 0}, {200, 200}, {296, 328}};
    EXPECT_EQ(Points(list), expected);
    ASSERT_EQ(OverlaySegments(list).size(), 1u);
}

TEST(PictureOverlay, TheMeasurementCountsThirtyTwoPixelsAMillimetreWithItsTextAtTheMidpoint) {
    struct Case {
        OverlaySegment segment;
        const char* text;
        DrawPoint origin;
    };
    const Case cases[] = {
        {{{200, 200}, {296, 328}}, "5.00 mm", {248, 264}},
        {{{200, 200}, {232, 200}}, "1.00 mm", {216, 200}},
        {{{296, 328}, {200, 200}}, "5.00 mm", {248, 264}},
        {{{201, 200}, {202, 203}}, "0.10 mm", {201, 201}}, // halved sums rounded toward zero
        {{{-3, 5}, {0, 0}}, "0.18 mm", {-1, 2}},
        {{{150, 150}, {150, 150}}, "0.00 mm", {150, 150}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeasurementText(c.segment), c.text);
        EXPECT_EQ(MeasurementTextOrigin(c.segment), c.origin);
    }
    EXPECT_DOUBLE_EQ(MeasuredMillimetres({{0, 0}, {30000, 40000}}), 1562.5);
}

} // namespace
