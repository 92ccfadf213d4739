#pragma once
// The face of the Edit Pictures dialog as data: the template's controls (dialog template 151, in
// dialog units), menu 152 with the interface-text key of each text, the ten toolbar buttons, the
// painting colours, and the picture area after a resize. Plain C++; the dialog builds its widgets
// from these tables.

#include "platform/geometry/Rect.h"

#include <cstdint>
#include <span>

namespace editlayout {

inline constexpr int kDialogTemplate = 151;
inline constexpr int kMenuResource = 152;
inline constexpr int kToolbarResource = 155;
// The template's size and font.
inline constexpr int kTemplateWidth = 534;
inline constexpr int kTemplateHeight = 359;
inline constexpr int kTemplateFontPoints = 9;
inline constexpr const char* kTemplateCaption = "Edit Pictures";

// Controls of the template.
inline constexpr int kPictureArea = 1128;
inline constexpr int kPrevThumbs = 1097;
inline constexpr int kNextThumbs = 1098;
inline constexpr int kPrevIcon = 139;
inline constexpr int kNextIcon = 140;
inline constexpr int kSlotControls[5] = {1012, 1013, 1017, 1018, 1019};

struct TemplateControl {
    int id;     // 0: the group box without an id
    Rect units; // left, top, right, bottom in dialog units
};
inline constexpr TemplateControl kPictureAreaControl = {kPictureArea, {114, 40, 114 + 409, 40 + 308}};
inline constexpr TemplateControl kPrevButton = {kPrevThumbs, {13, 40, 13 + 45, 40 + 17}};
inline constexpr TemplateControl kNextButton = {kNextThumbs, {58, 40, 58 + 44, 40 + 17}};
inline constexpr TemplateControl kSlotStatics[5] = {
    {1012, {13, 64, 13 + 89, 64 + 51}},   {1013, {13, 121, 13 + 89, 121 + 51}},
    {1017, {13, 178, 13 + 89, 178 + 51}}, {1018, {13, 234, 13 + 89, 234 + 51}},
    {1019, {13, 292, 13 + 89, 292 + 51}},
};
inline constexpr TemplateControl kStripGroup = {0, {7, 56, 7 + 101, 56 + 292}};

// Menu 152.
struct MenuItem {
    int command;         // 0: a separator
    const char* text;    // the template's text
    const char* key;     // its interface-text key
    bool grayed = false; // in the template
    bool checkable = false;
};
struct MenuPopup {
    const char* text;
    const char* key;
    std::span<const MenuItem> items;
};
std::span<const MenuPopup> EditMenuLayout();
inline constexpr const char* kCaptionKey = "EDIT_DIALOG";

// The toolbar: ten buttons without separators, image i on button i.
struct ToolbarButton {
    int command;
    const char* key;
    int icon;
};
std::span<const ToolbarButton> EditToolbarLayout();
inline constexpr int kToolbarHeight = 50;
inline constexpr int kToolbarImageSize = 32;
inline constexpr int kToolbarButtonMinWidth = 30;
inline constexpr int kToolbarButtonMaxWidth = 150;

// Painting colours.
struct Rgb {
    std::uint8_t red, green, blue;
};
inline constexpr Rgb kUpperSeparator = {168, 168, 168};
inline constexpr Rgb kLowerSeparator = {64, 64, 64};
inline constexpr Rgb kBackground = {192, 192, 192};
inline constexpr Rgb kCurrentFrame = {0, 0, 255};
inline constexpr Rgb kOtherFrame = {255, 255, 255};
// The two separator lines lie this far above the picture area's home position.
inline constexpr int kUpperSeparatorOffset = 9;
inline constexpr int kLowerSeparatorOffset = 8;

// The picture area maximised ends this far inside the client area's right and bottom edges.
inline constexpr int kMaximisedInset = 16;

// The picture area after a resize: the home area's left and top; maximised, right and bottom
// kMaximisedInset inside the client area (never left of or above the top-left corner), else the
// home area's own.
Rect PictureAreaFor(Rect home, std::int32_t clientWidth, std::int32_t clientHeight, bool maximised);

} // namespace editlayout
