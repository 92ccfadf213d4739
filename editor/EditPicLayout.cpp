/*
 * Defines the Edit Pictures dialog's menu and toolbar as constant tables and works out where the
 * picture area goes after a resize. The menu is five popups in order, each a span over its own
 * item array. Items whose command is 0 stand for separators. Both layout functions return spans
 * over constexpr arrays in this file, so callers may keep them.
 */
#include "editor/EditPicLayout.h"

#include "editor/EditCommands.h"

#include <algorithm>

namespace editlayout {
namespace {

using namespace editcmd;

// Print Picture is the only item of this popup marked grayed in the template (fourth field true).
constexpr MenuItem kFileItems[] = {
    {kUndo, "Undo", "EDIT_UNDO"},
    {kRedo, "Redo", "EDIT_REDO"},
    {kSave, "Save", "EDIT_SAVE"},
    {0, "", ""},
    {kPrintPicture, "Print Picture", "EDIT_PRINT", true},
    {0, "", ""},
    {kClose, "Close", "EDIT_CLOSE"},
};
constexpr MenuItem kTransformItems[] = {
    {kRotate90, "Rotate 90", "EDIT_ROTATE90"},          {kRotate180, "Rotate 180", "EDIT_ROTATE180"},
    {kRotate270, "Rotate 270", "EDIT_ROTATE270"},       {0, "", ""},
    {kMirrorHorz, "Horizontal Mirror", "EDIT_HMIRROR"}, {kMirrorVert, "Vertical Mirror", "EDIT_VMIRROR"},
};
constexpr MenuItem kColorItems[] = {
    {kColors, "Colors", "EDIT_ADJUSTCOLOR"},
    {kBrightContrast, "Bright/Contrast", "EDIT_BRIGHTCONTR"},
    {0, "", ""},
    {kColorToGray, "Color->Gray", "EDIT_GRAY"},
    {0, "", ""},
    {kCorrectGamma, "Correct Gamma", "EDIT_CORRECTGAMMA"},
    {0, "", ""},
    {kNegative, "Negative", "EDIT_NEGATIVE"},
};
constexpr MenuItem kImageItems[] = {
    {kSmooth, "Smooth", "EDIT_LOWPASS"},
    {kSharpen, "Sharpen", "EDIT_HIGHPASS"},
    {0, "", ""},
    {kEdgeDetect, "Edge Detect", "EDIT_DIFFEDGEDT"},
    {0, "", ""},
    {kMedianFilter, "Median Filter", "EDIT_MEDIANFILTER"},
    {0, "", ""},
    {kEmbossment, "Embossment", "EDIT_EMBOSSMENT"},
};
// These three mode items are the only checkable ones (fifth field true).
constexpr MenuItem kOtherItems[] = {
    {kZoom, "Zoom", "EDIT_ZOOM", false, true},
    {kDrawing, "Drawing", "EDIT_DRAWLINE", false, true},
    {kMeasure, "Measure", "EDIT_MEASURE", false, true},
};

constexpr MenuPopup kPopups[] = {
    {"File/Edit", "EDIT_EDIT", kFileItems},
    {"Transform", "EDIT_TRANSFORM", kTransformItems},
    {"Color Process", "EDIT_COLORPROCESS", kColorItems},
    {"Image Process", "EDIT_IMAGEPROCESS", kImageItems},
    {"Others", "EDIT_OTHERS", kOtherItems},
};

// Ten buttons with no separators, in toolbar order; the third field is the button's icon number.
constexpr ToolbarButton kButtons[] = {
    {kColors, "EDIT_COLOR", 160},      {kBrightContrast, "EDIT_BRT_CON", 165},
    {kRotate90, "EDIT_ROTATE90", 166}, {kSmooth, "EDIT_LOWPASS", 143},
    {kSharpen, "EDIT_HIGHPASS", 144},  {kZoom, "EDIT_ZOOM", 161},
    {kDrawing, "EDIT_DRAWLINE", 163},  {kMeasure, "EDIT_MEASURE", 162},
    {kSave, "EDIT_SAVE", 164},         {kClose, "EDIT_CLOSE", 137},
};

} // namespace

std::span<const MenuPopup> EditMenuLayout() {
    return kPopups;
}

std::span<const ToolbarButton> EditToolbarLayout() {
    return kButtons;
}

// Example: maximised with a 700 by 500 client gives right 684 and bottom 484, while the left and
// top stay at home. With a client narrower than home's left plus the inset, right equals left,
// giving zero width rather than negative width.
Rect PictureAreaFor(Rect home, std::int32_t clientWidth, std::int32_t clientHeight, bool maximised) {
    if (!maximised)
        return home;
    Rect area = home;
    area.right = std::max(area.left, clientWidth - kMaximisedInset);
    area.bottom = std::max(area.top, clientHeight - kMaximisedInset);
    return area;
}

} // namespace editlayout
