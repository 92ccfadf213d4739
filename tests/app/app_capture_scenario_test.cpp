// Video capture and scanning on the program's own main window, with the staged folder's simulated
// camera, camera button and scanner: the camera source chosen, a double click on an empty slot
// opens the Video Capture dialog with the live picture, Capture and a press of the camera's button
// store two pictures that the view shows once the dialog has closed (a press made before the
// dialog opened stores none); then the scanner source opens the scanner's setup form whole, scans
// the simulated chart and Save & Exit stores it.
#include "acquire/ui/CScanDlg.h"
#include "acquire/ui/CVideoCaptureDlg.h"
#include "acquire/ui/ScannerDialogs.h"
#include "acquire/ui/VideoCaptureViews.h"
#include "app/CDiComApp.h"
#include "browser/ui/CDiComView.h"
#include "imagestore/ImagePath.h"
#include "platform/cambutton/SimCamButton.h"
#include "platform/ui/ControlId.h"
#include "records/DoDbRequest.h"
#include "services/CommandIds.h"

#include "ScenarioSupport.h"

#include <QAction>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;

const QColor kEmptySlot(192, 192, 192);

class CaptureScenarioTest : public ProgramFolderTest {
protected:
    // SANE finds no scanner of the machine: its configuration names no backend. It reads the
    // folder once per process, so it is set for the whole suite.
    static void SetUpTestSuite() {
        s_saneConfig.emplace();
        testsupport::WriteFile(s_saneConfig->Path() / "dll.conf", "\n");
        ::setenv("SANE_CONFIG_DIR", s_saneConfig->Path().c_str(), 1);
    }
    static void TearDownTestSuite() {
        ::unsetenv("SANE_CONFIG_DIR");
        s_saneConfig.reset();
    }
    static inline std::optional<testsupport::ScratchDir> s_saneConfig;

    // Today's patient with an empty 2 * 2 study.
    void MakePatient() {
        ASSERT_TRUE(g_patientDb.Connect());
        DbRequest patient = NewPatientRequest("Dora", "Engel", 2);
        ASSERT_TRUE(DoDbRequest(patient));
        patientId_ = patient.patient.PatientID;
        studyId_ = patient.study.StudyID;
        g_patientDb.Close();
    }
    static std::int64_t Pictures(const char* type, int mode) {
        return QueryNumber("SELECT count(*) FROM Image WHERE IDeleted = 0 AND ImageType = '" +
                           std::string(type) + "' AND AcquireMode = " + std::to_string(mode));
    }
    static bool SlotShowsAPicture(CDiComView* view, int slot) {
        const QPoint at = SlotCentre(view, slot);
        return view->grab().toImage().pixelColor(at) != kEmptySlot;
    }

    std::int32_t patientId_ = 0;
    std::int32_t studyId_ = 0;
};

TEST_F(CaptureScenarioTest, CaptureTwoPicturesAndScanOneOnTheMainWindow) {
    MakePatient();
    env_.duringLoop = [&] {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        CDiComView* view = OpenFirstStudy();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->SlotCount(), 4);
        ASSERT_EQ(view->LoadedCount(), 0);

        // Image Source, IntraCamera.
        frame->OnCommand(cmd::kSourceCamera);
        EXPECT_TRUE(frame->MenuAction(cmd::kSourceCamera)->isChecked());
        EXPECT_EQ(frame->statusBar()->currentMessage(), " Ready to grab pictures from intraoral camera.");

        // A press of the camera's button (the signal the simulated button answers) while no
        // Video Capture dialog waits for it is dropped: it stores no picture when one opens.
        const int pressesSeen = SimCamButton::Shared()->PressesSeen();
        ASSERT_EQ(std::raise(SIGUSR1), 0);

        // The dialog shows the simulated camera live; Capture stores one picture, and a press of
        // the camera's button another.
        bool captured = false;
        WhenModalOpens([&](QWidget* modal) {
            auto* capture = qobject_cast<CVideoCaptureDlg*>(modal);
            ASSERT_NE(capture, nullptr);
            EXPECT_EQ(capture->windowTitle(), "Video Capture");
            ASSERT_TRUE(QTest::qWaitFor([&] { return capture->Video()->FramesShown() >= 2; }, 30000));
            const QImage live = capture->Video()->grab().toImage();
            EXPECT_NE(live.pixelColor(live.width() / 8, live.height() / 2),
                      live.pixelColor(live.width() * 7 / 8, live.height() / 2));
            QTest::mouseClick(ui::FindControl<QPushButton>(capture, CVideoCaptureDlg::kIdCapture),
                              Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return g_curPatient.GetImageCount() == 1; }, 30000));
            ASSERT_EQ(std::raise(SIGUSR1), 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return g_curPatient.GetImageCount() == 2; }, 30000));
            EXPECT_EQ(SimCamButton::Shared()->PressesSeen(), pressesSeen + 1);
            const QImage preview = capture->Preview()->grab().toImage();
            EXPECT_NE(preview.pixelColor(preview.width() / 2, preview.height() / 2), kEmptySlot);
            captured = true;
            QTest::mouseClick(ui::FindControl<QPushButton>(capture, CVideoCaptureDlg::kIdCloseDialog),
                              Qt::LeftButton);
        });
        DoubleClickAt(view, SlotCentre(view, 0));
        ASSERT_TRUE(captured);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Shown once the dialog has closed: the view reloaded the patient.
        EXPECT_EQ(view->LoadedCount(), 2);
        EXPECT_EQ(SimCamButton::Shared()->PressesSeen(), pressesSeen + 1);
        EXPECT_TRUE(SlotShowsAPicture(view, 0));
        EXPECT_TRUE(SlotShowsAPicture(view, 1));
        EXPECT_FALSE(SlotShowsAPicture(view, 2));

        // Image Source, Scanner: Scan for Image, then Save & Exit with Yes.
        frame->OnCommand(cmd::kSourceScanner);
        EXPECT_TRUE(frame->MenuAction(cmd::kSourceScanner)->isChecked());
        bool scanned = false;
        WhenModalOpens([&](QWidget* modal) {
            auto* scan = qobject_cast<CScanDlg*>(modal);
            ASSERT_NE(scan, nullptr);
            // Set Up & Scan opens the scanner's form whole, as wide as its widest row with nothing
            // to scroll across; cancelled, it scans nothing.
            bool setUp = false;
            QTimer poll; // gone with this scope, whatever ends it
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* setup = qobject_cast<ScannerSetupDlg*>(QApplication::activeModalWidget());
                if (setup == nullptr)
                    return;
                poll.stop();
                auto* scroll = setup->findChild<QScrollArea*>();
                ASSERT_NE(scroll, nullptr);
                EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
                EXPECT_GE(scroll->viewport()->width(), scroll->widget()->sizeHint().width());
                EXPECT_LE(setup->frameGeometry().width(), setup->screen()->availableGeometry().width());
                setUp = true;
                setup->reject();
            });
            poll.start(1);
            QTest::mouseClick(ui::FindControl<QPushButton>(scan, CScanDlg::kIdSetupScan), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return setUp && !scan->IsScanning(); }, 30000));
            EXPECT_FALSE(scan->Controller().IsPending());
            QTest::mouseClick(ui::FindControl<QPushButton>(scan, CScanDlg::kIdScanForImage), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return scan->Controller().IsPending(); }, 30000));
            messages_->answers.push_back(ui::MsgResult::Yes);
            QTest::mouseClick(ui::FindControl<QPushButton>(scan, CScanDlg::kIdSaveExit), Qt::LeftButton);
            scanned = !scan->isVisible();
        });
        DoubleClickAt(view, SlotCentre(view, 2));
        EXPECT_TRUE(scanned);
        EXPECT_EQ(view->LoadedCount(), 3);
        EXPECT_TRUE(SlotShowsAPicture(view, 2));
        ASSERT_EQ(messages_->shown.size(), 1u);
        EXPECT_EQ(messages_->shown[0].text, "Do you want to save the picture?");
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);

    EXPECT_EQ(Pictures("IntraCamera", 2), 2);
    EXPECT_EQ(Pictures("Scanner", 4), 1);
    const std::int64_t first = QueryNumber("SELECT min(ImageID) FROM Image");
    for (std::int64_t id = first; id < first + 3; ++id)
        EXPECT_TRUE(fs::exists(
            GetImageFilePath(std::uint32_t(patientId_), std::uint32_t(studyId_), std::uint32_t(id))))
            << id;
    // The camera and the scanner are written as the default source in turn.
    EXPECT_NE(testsupport::ReadFile("orvex.ini").find("DefaDevice=4"), std::string::npos);
}

} // namespace
