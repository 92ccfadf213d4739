#pragma once
// The two adjustment dialogs of the editor as data and rules: their templates (169 Bright/Contrast,
// 171 Colors, in dialog units) with the interface-text key of each text, the scroll rules of their
// bars, where they sit over the editor, and the actions their values record. Plain C++; the dialogs
// (editor/ui/CAdjustBrightDlg, editor/ui/CAdjustColorDlg) build their widgets from these tables.

#include "imagestore/PicActions.h"
#include "platform/geometry/Rect.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace adjust {

inline constexpr int kBrightTemplate = 169;
inline constexpr int kColorTemplate = 171;
inline constexpr int kTemplateFontPoints = 9;

// Control ids.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdBrightBar = 1117;
inline constexpr int kIdContrastBar = 1118;
inline constexpr int kIdBrightValue = 1119;
inline constexpr int kIdContrastValue = 1120;
inline constexpr int kIdBrightLabel = 1155;
inline constexpr int kIdContrastLabel = 1156;
inline constexpr int kIdRedBar = 1122;
inline constexpr int kIdBlueBar = 1123;
inline constexpr int kIdGreenBar = 1124;
inline constexpr int kIdRedValue = 1125;
inline constexpr int kIdBlueValue = 1126;
inline constexpr int kIdGreenValue = 1127;
inline constexpr int kIdRedLabel = 1157;
inline constexpr int kIdBlueLabel = 1158;
inline constexpr int kIdGreenLabel = 1159;

enum class ControlKind { DefaultButton, Button, LeftText, CentredText, HorizontalBar };

struct TemplateControl {
    int id;
    ControlKind kind;
    Rect units;       // left, top, right, bottom in dialog units
    const char* text; // the template's text
    const char* key;  // its interface-text key; null for a value text or a bar
};

struct DialogTemplate {
    int id;
    const char* caption;
    const char* captionKey;
    std::int32_t width; // dialog units
    std::int32_t height;
    std::span<const TemplateControl> controls;
};

const DialogTemplate& BrightTemplate();
const DialogTemplate& ColorTemplate();

// The bars' ranges.
inline constexpr int kBrightMax = 100; // brightness and contrast: -100..100
inline constexpr int kColorMax = 255;  // red, green and blue: -255..255

// The scroll codes a bar reports.
enum class ScrollCode {
    LineLeft,
    LineRight,
    PageLeft,
    PageRight,
    ThumbPosition,
    ThumbTrack,
    Left,
    Right,
    End
};

struct ScrollRange {
    int min = 0;
    int max = 0;
};

// The page step: (20 * max) / divisor, 100 for the brightness dialog and 255 for the colour dialog
// (20 with the ranges above).
constexpr int PageStep(int max, int divisor) {
    return (20 * max) / divisor;
}
inline constexpr int kBrightPageDivisor = 100;
inline constexpr int kColorPageDivisor = 255;

// The value after `code` from `value`; `thumb` is the scroll box's position for the thumb codes.
// Always within the range.
int ScrollValue(ScrollCode code, int value, int thumb, ScrollRange range, int pageStep);

// The dialog's window over the editor's lower-left corner: `owner` the editor's window rectangle,
// `client` the dialog's client size, `frameHeight` what the window's frame adds to the client's height
// (caption and borders). The window's left lies 2 pixels inside the editor's left edge and its bottom
// 2 pixels above the editor's bottom edge; its top is never above the screen's top (0).
Rect PlaceOverEditor(const Rect& owner, std::int32_t clientWidth, std::int32_t clientHeight,
                     std::int32_t frameHeight);

// The actions a confirmed dialog records: brightness (type 30, value + 256) when not 0, then contrast
// (type 31, value + 256) when not 0; the colours as one action (type 32) unless all are 0.
std::vector<PicAction> BrightContrastActions(int brightness, int contrast);
std::optional<PicAction> ColorAction(int red, int green, int blue);

} // namespace adjust
