#pragma once
// One slot of the picture view: the picture with its recorded edits applied, and its copy fitted
// to the slot. The view holds kCellCount of them; the frame's picture commands and the Play and
// Tile dialogs read them.

#include "platform/dib/Dib.h"

inline constexpr int kCellCount = 20;

struct ImageCell {
    CDib picture; // as read from its DICOM file with its edits applied; empty: no picture
    CDib display; // `picture` stretched to the fitted size of its slot; rebuilt by every layout
};
