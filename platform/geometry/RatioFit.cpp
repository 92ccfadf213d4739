#include "platform/geometry/RatioFit.h"

#include <cmath>
#include <limits>

namespace {

bool UsableRatio(double ratio) {
    return std::isfinite(ratio) && ratio > 0.0;
}

// An inverted rectangle is taken as empty, so the trims below stay within its size.
Rect Normalised(Rect r) {
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// Truncation toward zero of a value known to lie between two 32-bit coordinates.
std::int32_t Trunc32(double v) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(v < lo ? lo : (v > hi ? hi : v)));
}

} // namespace

void FitRectToAspect(Rect& rect, double ratio) {
    rect = Normalised(rect);
    if (!UsableRatio(ratio))
        return;
    const double w = static_cast<double>(rect.right) - rect.left;
    const double h = static_cast<double>(rect.bottom) - rect.top;
    if (w / h > ratio) { // too wide; a height of 0 lands here and loses half the width at each side
        const std::int32_t d = Trunc32((w - h * ratio) * 0.5);
        rect.left += d;
        rect.right -= d;
    } else { // also when w / h equals the ratio, and 0 / 0
        const std::int32_t d = Trunc32((h - w / ratio) * 0.5);
        rect.top += d;
        rect.bottom -= d;
    }
}

Rect FitRectToAspectEdges(Rect area, double ratio) {
    area = Normalised(area);
    if (!UsableRatio(ratio))
        return area;
    const double w = static_cast<double>(area.right) - area.left;
    const double h = static_cast<double>(area.bottom) - area.top;
    Rect r = area;
    if (w / h > ratio) {
        const double d = (w - ratio * h) * 0.5;
        r.left = Trunc32(area.left + d);
        r.right = Trunc32(area.right - d);
    } else {
        const double d = (h - w / ratio) * 0.5;
        r.top = Trunc32(area.top + d);
        r.bottom = Trunc32(area.bottom - d);
    }
    return Normalised(r);
}
