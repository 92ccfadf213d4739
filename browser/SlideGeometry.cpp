/*
 * Computes the pixel rectangles of a slide show: tiles for up to six pictures, and the play bar
 * along the bottom with its interval edit, seconds text, change button and stop button.
 * ComputePlayBarEdges gives the horizontal range that ComputeSlideLayout places the bar's controls
 * in; both leave a client below 400 by 300 without offsets or layout.
 */
#include "browser/SlideGeometry.h"

#include <cmath>

namespace {

Rect Cell(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    Rect r{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
           static_cast<std::int32_t>(bottom)};
    if (r.right < r.left)
        r.right = r.left; // a window too small for the gaps gives empty cells
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

} // namespace

std::vector<Rect> TileCells(int count, std::int32_t width, std::int32_t height) {
    if (count < 1)
        return {};
    // Three pictures get the same four cells as four; more than six share the six cells.
    if (count > 6)
        count = 6;
    const std::int64_t w = width < 0 ? 0 : width;
    const std::int64_t h = height < 0 ? 0 : height;
    switch (count) {
    case 1:
        return {Cell(0, 0, w, h)};
    case 2:
        // A 4-pixel gap around the middle: w = 800 gives cells 0 to 398 and 402 to 800.
        return {Cell(0, 0, w / 2 - 2, h), Cell(w / 2 + 2, 0, w, h)};
    case 3:
    case 4:
        return {Cell(0, 0, w / 2 - 2, h / 2 - 2), Cell(w / 2 + 2, 0, w, h / 2 - 2),
                Cell(0, h / 2 + 2, w / 2 - 2, h), Cell(w / 2 + 2, h / 2 + 2, w, h)};
    default:
        // Thirds with 4-pixel gaps: w = 900 gives 0 to 297, 301 to 598 and 602 to 900.
        return {Cell(0, 0, (w - 8) / 3, h / 2 - 2),
                Cell((w + 4) / 3, 0, (2 * w - 4) / 3, h / 2 - 2),
                Cell((2 * w + 8) / 3, 0, w, h / 2 - 2),
                Cell(0, h / 2 + 2, (w - 8) / 3, h),
                Cell((w + 4) / 3, h / 2 + 2, (2 * w - 4) / 3, h),
                Cell((2 * w + 8) / 3, h / 2 + 2, w, h)};
    }
}

PlayBarEdges ComputePlayBarEdges(Rect client) {
    PlayBarEdges e{client.left, client.right};
    // Tests right and bottom, not the width and height.
    if (client.right < 400 || client.bottom < 300)
        return e;
    const double w = static_cast<double>(client.right) - client.left;
    const double h = static_cast<double>(client.bottom) - client.top;
    // A client wider than 1.3 : 1 centres the controls in a band 1.3 times its height: 1000 by 500
    // gives d = 175, edges 175 and 825, then 205 and 705 after the offsets.
    if (h > 0 && w / h > 1.3) {
        const double d = (w - 1.3 * h) * 0.5;
        e.barLeft = static_cast<std::int32_t>(std::trunc(client.left + d));
        e.barRight = static_cast<std::int32_t>(std::trunc(client.right - d));
    }
    e.barLeft += 30;
    e.barRight -= 120;
    return e;
}

SlideLayout ComputeSlideLayout(Rect client, PlayBarEdges edges) {
    SlideLayout layout;
    // A small client keeps the default layout with drawable false.
    if (client.right < 400 || client.bottom < 300)
        return layout;
    layout.drawable = true;
    const std::int32_t b = client.bottom - kPlayBarHeight;
    layout.pictureArea = {client.left, client.top, client.right, b};
    layout.bar = {client.left, b, client.right, client.bottom};
    auto at = [](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        return Rect{x, y, x + w, y + h};
    };
    layout.intervalEdit = at(edges.barLeft, b + 5, 60, 24);
    layout.secondsText = at(edges.barLeft + 65, b + 7, 60, 20);
    layout.changeButton = at(edges.barLeft + 165, b + 5, 115, 23);
    layout.stopButton = at(edges.barRight, b + 5, 90, 23);
    return layout;
}
