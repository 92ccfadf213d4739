#pragma once
// What the frame's picture commands decide from the picture view's state before they open anything:
// which slots Tile shows and which message it gives, how many pictures Play shows, which slot Teeth
// Location and Export Image take, and which slots Select All selects. Plain C++.

#include "services/ImageCell.h"

#include <cstdint>
#include <span>
#include <vector>

// The selected slots in ascending order (bits 0 to 19 of the mask).
std::vector<int> SelectedSlots(std::uint32_t selection);
// The lowest selected slot, or -1 when none is.
int LowestSelectedSlot(std::uint32_t selection);

inline constexpr int kMaxTilePictures = 6;
inline constexpr const char* kTileNoneSelectedKey = "MSG_SEL_ATLEASTONE";
inline constexpr const char* kTileTooManyKey = "MSG_SELPIC_EXCEED_NUM";

struct TilePlan {
    enum class Outcome {
        Nothing,    // no picture loaded: nothing happens
        NoneChosen, // message kTileNoneSelectedKey
        TooMany,    // message kTileTooManyKey; the selection stays
        Show,       // the dialog shows `slotIndexes`
    };
    Outcome outcome = Outcome::Nothing;
    std::vector<int> slotIndexes;
};
TilePlan PlanTile(std::int32_t loadedCount, std::uint32_t selection);

// The pictures Play shows: every image of the study that has a slot, so a picture whose file could
// not be read keeps its turn (as a grey area) and the last picture is not left out.
int PlayPictureCount(std::uint32_t imageCount, std::int32_t slotCount);

// Select All: the bit of every slot of the layout that holds a picture; the view selects no empty
// slot.
std::uint32_t SelectAllMask(std::span<const ImageCell> cells, std::int32_t slotCount);
