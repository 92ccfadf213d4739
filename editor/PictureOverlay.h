#pragma once
// Drawing and measuring over the Edit Pictures dialog's picture: the mode commands, the mouse
// rules that record strokes and measurements in a CDrawPointList, the length of a measurement and
// its text, and the segments a repaint draws. Plain C++; the dialog draws what these return.
//
// Strokes and measurements are a screen overlay only: they are never recorded in the picture's
// history nor written into a file.

#include "editor/DrawPointList.h"
#include "platform/geometry/Rect.h"

#include <optional>
#include <string>
#include <vector>

// The overlay's pen: solid red, 3 pixels wide.
inline constexpr int kOverlayPenWidth = 3;
inline constexpr int kOverlayRed = 255;
// A measurement counts 32 screen pixels as one millimetre, whatever the picture's size, the
// display scale or the zoom.
inline constexpr double kMillimetresPerPixel = 0.03125;

struct OverlaySegment {
    DrawPoint from;
    DrawPoint to;
    bool operator==(const OverlaySegment&) const = default;
};

// A mode command (kModeDrawing, kModeMeasuring or kModeZoom): a second choice of the same mode
// returns to no mode; the points are cleared in every case. Returns the new mode.
std::int32_t ToggleMode(CDrawPointList& points, std::int32_t mode);
// A newly loaded picture: no mode and no points.
void ResetOverlay(CDrawPointList& points);

// A mouse movement at (x, y); `onlyLeftButton` when exactly the left button is held, with no other
// button and neither Shift nor Control. Returns the segment to draw at once (a stroke's new piece).
std::optional<OverlaySegment> OverlayMouseMove(CDrawPointList& points, const Rect& picRect, std::int32_t x,
                                               std::int32_t y, bool onlyLeftButton);
// The left button released at (x, y). Returns the measurement that was recorded, to draw at once
// with its length.
std::optional<OverlaySegment> OverlayLButtonUp(CDrawPointList& points, const Rect& picRect, std::int32_t x,
                                               std::int32_t y);

// The segments the stored points make: consecutive points that are both not (0, 0).
std::vector<OverlaySegment> OverlaySegments(const CDrawPointList& points);

// The length of a measurement in millimetres.
double MeasuredMillimetres(const OverlaySegment& segment);
// "%.2f mm".
std::string MeasurementText(const OverlaySegment& segment);
// The top-left corner of the text: the segment's midpoint, each halved sum rounded toward zero.
DrawPoint MeasurementTextOrigin(const OverlaySegment& segment);
