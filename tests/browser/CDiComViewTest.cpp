// The picture view's widget: what it paints, the mouse as Qt delivers it, the context menu and
// the layout of a burst of resizes.
#include "ViewTestSupport.h"

#include "browser/SeriesLayout.h"
#include "browser/ui/CDiComView.h"
#include "platform/ui/ControlId.h"
#include "services/CommandIds.h"
#include "services/ImageSource.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "tests/platform/ui/QtTestApp.h"

#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace {

using namespace viewtest;

// The picture view is built at 1000×700 on the view database, with scripted message boxes and a
// language section for the source menu and the delete question. TearDown destroys the view while
// the box service and the database are still in place.
class CDiComViewTest : public ViewDb {
protected:
    void SetUp() override {
        ViewDb::SetUp();
        boxes_ = ui::ScriptedMessageBoxService::Install(boxScope_);
        Put("WinText.ini",
            "[Test]\r\nX_LINE=Roentgen\r\nX_VIDEO=Kamera\r\nX_IMPORT=Datei\r\nX_SCAN=Scanner\r\n"
            "MSG_DELETE_STRING=Delete them?\r\n");
        view_ = std::make_unique<CDiComView>(frame_, actions_);
        view_->resize(1000, 700);
    }
    void TearDown() override {
        view_.reset();
        boxScope_.reset();
        ViewDb::TearDown();
    }
    // LoadPatient makes the study current, then LoadSeries reads its pictures from g_curPatient
    // into the view's slots.
    void Open(const FixtureStudy& s) {
        LoadPatient(s);
        view_->LoadSeries(&g_curPatient);
    }
    // Gives the slot's centre in view coordinates, with integer division: cell {0,0,499,349} gives
    // (249,174).
    QPoint Centre(int slot) const {
        const Rect r = view_->Controller().Cells().CellRect(slot);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    QImage Shot() { return view_->grab().toImage(); }
    // A double click as the window system delivers it: press, release, double click, release.
    void DoubleClick(QPoint at) {
        QTest::mousePress(view_.get(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, at);
        // The double-click event is built by hand with local and global positions and sent
        // directly, between the two releases.
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, view_->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view_.get(), &twice);
        QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, at);
    }

    FakeFrame frame_;
    FakeActions actions_;
    std::unique_ptr<CDiComView> view_;
    std::unique_ptr<ui::ScopedMessageBoxService> boxScope_;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> boxes_;
};

TEST_F(CDiComViewTest, PaintsWhiteViewGreySlotsFittedPicturesNumbersAndFrames) {
    // Three pictures in a 2×2 layout leave slot 3 empty.
    const FixtureStudy s = MakeStudy(LAYOUT_2X2, 3);
    Open(s);
    // SetSelection takes a bit mask with bit i for slot i, so 0b001 selects slot 0 only.
    view_->SetSelection(0b001);
    const QImage shot = Shot();
    const ViewCells& cells = view_->Controller().Cells();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black));          // the outline
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::white));        // the view
    EXPECT_EQ(shot.pixelColor(Centre(3)), QColor(192, 192, 192)); // the empty slot
    // Picture 2 (1 1/2 times as wide as tall) fills its slot's width; grey above and below it.
    const Rect slot = cells.CellRect(1);
    const Rect shown = cells.DisplayRect(1);
    EXPECT_EQ(shown.Width(), slot.Width());
    EXPECT_LT(shown.Height(), slot.Height());
    // Dark near the left edge and light near the right edge of the shown rectangle, so the picture
    // is scaled across the whole slot width.
    EXPECT_EQ(shot.pixelColor(shown.left + 2, (shown.top + shown.bottom) / 2), QColor(30, 30, 30));
    EXPECT_EQ(shot.pixelColor(shown.right - 3, (shown.top + shown.bottom) / 2), QColor(200, 200, 200));
    EXPECT_EQ(shot.pixelColor(Centre(1).x(), slot.top + 2), QColor(192, 192, 192));
    // The selected slot has its blue frame; the others none.
    EXPECT_EQ(shot.pixelColor(cells.CellRect(0).left, Centre(0).y()), QColor(0, 0, 255));
    EXPECT_NE(shot.pixelColor(slot.left, Centre(1).y()), QColor(0, 0, 255));
    // Each slot's number stands under it: some dark pixels in the band below the slot.
    for (int i = 0; i < 4; ++i) {
        const Rect r = cells.CellRect(i);
        int dark = 0;
        // The band is the 15 rows under the slot, from 5 pixels left of its centre to 20 pixels
        // right. More than 5 dark pixels count as a drawn number.
        for (int y = r.bottom + 1; y < r.bottom + 16; ++y)
            for (int x = (r.left + r.right) / 2 - 5; x < (r.left + r.right) / 2 + 20; ++x)
                dark += qGray(shot.pixel(x, y)) < 128;
        EXPECT_GT(dark, 5) << "slot " << i;
    }
}

// A control-click toggles one bit of the mask: slots 0 and 1 give 0b11, and a second click on slot
// 0 leaves 0b10.
TEST_F(CDiComViewTest, MouseSelectsAndTheReleaseAfterADoubleClickDoesNot) {
    const FixtureStudy s = MakeStudy(LAYOUT_2X2, 2);
    Open(s);
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, Centre(0));
    QTest::mouseClick(view_.get(), Qt::LeftButton, Qt::ControlModifier, Centre(1));
    EXPECT_EQ(view_->Selection(), 0b11u);
    EXPECT_EQ(view_->CountSelectedCells(), 2);
    QTest::mouseClick(view_.get(), Qt::LeftButton, Qt::ControlModifier, Centre(0));
    EXPECT_EQ(view_->Selection(), 0b10u);

    DoubleClick(Centre(0));
    // The double click asks the actions to edit picture 0 and clears the selection. The release
    // after it must not select slot 0 again.
    EXPECT_EQ(actions_.calls, (std::vector<std::string>{"edit 0"}));
    EXPECT_EQ(view_->Selection(), 0u);
    // The next click selects as usual.
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, Centre(1));
    EXPECT_EQ(view_->Selection(), 0b10u);
}

TEST_F(CDiComViewTest, ContextMenuCarriesTheSourcesTextsAndStates) {
    // The import source is chosen before any patient is loaded, so item 2 is checked while every
    // item is disabled.
    view_->OnSourceImport();
    QTest::mouseClick(view_.get(), Qt::RightButton, {}, QPoint(10, 10));
    QMenu* menu = view_->ContextMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    const char* texts[] = {"Roentgen", "Kamera", "Datei", "Scanner"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->text(), texts[i]);
        // Each item carries the command id found at its position in kSourceCommands.
        EXPECT_EQ(ui::ControlIdOf(items[i]), kSourceCommands[i]);
        EXPECT_FALSE(items[i]->isEnabled()) << i; // no patient
        EXPECT_EQ(items[i]->isChecked(), i == 2);
    }
    menu->hide();

    LoadPatient(MakeStudy(LAYOUT_2X2, 0));
    QTest::mouseClick(view_.get(), Qt::RightButton, {}, QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // items still points at the first opening's actions, so the menu must reuse them. With a
    // patient loaded the first and third items enable.
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_TRUE(items[2]->isEnabled());
    EXPECT_FALSE(items[3]->isEnabled()); // the scanner, always
    // Triggering the camera item switches the controller's source and moves the frame's check mark
    // from import to camera.
    items[1]->trigger();
    menu->hide();
    EXPECT_EQ(view_->Controller().ImageSource(), SRC_INTRACAMERA);
    EXPECT_TRUE(frame_.checks[cmd::kSourceCamera]);
    EXPECT_FALSE(frame_.checks[cmd::kSourceImport]);
}

// Resizes only mark the layout as stale. The generation rises by one at the next paint, for the
// last size 600×600, and a second paint with no resize lays out nothing.
TEST_F(CDiComViewTest, ABurstOfResizesIsLaidOutOnceWhenPainted) {
    Open(MakeStudy(LAYOUT_4X5, 2));
    const ViewCells& cells = view_->Controller().Cells();
    const std::uint64_t before = cells.LayoutGeneration();
    // Seven resizes, at widths 900, 850, …, 600.
    for (int w = 900; w >= 600; w -= 50)
        view_->resize(w, 600);
    EXPECT_EQ(cells.LayoutGeneration(), before);
    Shot();
    EXPECT_EQ(cells.LayoutGeneration(), before + 1);
    EXPECT_EQ(cells.LaidOutFor(), (Rect{0, 0, 600, 600}));
    Shot();
    EXPECT_EQ(cells.LayoutGeneration(), before + 1);
}

TEST_F(CDiComViewTest, DeleteAsksThroughAMessageBox) {
    const FixtureStudy s = MakeStudy(LAYOUT_2X2, 2);
    Open(s);
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, Centre(0));
    // The queued Yes answers the delete question. The one selected picture is marked IDeleted = 1,
    // and one of the two stays loaded.
    boxes_->answers.push_back(ui::MsgResult::Yes);
    view_->OnDeleteImages();
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].text, "Delete them?");
    EXPECT_EQ(boxes_->shown[0].buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(Count("SELECT count(*) FROM Image WHERE IDeleted = 1"), 1);
    EXPECT_EQ(view_->LoadedCount(), 1);
}

} // namespace
