#pragma once
// Geometry of the Play and Tile dialogs: the tile cells for one to six pictures and the band of the
// Play dialog's control bar.

#include "platform/geometry/Rect.h"

#include <cstdint>
#include <vector>

// Cells of the Tile arrangement for `count` pictures (1 to 6; more count as 6) in a client area of
// width x height whose left-top is (0, 0), filled row by row: 1, 2, 4, 4, 6 or 6 cells, 4 pixels
// apart. None for a count below 1.
std::vector<Rect> TileCells(int count, std::int32_t width, std::int32_t height);

// Left edge of the interval controls and of the Stop button on the Play dialog's control bar for a
// client rectangle: 30 pixels inside and 120 pixels before the right edge of the widest centred
// band of ratio 1.3; the client's own edges when it is smaller than 400 x 300.
struct PlayBarEdges {
    std::int32_t barLeft = 0;
    std::int32_t barRight = 0;
};
PlayBarEdges ComputePlayBarEdges(Rect client);

// Where the Play dialog draws, for a client rectangle and the bar edges of ComputePlayBarEdges: the
// picture area above a 32-pixel control bar, and the four controls on the bar (the interval field,
// the "Seconds" text, Change Interval and Stop). Nothing is drawn or moved (`drawable` false) in a
// client area smaller than 400 x 300.
struct SlideLayout {
    bool drawable = false;
    Rect pictureArea;
    Rect bar;
    Rect intervalEdit;
    Rect secondsText;
    Rect changeButton;
    Rect stopButton;
};
inline constexpr std::int32_t kPlayBarHeight = 32;
SlideLayout ComputeSlideLayout(Rect client, PlayBarEdges edges);
