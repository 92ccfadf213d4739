/*
 * Checks the slot rectangles that LayoutSlots returns for each layout code. Exact slots are
 * checked on a wide and a tall target, and the routine for each layout must match the code
 * dispatch. Slot counts and picture limits are checked for valid and invalid codes. A sweep of
 * sizes and origins checks bounds, overlap and order, and extreme targets check that no width or
 * height goes negative.
 */
#include "browser/SeriesLayout.h"

#include <gtest/gtest.h>

#include "tests/support/RectPrinter.h"

#include <limits>

namespace {

// One worked slot: the layout code, the target it is laid out in, the slot's index and its exact
// rectangle.
struct SlotCase {
    std::int32_t layout;
    Rect target;
    int slot;
    Rect expected;
};

class WorkedLayoutTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(WorkedLayoutTest, SlotIsExact) {
    const SlotCase& c = GetParam();
    const std::vector<Rect> slots = LayoutSlots(c.layout, c.target);
    // Asserts the index first, so a short result fails cleanly instead of being read past its end.
    ASSERT_LT(static_cast<std::size_t>(c.slot), slots.size());
    EXPECT_EQ(slots[static_cast<std::size_t>(c.slot)], c.expected)
        << "layout " << c.layout << " target " << c.target << " slot " << c.slot;
}

// Both targets start at the origin; the wide one is landscape and the tall one portrait.
constexpr Rect kWide{0, 0, 1000, 700};
constexpr Rect kTall{0, 0, 800, 1000};

// The expected slots show the shapes. LAYOUT_4X5 has five slots per row, so slot 4 shares slot 0's
// top and slot 19 shares slot 4's left. LAYOUT_1X2 puts two slots side by side. LAYOUT_4PLUS1 puts
// one large slot above a strip of four. LAYOUT_18 has slots 0 to 5 in a central block with the
// others around it.
INSTANTIATE_TEST_SUITE_P(BothTargets, WorkedLayoutTest,
                         ::testing::Values(SlotCase{LAYOUT_4X5, kWide, 0, {62, 89, 212, 202}},
                                           SlotCase{LAYOUT_4X5, kWide, 4, {787, 89, 938, 202}},
                                           SlotCase{LAYOUT_4X5, kWide, 19, {787, 497, 938, 611}},
                                           SlotCase{LAYOUT_2X2, kWide, 0, {158, 93, 469, 327}},
                                           SlotCase{LAYOUT_2X2, kWide, 1, {531, 93, 842, 327}},
                                           SlotCase{LAYOUT_2X2, kWide, 2, {158, 373, 469, 607}},
                                           SlotCase{LAYOUT_2X2, kWide, 3, {531, 373, 842, 607}},
                                           SlotCase{LAYOUT_1X2, kWide, 0, {125, 221, 469, 479}},
                                           SlotCase{LAYOUT_1X2, kWide, 1, {531, 221, 875, 479}},
                                           SlotCase{LAYOUT_4PLUS1, kWide, 0, {243, 93, 757, 478}},
                                           SlotCase{LAYOUT_4PLUS1, kWide, 1, {243, 529, 348, 607}},
                                           SlotCase{LAYOUT_4PLUS1, kWide, 2, {379, 529, 484, 607}},
                                           SlotCase{LAYOUT_4PLUS1, kWide, 3, {515, 529, 620, 607}},
                                           SlotCase{LAYOUT_4PLUS1, kWide, 4, {651, 529, 756, 607}},
                                           SlotCase{LAYOUT_18, kWide, 0, {342, 218, 427, 332}},
                                           SlotCase{LAYOUT_18, kWide, 3, {342, 367, 427, 481}},
                                           SlotCase{LAYOUT_18, kWide, 5, {574, 367, 659, 481}},
                                           SlotCase{LAYOUT_18, kWide, 6, {62, 175, 171, 263}},
                                           SlotCase{LAYOUT_18, kWide, 9, {828, 175, 937, 263}},
                                           SlotCase{LAYOUT_18, kWide, 10, {62, 437, 171, 525}},
                                           SlotCase{LAYOUT_18, kWide, 14, {62, 306, 171, 394}},
                                           SlotCase{LAYOUT_18, kWide, 17, {828, 306, 937, 394}},
                                           SlotCase{LAYOUT_4X5, kTall, 0, {50, 291, 170, 382}},
                                           SlotCase{LAYOUT_2X2, kTall, 0, {100, 275, 375, 481}},
                                           SlotCase{LAYOUT_1X2, kTall, 0, {100, 397, 375, 603}},
                                           SlotCase{LAYOUT_1X2, kTall, 1, {425, 397, 700, 603}},
                                           SlotCase{LAYOUT_4PLUS1, kTall, 0, {100, 200, 700, 650}},
                                           SlotCase{LAYOUT_4PLUS1, kTall, 1, {100, 702, 231, 800}},
                                           SlotCase{LAYOUT_18, kTall, 0, {274, 395, 342, 486}}),
                         [](const ::testing::TestParamInfo<SlotCase>& p) {
                             // Test names must be unique, and no two cases here share layout,
                             // target and slot.
                             return "Layout" + std::to_string(p.param.layout) +
                                    (p.param.target == kWide ? "Wide" : "Tall") + "Slot" +
                                    std::to_string(p.param.slot);
                         });

TEST(SeriesLayout, RoutinesAndCodeDispatchAgree) {
    // Twenty entries hold the largest slot count of any code; each routine fills only as many as
    // its layout has.
    Rect out[20];
    LayoutSlots18(kWide, out);
    EXPECT_EQ(std::vector<Rect>(out, out + 18), LayoutSlots(LAYOUT_18, kWide));
    LayoutSlots1Plus4(kTall, out);
    EXPECT_EQ(std::vector<Rect>(out, out + 5), LayoutSlots(LAYOUT_4PLUS1, kTall));
}

TEST(SeriesLayout, CountsAndLimitsByCode) {
    struct Row {
        std::int32_t code;
        int slots;
        int limit;
    };
    // Codes 1 to 5 have slots, and each limit equals its slot count. Codes 0, 6, -1 and the
    // largest int32 give no slots but still a limit of 20.
    for (const Row r :
         {Row{0, 0, 20}, Row{1, 20, 20}, Row{2, 4, 4}, Row{3, 2, 2}, Row{4, 18, 18}, Row{5, 5, 5},
          Row{6, 0, 20}, Row{-1, 0, 20}, Row{std::numeric_limits<std::int32_t>::max(), 0, 20}}) {
        EXPECT_EQ(LayoutSlotCount(r.code), r.slots) << r.code;
        EXPECT_EQ(LayoutSlots(r.code, kWide).size(), static_cast<std::size_t>(r.slots)) << r.code;
        EXPECT_EQ(LayoutPictureLimit(r.code), r.limit) << r.code;
    }
}

// Right and bottom edges count as outside, so slots that only share an edge do not overlap.
bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every layout, over narrow, empty, square, wide and tall targets at several origins: the slot
// count, no negative sizes, every slot that can be hit inside the target, no two slots sharing a
// pixel, and the slot order of the grids (left to right, then top to bottom).
TEST(SeriesLayout, SweepOfTargetSizes) {
    // Sizes include zero, one, odd widths, powers of two and one either side of them, and common
    // screen widths.
    const std::int32_t sizes[] = {0,   1,   2,   5,   15,  31,  32,   33,   47,   64,
                                  100, 151, 240, 333, 640, 767, 1024, 1366, 1920, 2561};
    // The negative and shifted origins catch slots computed from zero instead of from the target's
    // corner.
    const std::pair<std::int32_t, std::int32_t> origins[] = {{0, 0}, {245, 0}, {-37, 13}, {7, -900}};
    for (std::int32_t layout = 1; layout <= 5; ++layout) {
        for (const auto& [ox, oy] : origins) {
            for (const std::int32_t w : sizes) {
                for (const std::int32_t h : sizes) {
                    const Rect target{ox, oy, ox + w, oy + h};
                    const std::vector<Rect> slots = LayoutSlots(layout, target);
                    // ASSERT stops the sweep at the first wrong count, rather than flooding the
                    // output from thousands of targets.
                    ASSERT_EQ(slots.size(), static_cast<std::size_t>(LayoutSlotCount(layout)));
                    for (std::size_t i = 0; i < slots.size(); ++i) {
                        const Rect& s = slots[i];
                        SCOPED_TRACE(::testing::Message() << "layout " << layout << " target " << target
                                                          << " slot " << i << " " << s);
                        ASSERT_GE(s.Width(), 0);
                        ASSERT_GE(s.Height(), 0);
                        // Empty slots are not checked for bounds, overlap or order; a tiny target
                        // may collapse them anywhere.
                        if (s.IsEmpty())
                            continue;
                        ASSERT_GE(s.left, target.left);
                        ASSERT_GE(s.top, target.top);
                        ASSERT_LE(s.right, target.right);
                        ASSERT_LE(s.bottom, target.bottom);
                        for (std::size_t j = 0; j < i; ++j)
                            ASSERT_FALSE(Overlap(s, slots[j])) << "with slot " << j;
                        // Only codes 1 to 3 are plain grids, where each slot lies to the right of
                        // or below the last non-empty one.
                        if (layout <= 3 && i > 0 && !slots[i - 1].IsEmpty()) {
                            const Rect& p = slots[i - 1];
                            ASSERT_TRUE(s.left > p.left || s.top > p.top);
                        }
                    }
                }
            }
        }
    }
}

TEST(SeriesLayout, ExtremeTargetsDoNotOverflow) {
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    // The third target is inverted, with left above right and top above bottom, so a negative size
    // would show up at once.
    for (const Rect target : {Rect{lo, lo, hi, hi}, Rect{0, 0, hi, 1000}, Rect{hi, hi, lo, lo}}) {
        for (std::int32_t layout = 1; layout <= 5; ++layout) {
            for (const Rect& s : LayoutSlots(layout, target)) {
                // Differences are taken in 64 bits so the check itself cannot overflow on these
                // targets.
                EXPECT_GE(static_cast<std::int64_t>(s.right) - s.left, 0);
                EXPECT_GE(static_cast<std::int64_t>(s.bottom) - s.top, 0);
            }
        }
    }
}

} // namespace
