/*
 * Tests the pure geometry behind the slide window. TileCells splits a client area into cells for a
 * given picture count, and ComputePlayBarEdges places the play bar band for a client rectangle.
 */
#include "browser/SlideGeometry.h"

#include "tests/support/RectPrinter.h"

#include <gtest/gtest.h>

namespace {

// Counts 1 to 6 give one, two, four or six cells; 9 still gives six, and 0 gives none. Cells are
// separated by a 4-pixel gap, as in 498 to 502, and the six-cell case splits 1000 into widths of
// 330, 331 and 331.
TEST(TileCells, ArrangementsOfTheCellCounts) {
    const std::vector<Rect> two = {{0, 0, 498, 700}, {502, 0, 1000, 700}};
    const std::vector<Rect> four = {
        {0, 0, 498, 348}, {502, 0, 1000, 348}, {0, 352, 498, 700}, {502, 352, 1000, 700}};
    const std::vector<Rect> six = {{0, 0, 330, 348},   {334, 0, 665, 348},   {669, 0, 1000, 348},
                                   {0, 352, 330, 700}, {334, 352, 665, 700}, {669, 352, 1000, 700}};
    const std::vector<Rect> one = {{0, 0, 1000, 700}};
    EXPECT_EQ(TileCells(1, 1000, 700), one);
    EXPECT_EQ(TileCells(2, 1000, 700), two);
    EXPECT_EQ(TileCells(3, 1000, 700), four);
    EXPECT_EQ(TileCells(4, 1000, 700), four);
    EXPECT_EQ(TileCells(5, 1000, 700), six);
    EXPECT_EQ(TileCells(6, 1000, 700), six);
    EXPECT_EQ(TileCells(9, 1000, 700), six);
    EXPECT_TRUE(TileCells(0, 1000, 700).empty());
}

TEST(TileCells, TinyWindowsGiveEmptyCellsNotNegativeOnes) {
    // The sizes include a negative one, to check that cell sizes are kept at zero or more.
    for (std::int32_t size : {-5, 0, 1, 3, 7, 11}) {
        for (int count = 1; count <= 6; ++count) {
            for (const Rect& c : TileCells(count, size, size)) {
                EXPECT_GE(c.Width(), 0) << size << " " << count << " " << c;
                EXPECT_GE(c.Height(), 0) << size << " " << count << " " << c;
            }
        }
    }
}

TEST(PlayBar, BandOfRatioOnePointThree) {
    struct Row {
        Rect client;
        std::int32_t left, right;
    };
    // A client 399 wide or 299 high falls back to the full width as its band.
    for (const Row r : {Row{{0, 0, 1920, 1000}, 340, 1490}, Row{{0, 0, 1280, 1000}, 30, 1160},
                        Row{{0, 0, 1300, 1000}, 30, 1180}, Row{{0, 0, 399, 1000}, 0, 399},
                        Row{{0, 0, 1920, 299}, 0, 1920}}) {
        const PlayBarEdges e = ComputePlayBarEdges(r.client);
        EXPECT_EQ(e.barLeft, r.left) << r.client;
        EXPECT_EQ(e.barRight, r.right) << r.client;
    }
}

} // namespace
