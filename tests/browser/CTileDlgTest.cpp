/*
 * These tests lay pictures into the tile dialog and check the cell rectangles it computes
 * (m_tileRects, in window pixels) and the colours it renders. The fixture gives cells 0 to 6 solid
 * 40x30 pictures in seven colours and cell 9 a 20x60 portrait; the other cells hold no picture.
 * Open hands over the chosen cells, shows the dialog, resizes it and flushes posted events so the
 * layout runs before any check.
 */
#include "browser/ui/CTileDlg.h"

#include "tests/browser/PictureFixtures.h"
#include "tests/platform/ui/QtTestApp.h"
#include "tests/support/RectPrinter.h"

#include <QTest>

#include <gtest/gtest.h>

#include <array>

namespace {

class TileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::white};
        for (std::size_t i = 0; i < 7; ++i)
            cells[i].picture = SolidPicture(40, 30, colours[i]);
        cells[9].picture = SolidPicture(20, 60, Qt::darkGreen); // portrait
    }

    void Open(CTileDlg& dialog, std::vector<const ImageCell*> chosen, QSize size = {1000, 700}) {
        dialog.SetPictures(chosen);
        dialog.show();
        // A maximised or full-screen state would override the resize, and the size assertion below
        // would fail.
        dialog.setWindowState(Qt::WindowNoState);
        dialog.resize(size);
        // The layout runs from posted resize events, so they are delivered here before the
        // rectangles are read.
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(dialog.size(), size);
    }

    std::array<ImageCell, kCellCount> cells;
};

TEST_F(TileDialogTest, CellTablesFollowTheSizeAndTheCount) {
    CTileDlg two;
    Open(two, {&cells[0], &cells[1]});
    EXPECT_EQ(two.windowTitle(), "Tile");
    // Two pictures split the width with a 4-pixel gap at the middle: 0 to 498 and 502 to 1000,
    // each the full 700 high.
    EXPECT_EQ(two.m_tileRects, (std::vector<Rect>{{0, 0, 498, 700}, {502, 0, 1000, 700}}));

    CTileDlg six;
    Open(six, {&cells[0], &cells[1], &cells[2], &cells[3], &cells[4], &cells[5]});
    EXPECT_EQ(six.m_tileRects.size(), 6u);
    // Six pictures make three columns and two rows. The second cell spans about a third of 1000
    // across and 0 to 348 down, that is 700/2 less half the gap.
    EXPECT_EQ(six.m_tileRects[1], (Rect{334, 0, 665, 348}));
    // A later resize (maximising can end after the dialog is shown) lays the cells out again.
    six.resize(1300, 900);
    QCoreApplication::sendPostedEvents();
    // For 1300x900 the last cell starts at (2*1300+8)/3 = 869 across and 900/2+2 = 452 down.
    EXPECT_EQ(six.m_tileRects[5], (Rect{(2 * 1300 + 8) / 3, 452, 1300, 900}));
    const QImage shown = Rendered(six);
    // The point 1100,700 falls in the sixth cell, which shows the magenta of cells[5].
    EXPECT_EQ(ColourAt(shown, 1100, 700), QColor(Qt::magenta));

    CTileDlg seven;
    Open(seven, {&cells[0], &cells[1], &cells[2], &cells[3], &cells[4], &cells[5], &cells[6]});
    // A seventh picture is dropped: the count and the cell table both stop at 6.
    EXPECT_EQ(seven.m_count, 6);
    EXPECT_EQ(seven.m_tileRects.size(), 6u);
}

// Three pictures get a 2x2 grid filled in the order given, so the fourth cell stays grey.
TEST_F(TileDialogTest, ThreePicturesInSlotOrderLeaveTheLastCellGrey) {
    CTileDlg dialog;
    Open(dialog, {&cells[2], &cells[5], &cells[9]});
    ASSERT_EQ(dialog.m_tileRects.size(), 4u);
    const QImage shown = Rendered(dialog);
    EXPECT_EQ(ColourAt(shown, 249, 174), QColor(Qt::blue));      // top left: slot 2
    EXPECT_EQ(ColourAt(shown, 751, 174), QColor(Qt::magenta));   // top right: slot 5
    // The 20x60 portrait is fitted to its cell's height, which leaves grey bands left and right of
    // it.
    EXPECT_EQ(ColourAt(shown, 249, 526), QColor(Qt::darkGreen)); // bottom left: slot 9, portrait
    EXPECT_EQ(ColourAt(shown, 100, 526), kGrey);                 // with grey bands beside it
    EXPECT_EQ(ColourAt(shown, 751, 526), kGrey);                 // bottom right: no picture
    EXPECT_NE(ColourAt(shown, 500, 174), kGrey);                 // the gap shows the background
}

// A chosen cell without a picture still gets a grey cell. With no pictures at all there are no
// cells and only the background shows.
TEST_F(TileDialogTest, EmptyPictureStaysGreyAndNoPictureShowsNothing) {
    CTileDlg dialog;
    Open(dialog, {&cells[0], &cells[15]}); // cell 15 holds no picture
    const QImage shown = Rendered(dialog);
    EXPECT_EQ(ColourAt(shown, 249, 350), QColor(Qt::red));
    EXPECT_EQ(ColourAt(shown, 751, 350), kGrey);

    CTileDlg none;
    Open(none, {});
    EXPECT_TRUE(none.m_tileRects.empty());
    EXPECT_NE(ColourAt(Rendered(none), 500, 350), kGrey);
}

// One 1:3 picture fitted to 700 high is about 233 wide, centred from about 384 to 617. So x 380
// and 620 fall in grey.
TEST_F(TileDialogTest, OnePictureFillsTheWindowFittedAndCentred) {
    CTileDlg dialog;
    Open(dialog, {&cells[9]}); // 1:3 in 1000 x 700: 233 wide, centred
    const QImage shown = Rendered(dialog);
    EXPECT_EQ(ColourAt(shown, 500, 350), QColor(Qt::darkGreen));
    EXPECT_EQ(ColourAt(shown, 500, 0), QColor(Qt::darkGreen));
    EXPECT_EQ(ColourAt(shown, 380, 350), kGrey);
    EXPECT_EQ(ColourAt(shown, 620, 350), kGrey);
}

} // namespace
