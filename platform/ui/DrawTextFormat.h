#pragma once
// The text-drawing flags of the dialog and splash layouts (left, centre, right; top, vertical centre,
// bottom; word break; single line) and their Qt equivalent.

#include <cstdint>

namespace ui {

enum DrawTextFlag : std::uint32_t {
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_NOPREFIX = 0x800,
};

// Qt::AlignmentFlag | Qt::TextFlag bits for QPainter::drawText. As with the platform's text
// drawing, vertical centring and bottom alignment apply to single-line text only; otherwise text
// starts at the top. Without DT_NOPREFIX an '&' marks a mnemonic.
int ToQtTextFlags(std::uint32_t format);

} // namespace ui
