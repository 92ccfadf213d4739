/*
 * Checks the rules behind the picture commands, with no view involved. These rules cover what a
 * tile command does with a loaded count and a selection mask, the lowest selected slot, the
 * select-all mask over filled cells, and how many pictures a play command takes. Each check passes
 * plain numbers or cell arrays to the function under test and compares its result with a table row
 * or a literal.
 */
#include "browser/PictureCommandRules.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Builds a selection mask with one bit per slot number, so {0, 2} gives 0b101; naming a slot twice
// sets the same bit once.
std::uint32_t Bits(std::initializer_list<int> chosen) {
    std::uint32_t mask = 0;
    for (int s : chosen)
        mask |= 1u << s;
    return mask;
}

TEST(PictureCommandRules, TileWithNoneOneSixAndSevenSelected) {
    using O = TilePlan::Outcome;
    struct Row {
        std::int32_t loaded;
        std::uint32_t selection;
        O outcome;
        std::vector<int> slotIndexes;
    };
    // No loaded pictures gives Nothing whatever is selected; otherwise an empty mask gives
    // NoneChosen, up to six bits give Show with slots in ascending order (here 9, 2, 5 becomes 2,
    // 5, 9, and slot 9 is listed although only five pictures loaded), and seven or more give
    // TooMany.
    const Row rows[] = {
        {0, Bits({0, 1}), O::Nothing, {}}, // no pictures: nothing at all
        {5, 0, O::NoneChosen, {}},
        {5, Bits({3}), O::Show, {3}},
        {5, Bits({9, 2, 5}), O::Show, {2, 5, 9}},
        {8, Bits({0, 1, 2, 3, 4, 5}), O::Show, {0, 1, 2, 3, 4, 5}},
        {8, Bits({0, 1, 2, 3, 4, 5, 7}), O::TooMany, {}},
        {20, 0xFFFFFu, O::TooMany, {}},
        {5, 0xFFF00000u, O::NoneChosen, {}}, // only bits 0 to 19 count
    };
    for (const Row& r : rows) {
        const TilePlan plan = PlanTile(r.loaded, r.selection);
        EXPECT_EQ(plan.outcome, r.outcome) << r.loaded << " " << r.selection;
        EXPECT_EQ(plan.slotIndexes, r.slotIndexes) << r.loaded << " " << r.selection;
    }
}

TEST(PictureCommandRules, LowestSelectedSlot) {
    EXPECT_EQ(LowestSelectedSlot(0), -1);
    EXPECT_EQ(LowestSelectedSlot(Bits({3, 1})), 1);
    EXPECT_EQ(LowestSelectedSlot(Bits({4, 7})), 4);
    EXPECT_EQ(LowestSelectedSlot(Bits({19})), 19);
    // Bit 20 lies past slots 0 to 19, so it counts as nothing selected.
    EXPECT_EQ(LowestSelectedSlot(1u << 20), -1);
}

TEST(PictureCommandRules, SelectAllTakesEveryFilledSlotOfTheLayout) {
    std::array<ImageCell, kCellCount> cells;
    for (int i : {0, 2, 3, 4, 5})
        ASSERT_TRUE(cells[static_cast<std::size_t>(i)].picture.Create(2, 2, 8));
    // Slot 1's file could not be read: five pictures loaded, slots 0 and 2 to 5 hold them.
    EXPECT_EQ(SelectAllMask(cells, 20), Bits({0, 2, 3, 4, 5}));
    // The limit is a slot index, not a count of pictures: with 4, only filled slots below 4 (0, 2
    // and 3) are taken, and 99 is held to the cell array.
    EXPECT_EQ(SelectAllMask(cells, 4), Bits({0, 2, 3}));
    EXPECT_EQ(SelectAllMask(cells, 0), 0u);
    EXPECT_EQ(SelectAllMask(cells, 99), Bits({0, 2, 3, 4, 5}));
    std::array<ImageCell, kCellCount> empty;
    EXPECT_EQ(SelectAllMask(empty, 20), 0u);
}

TEST(PictureCommandRules, PlayTakesTheImagesThatHaveASlot) {
    EXPECT_EQ(PlayPictureCount(6, 20), 6); // one of them may have failed to read: it keeps its turn
    EXPECT_EQ(PlayPictureCount(9, 4), 4);
    EXPECT_EQ(PlayPictureCount(0, 4), 0);
    EXPECT_EQ(PlayPictureCount(30, 20), 20);
    // The play count is the smaller of the two numbers, with the second held to 0 to 20: (30, 99)
    // gives 20 and (3, -1) gives 0.
    EXPECT_EQ(PlayPictureCount(30, 99), 20);
    EXPECT_EQ(PlayPictureCount(3, -1), 0);
}

} // namespace
