#pragma once
// Slot rectangles of a study's series layout (the study's SAlignment code). Integer arithmetic is
// fixed to the pixel: slot positions are what the user sees and what hit-testing uses. A target
// too small for a layout gives empty slots (right = left or bottom = top), never negative sizes.

#include "platform/geometry/Rect.h"

#include <cstdint>
#include <vector>

enum SeriesLayout : std::int32_t {
    LAYOUT_4X5 = 1,
    LAYOUT_2X2 = 2,
    LAYOUT_1X2 = 3,
    LAYOUT_18 = 4,
    LAYOUT_4PLUS1 = 5,
};

// Each writes every element of `out`, which holds at least 20, 4, 2, 18 or 5 rectangles. Slot i
// shows picture i of the study.
void LayoutSlots4x5(Rect target, Rect* out);
void LayoutSlots2x2(Rect target, Rect* out);
void LayoutSlots1x2(Rect target, Rect* out);
void LayoutSlots18(Rect target, Rect* out);
void LayoutSlots1Plus4(Rect target, Rect* out);

// Slots of a layout code: 20, 4, 2, 18, 5 for codes 1 to 5; 0 for any other code.
int LayoutSlotCount(std::int32_t layout);
// The slot rectangles of a layout code (LayoutSlotCount of them; none for an unknown code).
std::vector<Rect> LayoutSlots(std::int32_t layout, Rect target);
// Pictures a study of this layout may hold: 4, 2, 18, 5 for codes 2 to 5; 20 for any other code.
int LayoutPictureLimit(std::int32_t layout);
