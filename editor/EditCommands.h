#pragma once
// The commands of the Edit Pictures dialog (its menu and its toolbar carry these ids) and the
// action each edit command records in the picture's history.

#include "imagestore/PicActions.h"

#include <optional>

namespace editcmd {

inline constexpr int kUndo = 32856;
inline constexpr int kRedo = 32857;
inline constexpr int kSave = 32858;
inline constexpr int kPrintPicture = 32875;
inline constexpr int kClose = 32874;
inline constexpr int kAppExit = 57665; // the framework's exit command: the same as Close

// The modes of the picture area (drawing, measuring and the zoom view).
inline constexpr int kZoom = 32867;
inline constexpr int kDrawing = 32865;
inline constexpr int kMeasure = 32866;

// Edit commands.
inline constexpr int kRotate90 = 32855;
inline constexpr int kRotate180 = 32830;
inline constexpr int kRotate270 = 32831;
inline constexpr int kMirrorHorz = 32826;
inline constexpr int kMirrorVert = 32828;
inline constexpr int kColors = 32852;         // after the colour dialog
inline constexpr int kBrightContrast = 32859; // after the brightness/contrast dialog
inline constexpr int kColorToGray = 32850;
inline constexpr int kCorrectGamma = 32841;
inline constexpr int kNegative = 32860;
inline constexpr int kSmooth = 32861;
inline constexpr int kSharpen = 32862;
inline constexpr int kEdgeDetect = 32863;
inline constexpr int kMedianFilter = 32864;
inline constexpr int kEmbossment = 32843;

} // namespace editcmd

struct EditCommand {
    int command;
    PicActionType type; // the action recorded; the two dialog commands record theirs after the dialog
    bool needsDialog;   // Colors and Bright/Contrast
};

// The fifteen edit commands, in the order of their menus.
inline constexpr EditCommand kEditCommands[] = {
    {editcmd::kRotate90, PA_ROTATE90, false},        {editcmd::kRotate180, PA_ROTATE180, false},
    {editcmd::kRotate270, PA_ROTATE270, false},      {editcmd::kMirrorHorz, PA_FLIPHORZ, false},
    {editcmd::kMirrorVert, PA_FLIPVERT, false},      {editcmd::kColors, PA_COLOR, true},
    {editcmd::kBrightContrast, PA_BRIGHTNESS, true}, {editcmd::kColorToGray, PA_GRAYSCALE, false},
    {editcmd::kCorrectGamma, PA_GAMMA, false},       {editcmd::kNegative, PA_NEGATIVE, false},
    {editcmd::kSmooth, PA_LOWPASS, false},           {editcmd::kSharpen, PA_HIGHPASS, false},
    {editcmd::kEdgeDetect, PA_EDGE, false},          {editcmd::kMedianFilter, PA_MEDIAN, false},
    {editcmd::kEmbossment, PA_EMBOSS, false},
};

// The action of an edit command that records one at once (type, value 0); none for the two
// dialog commands and for every other command.
inline std::optional<PicAction> DirectActionOf(int command) {
    for (const EditCommand& edit : kEditCommands) {
        if (edit.command == command && !edit.needsDialog)
            return PicAction{edit.type, 0};
    }
    return std::nullopt;
}

inline bool IsEditCommand(int command) {
    for (const EditCommand& edit : kEditCommands) {
        if (edit.command == command)
            return true;
    }
    return false;
}
