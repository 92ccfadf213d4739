/*
 * Holds the two adjustment dialogs' templates as constant tables, along with the rules the dialogs
 * apply. These rules cover how a scroll code moves a bar's value, where the dialog window sits
 * over the editor, and which picture actions the confirmed values become. The templates are
 * returned by reference to constexpr data in this file, so the control spans inside them stay
 * valid for the program's life. The action functions clamp each value to its bar's range before
 * biasing or encoding it.
 */
#include "editor/AdjustValues.h"

#include <algorithm>

namespace adjust {
namespace {

// Turns a position and size into the left, top, right, bottom form; Units(31, 51, 45, 14) gives
// {31, 51, 76, 65}.
constexpr Rect Units(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return Rect{x, y, x + w, y + h};
}

// Bars and value texts have a null key; buttons and labels carry a key for their text.
constexpr TemplateControl kBrightControls[] = {
    {kIdOk, ControlKind::DefaultButton, Units(31, 51, 45, 14), "OK", "EDIT_BR_OK"},
    {kIdCancel, ControlKind::Button, Units(110, 51, 45, 14), "Cancel", "EDIT_BR_CANCEL"},
    {kIdBrightLabel, ControlKind::LeftText, Units(8, 14, 54, 12), "Bright", "EDIT_BR_BRIGHT"},
    {kIdBrightBar, ControlKind::HorizontalBar, Units(62, 14, 101, 11), "", nullptr},
    {kIdBrightValue, ControlKind::CentredText, Units(166, 15, 15, 12), "0", nullptr},
    {kIdContrastLabel, ControlKind::LeftText, Units(8, 33, 51, 12), "Contrast", "EDIT_BR_CONTRAST"},
    {kIdContrastBar, ControlKind::HorizontalBar, Units(62, 32, 101, 11), "", nullptr},
    {kIdContrastValue, ControlKind::CentredText, Units(166, 33, 15, 12), "0", nullptr},
};

constexpr TemplateControl kColorControls[] = {
    {kIdOk, ControlKind::DefaultButton, Units(30, 62, 45, 14), "OK", "EDIT_CL_OK"},
    {kIdCancel, ControlKind::Button, Units(111, 62, 45, 14), "Cancel", "EDIT_CL_CANCEL"},
    {kIdRedLabel, ControlKind::LeftText, Units(7, 10, 53, 10), "Red", "EDIT_CL_RED"},
    {kIdRedBar, ControlKind::HorizontalBar, Units(62, 9, 101, 11), "", nullptr},
    {kIdRedValue, ControlKind::LeftText, Units(169, 11, 17, 10), "0", nullptr},
    {kIdGreenLabel, ControlKind::LeftText, Units(7, 26, 53, 10), "Green", "EDIT_CL_GREEN"},
    {kIdGreenBar, ControlKind::HorizontalBar, Units(62, 25, 101, 11), "", nullptr},
    {kIdGreenValue, ControlKind::LeftText, Units(169, 27, 17, 10), "0", nullptr},
    {kIdBlueLabel, ControlKind::LeftText, Units(7, 42, 53, 10), "Blue", "EDIT_CL_BLUE"},
    {kIdBlueBar, ControlKind::HorizontalBar, Units(62, 42, 101, 11), "", nullptr},
    {kIdBlueValue, ControlKind::LeftText, Units(169, 44, 17, 10), "0", nullptr},
};

constexpr DialogTemplate kBright{kBrightTemplate, "Adjust Bright/Contrast", "EDIT_BR_DIALOG", 193, 79,
                                 kBrightControls};
constexpr DialogTemplate kColor{kColorTemplate, "Adjust Color", "EDIT_CL_DIALOG", 192, 87, kColorControls};

} // namespace

const DialogTemplate& BrightTemplate() {
    return kBright;
}

const DialogTemplate& ColorTemplate() {
    return kColor;
}

// Line codes move by 1, page codes by pageStep, thumb codes take the thumb's position, Left and
// Right jump to the ends, and End keeps the value. Example: value 95, PageRight with step 20 in
// -100..100 gives 115, clamped to 100.
int ScrollValue(ScrollCode code, int value, int thumb, ScrollRange range, int pageStep) {
    int next = value;
    switch (code) {
    case ScrollCode::LineLeft:
        next = value - 1;
        break;
    case ScrollCode::LineRight:
        next = value + 1;
        break;
    case ScrollCode::PageLeft:
        next = value - pageStep;
        break;
    case ScrollCode::PageRight:
        next = value + pageStep;
        break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        next = thumb;
        break;
    case ScrollCode::Left:
        next = range.min;
        break;
    case ScrollCode::Right:
        next = range.max;
        break;
    case ScrollCode::End:
        break;
    }
    return std::clamp(next, range.min, range.max);
}

Rect PlaceOverEditor(const Rect& owner, std::int32_t clientWidth, std::int32_t clientHeight,
                     std::int32_t frameHeight) {
    const std::int32_t height = clientHeight + frameHeight;
    // Example: owner bottom 600, client height 200 and frame 30 give height 230 and top 600 - 230
    // - 2 = 368. When the editor sits near the screen's top, the top is held at 0 and the window
    // keeps its full height, so its bottom then lies lower than 2 pixels above the editor's.
    const std::int32_t top = std::max(0, owner.bottom - height - 2);
    return Rect{owner.left + 2, top, owner.left + 2 + clientWidth, top + height};
}

std::vector<PicAction> BrightContrastActions(int brightness, int contrast) {
    std::vector<PicAction> actions;
    if (brightness != 0)
        actions.push_back({PA_BRIGHTNESS, std::clamp(brightness, -kBrightMax, kBrightMax) + 256});
    if (contrast != 0)
        actions.push_back({PA_CONTRAST, std::clamp(contrast, -kBrightMax, kBrightMax) + 256});
    return actions;
}

std::optional<PicAction> ColorAction(int red, int green, int blue) {
    // All three channels zero means no colour change, so nothing is recorded.
    if (red == 0 && green == 0 && blue == 0)
        return std::nullopt;
    // Each channel within its range, so that its biased value fits its 9 bits.
    return PicAction{PA_COLOR, EncodeColorValue(std::clamp(red, -kColorMax, kColorMax),
                                                std::clamp(green, -kColorMax, kColorMax),
                                                std::clamp(blue, -kColorMax, kColorMax))};
}

} // namespace adjust
