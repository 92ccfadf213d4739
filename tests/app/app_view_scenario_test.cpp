// The first road through the program, on its own main window: today's patient in the tree, its
// study opened into the picture view with the saved edits applied, clicks that select and fill the
// panel, a picture deleted, and a JPEG and a TIFF imported into the next slots.
#include "app/AppEnvironment.h"
#include "app/CDiComApp.h"
#include "browser/ui/CDiComView.h"
#include "browser/ui/CShowInfo.h"
#include "browser/ui/PatientTreeItemModel.h"
#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"
#include "imagestore/StoreOutput.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/FileDialogService.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/PatientDb.h"
#include "records/SearchResultList.h"
#include "services/CommandIds.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "DatabaseEnvironment.h"
#include "ScenarioSupport.h"
#include "app_test_support.h"
#include "tests/platform/dib/LibraryFixtures.h"

#include <QAction>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include <deque>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Picture n: 8-bit, 48 x 32, its left half grey 10 + 20 n and its right half 200.
CDib Picture(int n) {
    // Rows are addressed through GetStride() rather than the width of 48, so any padding at the
    // end of a row is never written into. Example: n = 0, 1 and 2 give left halves of grey 10, 30
    // and 50, the values the test later reads back from slots 1 and 2.
    CDib picture;
    picture.Create(48, 32, 8);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            picture.GetBits()[std::size_t(y) * picture.GetStride() + std::size_t(x)] =
                x < 24 ? std::uint8_t(10 + 20 * n) : std::uint8_t(200);
    return picture;
}

// Each test gets a program folder with the TIFF converter linked in, and a file dialog that
// answers from chosenFiles_. MakeTodaysPatient fills the database and the image files before the
// program is started.
class ViewScenarioTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // The TIFF converter beside the program.
        fs::create_symlink(fs::path(ORVEX_PROGRAM_DIR) / "readtif", "readtif");
        // The queued dialog answers from chosenFiles_. The scenario expects the deque to be empty
        // after two imports, so each dialog that opens takes one entry.
        ui::SetFileDialogService(std::make_unique<QueuedFileDialog>(chosenFiles_));
    }
    void TearDown() override {
        // The dialog service is cleared before the base tear-down, undoing SetUp in reverse order.
        ui::SetFileDialogService(nullptr);
        ProgramFolderTest::TearDown();
    }

    // Today's patient with a 2 * 2 study of three pictures; the first with a saved rotation.
    void MakeTodaysPatient() {
        ASSERT_TRUE(g_patientDb.Connect());
        // The study is made with a size of 2, which the scenario sees as four slots. Three
        // pictures are added below, so one slot stays empty.
        DbRequest patient = NewPatientRequest("Anna", "Baker", 2);
        ASSERT_TRUE(DoDbRequest(patient));
        patientId_ = patient.patient.PatientID;
        studyId_ = patient.study.StudyID;
        for (int n = 0; n < 3; ++n) {
            DbRequest image{};
            image.type = DBREQ_NEW_IMAGE;
            image.image.PatientID = patientId_;
            image.image.StudyID = studyId_;
            image.image.AcquireMode = 1;
            CopyToField(image.image.ImageType, "X-ray");
            CopyToField(image.image.IComments, "picture " + std::to_string(n + 1));
            ASSERT_TRUE(DoDbRequest(image));
            // DoDbRequest fills in ImageID. File(n) reads imageIds_[n], so the id must be pushed
            // before the file is written.
            imageIds_.push_back(image.image.ImageID);
            const CDib picture = Picture(n);
            CDcmConverter writer;
            // The DICOM file goes to the path built from the patient, study and image ids. This is
            // the same path File(n) and the program use to find it.
            ASSERT_EQ(writer.convertCdib2Dcm(&picture, File(n), std::uint32_t(studyId_),
                                             std::uint32_t(image.image.ImageID), std::uint32_t(patientId_), 0,
                                             "aa", "bb", "cc"),
                      STORE_OK);
        }
        // Picture 1 is read back with its edit history, turned once, and only the history is
        // saved. The opened view is expected to apply the saved rotation.
        CDcmConverter editor;
        CDib shown;
        PicActions history{};
        ASSERT_EQ(editor.ReadDcmFile(&shown, File(0), &history), STORE_OK);
        const PicAction rotate{PA_ROTATE90, 0};
        ASSERT_EQ(editor.doPicAction(&shown, &history, &rotate), STORE_OK);
        ASSERT_EQ(editor.SaveDcmFile(File(0), &history), STORE_OK);
        g_patientDb.Close();
        g_curPatient.Clear();
    }
    std::string File(int n) const {
        return GetImageFilePath(std::uint32_t(patientId_), std::uint32_t(studyId_),
                                std::uint32_t(imageIds_[n]));
    }
    static std::int64_t Count(const std::string& sql) { return QueryNumber(sql); }

    std::deque<std::string> chosenFiles_;
    std::int32_t patientId_ = 0;
    std::int32_t studyId_ = 0;
    std::vector<std::int32_t> imageIds_;
};

TEST_F(ViewScenarioTest, OpenSelectDeleteAndImportOnTheMainWindow) {
    MakeTodaysPatient();
    // The JPEG is 40 x 30 RGB, with sample 0 at 250 in every pixel and the other samples rising
    // with x. It is expected to land wider than tall, with a strong red at its left edge.
    dibtest::WriteJpeg((dir_ / "photo.jpg").string(), 40, 30, JCS_RGB, 3,
                       [](int x, int, int s) { return s == 0 ? 250u : std::uint32_t(x * 6); });
    dibtest::TiffPage page;
    page.width = 30;
    page.height = 40;
    // The TIFF is 30 x 40, and its value is y * 5, so its top rows are near black. This is checked
    // with qGray below 20.
    page.sample = [](int, int y, int) { return std::uint32_t(y * 5); };
    ASSERT_TRUE(dibtest::WriteTiff((dir_ / "scan.tif").string(), {page}));

    // This runs inside the program's event loop, once the main window exists. Its assertions end
    // only this lambda, not the run.
    env_.duringLoop = [&] {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        auto* pane = qobject_cast<CShowInfo*>(frame->m_patientPane);
        auto* view = qobject_cast<CDiComView*>(frame->m_view);
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(view, nullptr);
        // The window gets a fixed size and pending events are processed, so the cell layout, and
        // every pixel position read from grab(), is settled first.
        frame->resize(1245, 800);
        QApplication::processEvents();
        const auto field = [&](int id) { return ui::FindControl<QLineEdit>(pane, id)->text().toStdString(); };

        // Today's patient in the tree, its study under it by date.
        PatientTreeItemModel& nodes = *pane->TreeItems();
        ASSERT_EQ(nodes.rowCount(), 1);
        EXPECT_EQ(nodes.PatientIndex(0).data().toString(), "Anna,Baker");
        const QModelIndex study = nodes.StudyIndex(0, 0);
        EXPECT_EQ(study.data().toString(), "2024-03-05");
        EXPECT_EQ(view->SlotCount(), 0);

        // Double click on the study: four numbered slots, three pictures, the first turned.
        pane->Tree()->expand(nodes.PatientIndex(0));
        pane->Tree()->scrollTo(study);
        // A real double click at the study row's centre is used, so the tree must first be
        // expanded and scrolled to make that row visible.
        DoubleClickAt(pane->Tree()->viewport(), pane->Tree()->visualRect(study).center());
        ASSERT_EQ(g_curPatient.GetPatient().PatientID, patientId_);
        ASSERT_EQ(view->SlotCount(), 4);
        EXPECT_EQ(view->LoadedCount(), 3);
        const ViewCells& cells = view->Controller().Cells();
        QImage shot = view->grab().toImage();
        const Rect first = cells.DisplayRect(0);
        EXPECT_GT(first.Height(), first.Width()); // 32 x 48 once turned
        // This is the horizontal middle of the turned picture, used to sample the top quarter and
        // the bottom quarter of it.
        const int middle = (first.left + first.right) / 2;
        // Turned clockwise, the dark left half of the picture stands at the top.
        EXPECT_EQ(shot.pixelColor(middle, first.top + first.Height() / 4), QColor(10, 10, 10));
        EXPECT_EQ(shot.pixelColor(middle, first.bottom - first.Height() / 4), QColor(200, 200, 200));
        const Rect second = cells.DisplayRect(1);
        EXPECT_GT(second.Width(), second.Height());
        // Three pixels inside the left edge of slot 2 lie in picture 2's left half, which has grey
        // 10 + 20 * 1 = 30.
        EXPECT_EQ(shot.pixelColor(second.left + 3, (second.top + second.bottom) / 2), QColor(30, 30, 30));
        // The cell of slot 3 has no picture, so its centre shows the empty-slot grey.
        EXPECT_EQ(shot.pixelColor(Centre(cells.CellRect(3))), QColor(192, 192, 192));

        // A click frames picture 1 and shows it in the panel; Ctrl adds picture 2.
        const auto centre = [&](int slot) { return SlotCentre(view, slot); };
        QTest::mouseClick(view, Qt::LeftButton, {}, centre(0));
        // Selection is a bit mask with one bit per slot: 0b01 is slot 1 alone, and 0b11 is slots 1
        // and 2.
        EXPECT_EQ(view->Selection(), 0b01u);
        EXPECT_EQ(field(CShowInfo::kImageCommentsId), "picture 1");
        EXPECT_EQ(field(CShowInfo::kImageTypeId), "X-ray");
        QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, centre(1));
        EXPECT_EQ(view->Selection(), 0b11u);
        // The panel follows the most recently clicked picture, even while both are selected.
        EXPECT_EQ(field(CShowInfo::kImageCommentsId), "picture 2");
        shot = view->grab().toImage();
        // Each selected cell shows a blue frame at its left edge, level with the cell's centre.
        for (int slot : {0, 1})
            EXPECT_EQ(shot.pixelColor(cells.CellRect(slot).left, centre(slot).y()), QColor(0, 0, 255))
                << slot;

        // Slot 2 alone, Delete Images, Yes: its row is marked deleted, its file stays, and
        // picture 3 moves up into slot 2.
        QTest::mouseClick(view, Qt::LeftButton, {}, centre(1));
        EXPECT_EQ(view->Selection(), 0b10u);
        // The answer is queued before the command. The scripted box replies from this queue and
        // records each text shown.
        messages_->answers.push_back(ui::MsgResult::Yes);
        frame->OnCommand(cmd::kDeleteImages);
        ASSERT_EQ(messages_->shown.size(), 1u);
        EXPECT_EQ(messages_->shown[0].text, "Delete the selected pictures from the study?");
        EXPECT_EQ(Count("SELECT IDeleted FROM Image WHERE ImageID = " + std::to_string(imageIds_[1])), 1);
        EXPECT_TRUE(fs::exists(File(1)));
        EXPECT_EQ(view->LoadedCount(), 2);
        shot = view->grab().toImage();
        const Rect moved = cells.DisplayRect(1);
        // Slot 2 now shows picture 3, whose left half is grey 10 + 20 * 2 = 50.
        EXPECT_EQ(shot.pixelColor(moved.left + 3, (moved.top + moved.bottom) / 2), QColor(50, 50, 50));

        // Import: the source command, then a double click on an empty slot for each file.
        frame->OnCommand(cmd::kSourceImport);
        EXPECT_TRUE(frame->MenuAction(cmd::kSourceImport)->isChecked());
        EXPECT_FALSE(frame->MenuAction(cmd::kSourceCamera)->isChecked());
        EXPECT_EQ(frame->statusBar()->currentMessage(), " Ready to import pictures from external files.");
        chosenFiles_ = {(dir_ / "photo.jpg").string(), (dir_ / "scan.tif").string()};
        // Slot 4 is clicked both times, but the pictures fill the next free slots. The JPEG lands
        // in slot 3 (DisplayRect(2)) and the TIFF in slot 4, bringing the loaded count from 2 to
        // 4.
        DoubleClickAt(view, centre(3));
        EXPECT_EQ(view->LoadedCount(), 3);
        DoubleClickAt(view, centre(3));
        EXPECT_EQ(view->LoadedCount(), 4);
        EXPECT_TRUE(chosenFiles_.empty());
        shot = view->grab().toImage();
        const Rect jpeg = cells.DisplayRect(2);
        const Rect tiff = cells.DisplayRect(3);
        EXPECT_GT(jpeg.Width(), jpeg.Height());
        EXPECT_GT(tiff.Height(), tiff.Width());
        EXPECT_GT(shot.pixelColor(jpeg.left + 2, (jpeg.top + jpeg.bottom) / 2).red(), 200);
        EXPECT_LT(qGray(shot.pixel((tiff.left + tiff.right) / 2, tiff.top + 1)), 20);
        // The import opens no box: the only message is still the delete question.
        EXPECT_EQ(messages_->shown.size(), 1u);
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);

    EXPECT_EQ(
        Count("SELECT count(*) FROM Image WHERE ImageType = 'Import' AND AcquireMode = 3 AND IDeleted = 0"),
        2);
    EXPECT_EQ(Count("SELECT count(*) FROM Image WHERE IDeleted = 0"), 4);
    EXPECT_EQ(Count("SELECT max(ImageID) FROM Image"), imageIds_.back() + 2);
    for (int id = imageIds_.back() + 1; id <= imageIds_.back() + 2; ++id)
        EXPECT_TRUE(fs::exists(
            GetImageFilePath(std::uint32_t(patientId_), std::uint32_t(studyId_), std::uint32_t(id))));
    // Import is never written as the default source.
    EXPECT_NE(testsupport::ReadFile("orvex.ini").find("DefaDevice=2"), std::string::npos);
}

} // namespace
