// The editor in the program's own main window, as a user meets it: a double click on a picture of
// the view opens the Edit Pictures dialog on it, edits are undone, redone and saved, and the view
// shows the saved edits while the picture's file keeps its pixels and gains the history.
#include "acquire/StoreNewImage.h"
#include "app/CDiComApp.h"
#include "browser/SeriesLayout.h"
#include "browser/ui/CDiComView.h"
#include "editor/EditCommands.h"
#include "editor/ui/CEditPicDlg.h"
#include "platform/db/DatabaseFile.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/PatientDb.h"
#include "records/SearchResultList.h"
#include "services/ImageSource.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "tests/editor/EditorTestSupport.h"
#include "tests/imagestore/DicomFixture.h"
#include "tests/platform/ui/QtTestApp.h"

#include "DatabaseEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace {

// The pixel bytes of a DICOM file as stored.
std::string PixelData(const std::string& path) {
    const auto file = LoadDicom(path);
    if (!file)
        return {};
    const Uint8* bytes = nullptr;
    unsigned long count = 0;
    if (file->getDataset()->findAndGetUint8Array(DCM_PixelData, bytes, &count).bad() || bytes == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes), count);
}

// Double-clicks slot `slot` of the view and runs `inDialog` on the Edit Pictures dialog it opens,
// which is closed afterwards. False when no dialog opened.
bool EditSlot(CDiComView& view, int slot, const std::function<void(CEditPicDlg&)>& inDialog) {
    bool opened = false;
    QTimer timer; // of this scope: it never fires after the double click
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CEditPicDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        inDialog(*dialog);
        dialog->MenuAction(editcmd::kClose)->trigger();
    });
    timer.start(0);
    view.EnsureLayout();
    const Rect cell = view.Controller().Cells().CellRect(slot);
    QTest::mouseDClick(&view, Qt::LeftButton, {},
                       QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    return opened;
}

class EditScenarioTest : public EditorStudy {
protected:
    void SetUp() override {
        EditorStudy::SetUp();
        messages_ = ui::ScriptedMessageBoxService::Install(messageScope_);
        const std::string source = ORVEX_SOURCE_DIR;
        std::filesystem::copy_file(source + "/res/WinText.ini", "WinText.ini");
        std::filesystem::copy_file(source + "/res/orvex.ini", "orvex.ini");
        db::CreateDatabaseFile("orvex.mdb", testsupport::ReadFile(source + "/res/schema.sql"));
        g_curPatient.Clear();
        g_searchResults.Clear();
    }
    void TearDown() override {
        g_patientDb.Close();
        g_curPatient.Clear();
        g_searchResults.Clear();
        EditorStudy::TearDown();
    }

    std::unique_ptr<ui::ScopedMessageBoxService> messageScope_;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> messages_;
    DatabaseEnvironment env_;
    CapturedOutput output_; // the store's diagnostic lines stay out of the log
};

} // namespace

TEST_F(EditScenarioTest, EditSaveAndReopenAPictureFromTheView) {
    std::string path;
    std::string pixelsBefore;
    std::vector<CDib> stored;
    env_.duringLoop = [&] {
        // A patient with a study of three pictures, shown in the view.
        DbRequest request{};
        request.type = DBREQ_NEW_PATIENT;
        CopyToField(request.patient.FirstName, "Ida");
        CopyToField(request.patient.LastName, "Edit");
        request.study.SAlignment = LAYOUT_4X5;
        request.context = &g_curPatient;
        ASSERT_TRUE(DoDbRequest(request));
        for (int i = 0; i < 3; ++i) {
            stored.push_back(MakePicture(40 + 10 * i, 30, i == 2 ? 24 : 8));
            ASSERT_TRUE(StoreNewImage(stored.back(), SRC_IMPORT));
        }
        CMainFrame* frame = CMainFrame::GetMainFrame();
        ASSERT_NE(frame, nullptr);
        auto* view = qobject_cast<CDiComView*>(frame->m_view);
        ASSERT_NE(view, nullptr);
        view->LoadSeries(&g_curPatient);
        ASSERT_EQ(view->LoadedCount(), 3);
        path = g_curPatient.GetImagePath(2);
        pixelsBefore = PixelData(path);
        ASSERT_FALSE(pixelsBefore.empty());

        ASSERT_TRUE(EditSlot(*view, 2, [&](CEditPicDlg& dialog) {
            EXPECT_EQ(dialog.Session().CurPic(), 2);
            const Rect slot = dialog.Session().SlotRect(2);
            EXPECT_EQ(dialog.ClientArea()->grab().toImage().pixelColor(slot.left, slot.top),
                      QColor(0, 0, 255));
            EXPECT_FALSE(dialog.MenuAction(editcmd::kUndo)->isEnabled());
            for (int command : {editcmd::kRotate90, editcmd::kSmooth, editcmd::kNegative, editcmd::kUndo,
                                editcmd::kRedo, editcmd::kSave})
                dialog.MenuAction(command)->trigger();
            EXPECT_FALSE(dialog.MenuAction(editcmd::kSave)->isEnabled());
        }));
        // The view shows the picture with the saved edits.
        const CDib expected = Applied(stored[2], {{PA_ROTATE90, 0}, {PA_LOWPASS, 0}, {PA_NEGATIVE, 0}});
        EXPECT_TRUE(SamePicture(expected, view->Cells()[2].picture));

        // Opened again, the picture's save can be undone.
        bool undoEnabled = false;
        ASSERT_TRUE(EditSlot(*view, 2, [&](CEditPicDlg& dialog) {
            undoEnabled = dialog.MenuAction(editcmd::kUndo)->isEnabled();
            EXPECT_TRUE(SamePicture(expected, dialog.Session().Working()));
        }));
        EXPECT_TRUE(undoEnabled);
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);

    // The stored pixels were never rewritten; the history holds the three actions in one save.
    EXPECT_EQ(PixelData(path), pixelsBefore);
    CDcmConverter converter;
    PicActions history{};
    ASSERT_EQ(converter.readDealInfo(path, &history), 0);
    ASSERT_EQ(history.saveNum, 1u);
    ASSERT_EQ(history.saves[0].actionNum, 3u);
    EXPECT_EQ(history.saves[0].actions[0].type, PA_ROTATE90);
    EXPECT_EQ(history.saves[0].actions[1].type, PA_LOWPASS);
    EXPECT_EQ(history.saves[0].actions[2].type, PA_NEGATIVE);
    EXPECT_TRUE(messages_->shown.empty());
}
