/*
 * Turns the picture view's selection bitmask and counts into decisions for the picture commands.
 * Bit i stands for slot i, and only bits below kCellCount are read.
 */
#include "browser/PictureCommandRules.h"

#include <algorithm>

std::vector<int> SelectedSlots(std::uint32_t selection) {
    std::vector<int> chosen;
    for (int i = 0; i < kCellCount; ++i) {
        if (selection & (1u << i))
            chosen.push_back(i);
    }
    return chosen;
}

int LowestSelectedSlot(std::uint32_t selection) {
    for (int i = 0; i < kCellCount; ++i) {
        if (selection & (1u << i))
            return i;
    }
    return -1;
}

TilePlan PlanTile(std::int32_t loadedCount, std::uint32_t selection) {
    TilePlan plan;
    // With no picture loaded the plan stays Nothing, whatever the selection.
    if (loadedCount <= 0)
        return plan;
    plan.slotIndexes = SelectedSlots(selection);
    // Example: selection 0b1001 gives slots 0 and 3 and Show. More set bits than kMaxTilePictures
    // give TooMany, and the slot list is cleared.
    if (plan.slotIndexes.empty())
        plan.outcome = TilePlan::Outcome::NoneChosen;
    else if (plan.slotIndexes.size() > static_cast<std::size_t>(kMaxTilePictures))
        plan.outcome = TilePlan::Outcome::TooMany;
    else
        plan.outcome = TilePlan::Outcome::Show;
    if (plan.outcome != TilePlan::Outcome::Show)
        plan.slotIndexes.clear();
    return plan;
}

int PlayPictureCount(std::uint32_t imageCount, std::int32_t slotCount) {
    // Clamping in 64 bits keeps a negative slot count at 0 and compares a large image count
    // without overflow; 5 images in 4 slots give 4.
    const std::int64_t slots = std::clamp<std::int64_t>(slotCount, 0, kCellCount);
    return static_cast<int>(std::min<std::int64_t>(imageCount, slots));
}

std::uint32_t SelectAllMask(std::span<const ImageCell> cells, std::int32_t slotCount) {
    // The loop bound is the smallest of the slot count, the cells given and kCellCount, so a short
    // span is never read past its end.
    const std::size_t slots = std::min<std::size_t>(static_cast<std::size_t>(std::max(slotCount, 0)),
                                                    std::min<std::size_t>(cells.size(), kCellCount));
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < slots; ++i) {
        if (!cells[i].picture.IsEmpty())
            mask |= 1u << i;
    }
    return mask;
}
