#include "acquire/VideoAreaLayout.h"

std::optional<VideoAreaRect> VideoAreaForSize(const VideoAreaRect& templateArea, int clientRight,
                                              int clientBottom, bool maximised) {
    if (templateArea.IsNull())
        return std::nullopt;
    VideoAreaRect area = templateArea;
    if (!maximised)
        return area;
    area.right = clientRight;
    area.bottom = clientBottom;
    const double w = area.right - area.left;
    const double h = area.bottom - area.top;
    constexpr double kFourThirds = 4.0 / 3.0;
    // W / H in floating point; a height of 0 gives what that division would (infinite for W > 0)
    // without dividing by zero.
    const bool wide = h != 0 ? w / h > kFourThirds : w > 0;
    if (wide) {
        const int e = static_cast<int>((w - h * kFourThirds) * 0.5);
        area.right = area.right - e - 8;
        area.left = area.left + e - 8;
    } else {
        area.bottom = area.bottom - static_cast<int>(h - (w - 16) * 0.75);
        area.right = area.right - 16;
    }
    return area;
}
