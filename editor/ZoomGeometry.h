#pragma once
// The zoom view's geometry: the scale of a zoom step, where the scaled picture lies in the view's
// scrolled space, the scroll size, and the steps a picture may take. Plain C++.
//
// Each step scales by a further 1.1 (zooming in) or 0.9 (zooming out). The steps are bounded so
// that the scaled copy of the picture, which the view keeps, stays within kMaxZoomSide pixels a
// side and kMaxZoomPixels pixels, and never shrinks to nothing.

#include "platform/geometry/Rect.h"

#include <cstdint>

inline constexpr std::int32_t kMaxZoomSide = 16384;
inline constexpr std::int64_t kMaxZoomPixels = 64'000'000;

struct ZoomSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const ZoomSize&) const = default;
};

// 1 at step 0; 1.1 multiplied by itself n times at step n > 0; 0.9 multiplied by itself -n times at
// step n < 0.
double ZoomScale(int step);

// The rectangle the scaled picture takes at `step` in a view of `view` size: the view scaled and
// trimmed at its right or bottom to the picture's width-to-height ratio, at the top-left corner.
// Empty for an empty picture or an empty view.
Rect ZoomRect(int step, ZoomSize view, ZoomSize picture);

// The scroll size: 95 % of the view at step 0, so that no scroll bar shows; else the rectangle's size.
ZoomSize ZoomScrollSize(int step, ZoomSize view, const Rect& zoomRect);

struct ZoomSteps {
    int lowest = 0;
    int highest = 0;
    bool operator==(const ZoomSteps&) const = default;
};
// The steps the picture may take in the view: up to the last whose rectangle stays within the
// bounds, down to the last whose rectangle is not empty. Step 0 is always allowed.
ZoomSteps ZoomStepRange(ZoomSize view, ZoomSize picture);
