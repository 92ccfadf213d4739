/*
 * Maps the DT_ flags to Qt's alignment and text flags, always setting one horizontal and one
 * vertical alignment: centre wins over right, and vertical centre wins over bottom.
 */
#include "platform/ui/DrawTextFormat.h"

#include <Qt>

namespace ui {

int ToQtTextFlags(std::uint32_t format) {
    int flags = 0;
    if (format & DT_CENTER) {
        flags |= Qt::AlignHCenter;
    } else if (format & DT_RIGHT) {
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignLeft;
    }
    const bool single = (format & DT_SINGLELINE) != 0;
    if (single && (format & DT_VCENTER)) {
        flags |= Qt::AlignVCenter;
    } else if (single && (format & DT_BOTTOM)) {
        flags |= Qt::AlignBottom;
    } else {
        flags |= Qt::AlignTop;
    }
    // Single-line text wins over word wrap, so DT_WORDBREAK is ignored when DT_SINGLELINE is set.
    if (single) {
        flags |= Qt::TextSingleLine;
    } else if (format & DT_WORDBREAK) {
        flags |= Qt::TextWordWrap;
    }
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    return flags;
}

} // namespace ui
