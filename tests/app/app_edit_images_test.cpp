// The frame's Edit Images command and the picture actions' editor: the Edit Pictures dialog opens
// on the current study's first picture (or the one asked for) and the view reloads when it closes.

#include "app/AppPictureActions.h"
#include "app/CMainFrame.h"
#include "app/EditImagesCommand.h"
#include "editor/EditCommands.h"
#include "editor/ui/CEditPicDlg.h"
#include "services/CommandIds.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "tests/editor/EditorTestSupport.h"
#include "tests/platform/ui/QtTestApp.h"

#include "app_fake_panes.h"

#include <QApplication>
#include <QTimer>

namespace {

class EditImagesTest : public EditorStudy {
protected:
    void SetUp() override {
        EditorStudy::SetUp();
        messages_ = ui::ScriptedMessageBoxService::Install(messageScope_);
        frame_ = std::make_unique<CMainFrame>();
        frame_->SetPanes(panes_.Factories());
        ASSERT_TRUE(frame_->Create());
    }
    void TearDown() override {
        frame_.reset();
        g_curPatient.Clear();
        EditorStudy::TearDown();
    }

    // Runs `command` while the dialog it opens is answered by `inDialog` and then closed; returns
    // the picture that the open dialog edited (-1: no dialog opened).
    int RunWithDialog(const std::function<void()>& command,
                      const std::function<void(CEditPicDlg&)>& inDialog = {}) {
        int edited = -1;
        // A timer of this scope: it never fires after the command when no dialog ran.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CEditPicDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            edited = dialog->Session().CurPic();
            if (inDialog)
                inDialog(*dialog);
            dialog->OnCommand(editcmd::kClose);
        });
        timer.start(0);
        command();
        return edited;
    }

    std::unique_ptr<ui::ScopedMessageBoxService> messageScope_;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> messages_;
    CapturedOutput output_;
    FakePanes panes_;
    std::unique_ptr<CMainFrame> frame_;
    AppPictureActions actions_;
};

TEST_F(EditImagesTest, WithoutAPatientOrAPictureNothingOpens) {
    EXPECT_EQ(RunWithDialog([&] { OnEditImages(actions_); }), -1);
    PatientRecord patient{};
    patient.PatientID = kPatient;
    StudyRecord study{};
    study.StudyID = kStudy;
    g_curPatient.Build(patient, 1, &study, 0, nullptr);
    EXPECT_EQ(RunWithDialog([&] { OnEditImages(actions_); }), -1);
    EXPECT_EQ(panes_.view->loads, 0);
}

TEST_F(EditImagesTest, EditImagesOpensOnTheFirstPictureAndTheViewReloadsAfterwards) {
    WriteStudy(3, g_curPatient);
    frame_->SetCommandHandler(cmd::kEditImages, [this] { OnEditImages(actions_); });
    EXPECT_EQ(RunWithDialog([&] { frame_->OnCommand(cmd::kEditImages); },
                            [](CEditPicDlg& dialog) {
                                dialog.OnCommand(editcmd::kRotate90);
                                dialog.OnCommand(editcmd::kSave);
                            }),
              0);
    EXPECT_EQ(panes_.view->loads, 1);
    EXPECT_EQ(FileHistory(0).saveNum, 1u);
    // The view's double click asks for its slot's picture.
    EXPECT_EQ(RunWithDialog([&] { actions_.EditPicture(2); }), 2);
    EXPECT_EQ(panes_.view->loads, 2);
    EXPECT_TRUE(messages_->shown.empty());
}

} // namespace
