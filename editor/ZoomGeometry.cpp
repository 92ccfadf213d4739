/*
 * Computes the scale of a zoom step, the rectangle the scaled picture fills, the scroll size, and
 * the range of steps allowed. ZoomStepRange calls ZoomRect step by step outward from 0. The bounds
 * check sets how far zooming in may go, and the emptiness check sets how far zooming out may go.
 */
#include "editor/ZoomGeometry.h"

namespace {

// Far beyond any bound: 1.1^200 is 1.9e8 and 0.9^400 is 5e-19.
constexpr int kStepSearchLimit = 400;

// Each side must be at most kMaxZoomSide, and the area at most kMaxZoomPixels. The area is
// multiplied in 64 bits.
bool WithinBounds(const Rect& rect) {
    return rect.Width() <= kMaxZoomSide && rect.Height() <= kMaxZoomSide &&
           std::int64_t{rect.Width()} * rect.Height() <= kMaxZoomPixels;
}

std::int32_t Truncated(double value) {
    // Beyond the bounds the value only has to stay large; it must not overflow.
    if (value >= 2147483647.0)
        return 2147483647;
    return static_cast<std::int32_t>(value);
}

} // namespace

double ZoomScale(int step) {
    double scale = 1.0;
    // Only one of the two loops runs, depending on the sign of step.
    for (int i = 0; i < step; ++i)
        scale *= 1.1;
    for (int i = 0; i < -step; ++i)
        scale *= 0.9;
    return scale;
}

Rect ZoomRect(int step, ZoomSize view, ZoomSize picture) {
    if (picture.width <= 0 || picture.height <= 0 || view.width <= 0 || view.height <= 0)
        return Rect{};
    const double scale = ZoomScale(step);
    Rect rect{0, 0, Truncated(scale * view.width), Truncated(scale * view.height)};
    if (rect.IsEmpty())
        return Rect{};
    const double ratio = static_cast<double>(picture.width) / static_cast<double>(picture.height);
    const double width = rect.Width();
    const double height = rect.Height();
    // For example, a 200×100 view and a 400×400 picture (ratio 1) at step 0: 200 / 100 = 2 > 1, so
    // right is reduced by 200 - 100 = 100, leaving 100×100.
    if (width / height > ratio)
        rect.right -= Truncated(width - height * ratio);
    else
        rect.bottom -= Truncated(height - width / ratio);
    return rect.IsEmpty() ? Rect{} : rect;
}

ZoomSize ZoomScrollSize(int step, ZoomSize view, const Rect& zoomRect) {
    if (step == 0)
        return ZoomSize{static_cast<std::int32_t>(0.95 * view.width),
                        static_cast<std::int32_t>(0.95 * view.height)};
    return ZoomSize{zoomRect.Width(), zoomRect.Height()};
}

ZoomSteps ZoomStepRange(ZoomSize view, ZoomSize picture) {
    ZoomSteps steps;
    // When even step 0 gives an empty rectangle, the range is {0, 0}.
    if (ZoomRect(0, view, picture).IsEmpty())
        return steps;
    // Both searches stop at ±kStepSearchLimit, so they always end.
    while (steps.highest < kStepSearchLimit && WithinBounds(ZoomRect(steps.highest + 1, view, picture)))
        ++steps.highest;
    while (steps.lowest > -kStepSearchLimit && !ZoomRect(steps.lowest - 1, view, picture).IsEmpty())
        --steps.lowest;
    return steps;
}
