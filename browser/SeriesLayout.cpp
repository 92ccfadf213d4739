#include "browser/SeriesLayout.h"

#include <algorithm>
#include <limits>

namespace {

// The arithmetic runs in 64 bits so that no product overflows for any 32-bit target; for every
// target whose products fit in 32 bits the results are the same as in 32 bits. ÷ truncates toward
// zero as C++ division does.
using I64 = std::int64_t;

std::int32_t Clamp32(I64 v) {
    return static_cast<std::int32_t>(std::clamp<I64>(v, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

// A slot that the arithmetic inverts (a target too small for the layout) becomes empty.
Rect MakeSlot(I64 left, I64 top, I64 right, I64 bottom) {
    Rect r{Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

struct Box {
    I64 left, top, right, bottom;
    I64 Width() const { return right - left; }
    I64 Height() const { return bottom - top; }
};

// Grid layouts: margin unit m, gap g, fitted ratio a : b, c columns by r rows.
void LayoutGrid(Rect target, I64 m, I64 g, I64 a, I64 b, int columns, int rows, Rect* out) {
    Box in{target.left + (m - g), target.top + ((3 * m) / 4 - (3 * g) / 4), target.right - m,
           target.bottom - (3 * m) / 4};
    const I64 w = in.Width();
    const I64 h = in.Height();
    if ((b * w) / a > h) {
        const I64 d = (w - (a * h) / b) / 2;
        in.left += d;
        in.right -= d;
    } else {
        const I64 d = (h - (b * w) / a) / 2;
        in.top += d;
        in.bottom -= d;
    }
    const I64 wf = in.Width();
    const I64 hf = in.Height();
    const I64 y = (3 * g) / 4;
    for (int i = 0; i < columns * rows; ++i) {
        const I64 row = i / columns;
        const I64 col = i % columns;
        out[i] = MakeSlot(in.left + (col * wf) / columns + g, in.top + (row * hf) / rows + y,
                          in.left + ((col + 1) * wf) / columns, in.top + ((row + 1) * hf) / rows);
    }
}

} // namespace

void LayoutSlots4x5(Rect target, Rect* out) {
    const I64 w = I64{target.right} - target.left;
    LayoutGrid(target, w / 16, w / 32, 5, 3, 5, 4, out);
}

void LayoutSlots2x2(Rect target, Rect* out) {
    const I64 w = I64{target.right} - target.left;
    LayoutGrid(target, w / 8, w / 16, 4, 3, 2, 2, out);
}

void LayoutSlots1x2(Rect target, Rect* out) {
    const I64 w = I64{target.right} - target.left;
    LayoutGrid(target, w / 8, w / 16, 8, 3, 2, 1, out);
}

void LayoutSlots1Plus4(Rect target, Rect* out) {
    const I64 width = I64{target.right} - target.left;
    const I64 m = width / 8;
    const I64 g = width / 32;
    Box f{target.left + m, target.top + (3 * m) / 4, target.right - m, target.bottom - (3 * m) / 4};
    const I64 w = f.Width();
    const I64 h = f.Height();
    if (w > h) {
        const I64 d = (w - h) / 2;
        f.left += d;
        f.right -= d;
    } else {
        const I64 d = (h - w) / 2;
        f.top += d;
        f.bottom -= d;
    }
    // The upper three quarters of the square, in exactly this form of the absolute coordinates.
    out[0] = MakeSlot(f.left, f.top, f.right, (3 * f.bottom) / 4 + f.top / 4);
    const I64 s = (f.Width() - 3 * g) / 4;
    const I64 u = f.bottom - (3 * s) / 4;
    for (I64 k = 0; k < 4; ++k) {
        const I64 x = f.left + k * (s + g);
        out[k + 1] = MakeSlot(x, u, x + s, f.bottom);
    }
}

void LayoutSlots18(Rect target, Rect* out) {
    const I64 width = I64{target.right} - target.left;
    const I64 m = width / 16;
    const I64 g = width / 32;
    const I64 v = (I64{target.bottom} - target.top) / 16;
    Box f{target.left + m, target.top + (3 * m) / 4, target.right - m, target.bottom - (3 * m) / 4};
    const I64 w = f.Width();
    const I64 h = f.Height();
    if ((2 * w) / 5 > h) {
        const I64 d = (w - (5 * h) / 2) / 2;
        f.left += d;
        f.right -= d;
    } else {
        const I64 d = (h - (2 * w) / 5) / 2;
        f.top += d;
        f.bottom -= d;
    }
    const I64 wf = f.Width();
    const I64 hf = f.Height();

    // Side columns, in slot order: left outer, left inner, right inner, right outer.
    const I64 p = ((8 * wf) / 25) / 2;
    const I64 xr = f.left + (17 * wf) / 25;
    const I64 sideX[4][2] = {{f.left, f.left + p - g},
                             {f.left + p, f.left + 2 * p - g},
                             {xr + g, xr + p},
                             {xr + p + g, xr + 2 * p}};
    const I64 q = (hf + v) / 3;

    // Middle block.
    const I64 x0 = f.left + (8 * wf) / 25;
    const I64 s = (3 * wf) / 25 - (2 * g) / 3;
    const I64 midX[3][2] = {
        {x0, x0 + s}, {x0 + s + g, x0 + 2 * s + g}, {x0 + 2 * (s + g), x0 + 3 * s + 2 * g}};
    const I64 midY[2][2] = {{f.top + hf / 8, f.top + (9 * hf) / 20},
                            {f.top + (11 * hf) / 20, f.top + (7 * hf) / 8}};

    int i = 0;
    for (const auto& ys : midY)
        for (const auto& xs : midX)
            out[i++] = MakeSlot(xs[0], ys[0], xs[1], ys[1]);
    for (const I64 n : {0, 2, 1}) {
        const I64 top = f.top + n * q;
        for (const auto& xs : sideX)
            out[i++] = MakeSlot(xs[0], top, xs[1], top + q - v);
    }
}

int LayoutSlotCount(std::int32_t layout) {
    switch (layout) {
    case LAYOUT_4X5:
        return 20;
    case LAYOUT_2X2:
        return 4;
    case LAYOUT_1X2:
        return 2;
    case LAYOUT_18:
        return 18;
    case LAYOUT_4PLUS1:
        return 5;
    default:
        return 0;
    }
}

std::vector<Rect> LayoutSlots(std::int32_t layout, Rect target) {
    std::vector<Rect> slots(static_cast<std::size_t>(LayoutSlotCount(layout)));
    switch (layout) {
    case LAYOUT_4X5:
        LayoutSlots4x5(target, slots.data());
        break;
    case LAYOUT_2X2:
        LayoutSlots2x2(target, slots.data());
        break;
    case LAYOUT_1X2:
        LayoutSlots1x2(target, slots.data());
        break;
    case LAYOUT_18:
        LayoutSlots18(target, slots.data());
        break;
    case LAYOUT_4PLUS1:
        LayoutSlots1Plus4(target, slots.data());
        break;
    default:
        break;
    }
    return slots;
}

int LayoutPictureLimit(std::int32_t layout) {
    // As many pictures as slots; an unknown layout holds as many as the 4x5 one.
    const int slots = LayoutSlotCount(layout);
    return slots > 0 ? slots : 20;
}
