// Comparing and marking pictures on the program's own main window: a "4 * 5" study of eight
// pictures selected whole, tiled, played as a slide show, and the teeth of its first picture marked,
// stored and shown again after other clicks and after a restart.
#include "acquire/StoreNewImage.h"
#include "app/CDiComApp.h"
#include "browser/TeethChart.h"
#include "browser/ui/CDiComView.h"
#include "browser/ui/CPlayDlg.h"
#include "browser/ui/CShowInfo.h"
#include "browser/ui/CTeethLocationDlg.h"
#include "browser/ui/CTileDlg.h"
#include "browser/ui/PatientTreeItemModel.h"
#include "imagestore/StoreOutput.h"
#include "platform/ui/ControlId.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/PatientDb.h"
#include "records/SearchResultList.h"
#include "services/CommandIds.h"
#include "services/ImageSource.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "DatabaseEnvironment.h"
#include "ScenarioSupport.h"
#include "app_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

// Picture n: 24-bit, 40 x 30, one colour of its own.
const QColor kColours[] = {Qt::red,  Qt::green,   Qt::blue,  Qt::yellow,
                           Qt::cyan, Qt::magenta, Qt::white, QColor(128, 64, 0)};
// The grey a tile cell with no picture shows: five selected pictures fill six cells, so the sixth
// is expected to be this colour.
const QColor kGrey(192, 192, 192);

// Builds picture n as 40 x 30 pixels at 24 bits, every pixel kColours[n]; n must lie in 0..7, the
// eight entries of the table.
CDib Picture(int n) {
    CDib picture;
    picture.Create(40, 30, 24);
    const QColor c = kColours[n];
    for (int y = 0; y < 30; ++y) {
        // Rows start at y * GetStride() rather than y * 120, so any padding the picture keeps
        // after a row's 120 pixel bytes is skipped.
        std::uint8_t* row = picture.GetBits() + std::size_t(y) * picture.GetStride();
        for (int x = 0; x < 40; ++x) {
            // Each pixel's three bytes run blue, green, red; QColor(128, 64, 0) is written as 0,
            // 64, 128.
            row[3 * x] = std::uint8_t(c.blue());
            row[3 * x + 1] = std::uint8_t(c.green());
            row[3 * x + 2] = std::uint8_t(c.red());
        }
    }
    return picture;
}

// Stores eight pictures through the program's own store, then runs the main window against them;
// imageIds_ keeps their ids in the order g_curPatient lists them.
class CompareScenarioTest : public ProgramFolderTest {
protected:
    // Today's patient with a "4 * 5" study of eight pictures.
    void MakeStudy() {
        // The database is open only while the study is made; it is closed and g_curPatient cleared
        // so the program's run starts with no patient in memory.
        ASSERT_TRUE(g_patientDb.Connect());
        // The request fills g_curPatient, and StoreNewImage adds each picture to that patient; its
        // count is read back at 253.
        DbRequest patient = NewPatientRequest("Carla", "Diaz", 1, &g_curPatient);
        ASSERT_TRUE(DoDbRequest(patient));
        for (int n = 0; n < 8; ++n)
            ASSERT_TRUE(StoreNewImage(Picture(n), SRC_XRAY));
        // imageIds_[0] is taken as the picture of slot 0, the one whose teeth are marked later.
        for (std::uint32_t i = 0; i < g_curPatient.GetImageCount(); ++i)
            imageIds_.push_back(g_curPatient.GetImage(std::int32_t(i))->ImageID);
        ASSERT_EQ(imageIds_.size(), 8u);
        g_patientDb.Close();
        g_curPatient.Clear();
    }
    // Marked teeth are kept as their codes written one after another: 11, 21 and 36 give "112136".
    static std::string Location(std::int32_t imageId) {
        return QueryText("SELECT ILocation FROM Image WHERE ImageID = " + std::to_string(imageId));
    }
    static QCheckBox* Tooth(QWidget* dialog, int code) {
        return ui::FindControl<QCheckBox>(dialog, ToothBoxes()[std::size_t(ToothIndexOf(code))].controlId);
    }
    // Codes come back in ToothBoxes order, not click order, so the expected {11, 21, 36} also
    // checks that table's order.
    static std::vector<int> CheckedTeeth(QWidget* dialog) {
        std::vector<int> codes;
        for (const ToothBox& box : ToothBoxes())
            if (ui::FindControl<QCheckBox>(dialog, box.controlId)->isChecked())
                codes.push_back(box.code);
        return codes;
    }

    std::vector<std::int32_t> imageIds_;
};

TEST_F(CompareScenarioTest, SelectTilePlayAndMarkTeethOnTheMainWindow) {
    MakeStudy();
    env_.duringLoop = [&] {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        CDiComView* view = OpenFirstStudy();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->SlotCount(), 20);
        ASSERT_EQ(view->LoadedCount(), 8);
        const ViewCells& cells = view->Controller().Cells();

        // Select All frames the eight filled slots, and Tile refuses eight.
        frame->OnCommand(cmd::kSelectAll);
        // One bit per slot: 0xFF is slots 0 to 7, the eight filled ones.
        EXPECT_EQ(view->Selection(), 0xFFu);
        QImage shot = view->grab().toImage();
        // Nine slots are read so the empty slot 8 shows that only selected slots get the blue left
        // edge.
        for (int slot = 0; slot < 9; ++slot) {
            const QColor edge = shot.pixelColor(cells.CellRect(slot).left, SlotCentre(view, slot).y());
            EXPECT_EQ(edge == QColor(0, 0, 255), slot < 8) << slot;
        }
        bool tileOpened = false;
        // Fires on the next event pass: if Tile wrongly opened a dialog this runs inside its loop
        // and closes it, so the test cannot hang.
        QTimer::singleShot(0, [&] { // a dialog opened by mistake would be closed here
            if (QWidget* modal = QApplication::activeModalWidget()) {
                tileOpened = true;
                modal->close();
            }
        });
        frame->OnCommand(cmd::kTile);
        // Lets the zero timer run now when no dialog opened, so it cannot fire later and close a
        // dialog opened on purpose.
        QCoreApplication::processEvents();
        ASSERT_EQ(messages_->shown.size(), 1u);
        EXPECT_EQ(messages_->shown[0].text, "Please select no more than six pictures.");
        EXPECT_FALSE(tileOpened);

        // Five selected: 3 x 2 cells, the last one grey.
        QTest::mouseClick(view, Qt::LeftButton, {}, SlotCentre(view, 0));
        for (int slot = 1; slot < 5; ++slot)
            QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, SlotCentre(view, slot));
        // 0x1F is slots 0 to 4, the click and four Control clicks.
        ASSERT_EQ(view->Selection(), 0x1Fu);
        std::vector<QColor> tiled;
        WhenModalOpens([&](QWidget* modal) {
            auto* tile = qobject_cast<CTileDlg*>(modal);
            ASSERT_NE(tile, nullptr);
            ASSERT_EQ(tile->m_tileRects.size(), 6u);
            const QImage cellsShown = tile->grab().toImage();
            for (const Rect& r : tile->m_tileRects)
                tiled.push_back(cellsShown.pixelColor(Centre(r)));
        });
        frame->OnCommand(cmd::kTile);
        EXPECT_EQ(tiled, (std::vector<QColor>{kColours[0], kColours[1], kColours[2], kColours[3], kColours[4],
                                              kGrey}));

        // Play changes the picture on its timer; Stop ends it.
        std::vector<QColor> slides;
        bool stopped = false;
        WhenModalOpens([&](QWidget* modal) {
            auto* play = qobject_cast<CPlayDlg*>(modal);
            ASSERT_NE(play, nullptr);
            // The middle of the picture area, leaving out the play bar at the bottom.
            const QPoint middle(play->width() / 2, (play->height() - kPlayBarHeight) / 2);
            slides.push_back(play->grab().toImage().pixelColor(middle));
            // An interval of 0 makes the next slide come at once; the wait below allows up to 5000
            // ms for it.
            ui::FindControl<QLineEdit>(play, kIdPlayInterval)->setText("0");
            ui::FindControl<QPushButton>(play, kIdPlayChangeInterval)->click();
            QTRY_VERIFY_WITH_TIMEOUT(play->Show().Shown() != 0, 5000);
            slides.push_back(play->grab().toImage().pixelColor(middle));
            ui::FindControl<QPushButton>(play, kIdPlayStop)->click();
            stopped = !play->isVisible();
        });
        frame->OnCommand(cmd::kPlay);
        ASSERT_EQ(slides.size(), 2u);
        EXPECT_EQ(slides[0], kColours[0]);
        EXPECT_NE(slides[1], kColours[0]);
        EXPECT_TRUE(stopped);

        // Picture 1, Teeth Location, 11, 21 and 36, Save.
        QTest::mouseClick(view, Qt::LeftButton, {}, SlotCentre(view, 0));
        frame->OnCommand(cmd::kTeethLocation);
        QDialog* teeth = frame->TeethDialog();
        ASSERT_TRUE(teeth->isVisible());
        EXPECT_EQ(teeth->pos(), QPoint(600, 10));
        EXPECT_EQ(teeth->windowTitle(), "Teeth Location");
        for (int code : {11, 21, 36})
            QTest::mouseClick(Tooth(teeth, code), Qt::LeftButton);
        ui::FindControl<QPushButton>(teeth, kIdSaveTeeth)->click();
        // The Save button writes the marks to the database at once, before the dialog closes.
        EXPECT_EQ(Location(imageIds_[0]), "112136");

        // Another picture shows its own teeth; picture 1 again brings the marks back.
        QTest::mouseClick(view, Qt::LeftButton, {}, SlotCentre(view, 1));
        // Selecting another slot while the dialog stays open reloads its boxes: slot 1 has no
        // marks.
        EXPECT_TRUE(CheckedTeeth(teeth).empty());
        QTest::mouseClick(view, Qt::LeftButton, {}, SlotCentre(view, 0));
        EXPECT_EQ(CheckedTeeth(teeth), (std::vector<int>{11, 21, 36}));
        // Still only the refusal from Tile: marking and switching pictures raised no message.
        EXPECT_EQ(messages_->shown.size(), 1u);
    };
    {
        CDiComApp app(env_, {});
        EXPECT_EQ(app.Run(), 0);
    }

    // After a restart the marks come back with the picture.
    g_curPatient.Clear();
    g_searchResults.Clear();
    env_.duringLoop = [&] {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        CDiComView* view = OpenFirstStudy();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->LoadedCount(), 8);
        QTest::mouseClick(view, Qt::LeftButton, {}, SlotCentre(view, 0));
        frame->OnCommand(cmd::kTeethLocation);
        EXPECT_TRUE(frame->TeethDialog()->isVisible());
        EXPECT_EQ(CheckedTeeth(frame->TeethDialog()), (std::vector<int>{11, 21, 36}));
        EXPECT_TRUE(ui::FindControl<QCheckBox>(frame->TeethDialog(), kIdPermanentSet)->isChecked());
    };
    CDiComApp again(env_, {});
    EXPECT_EQ(again.Run(), 0);
    // Viewing the marks in the second run left the stored location as it was.
    EXPECT_EQ(Location(imageIds_[0]), "112136");
}

} // namespace
