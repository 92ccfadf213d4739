// The X-ray road through the program's own main window, with the simulated sensor: a 2 x 2 study
// opened from the tree, Image Source -> X-ray, a double click on slot 1, pictures arriving on the
// view's timer until the study is full, each an image row and a DICOM file shown in its slot,
// the blinking slot seen through grab(), and the X-ray Settings dialog showing the sensor id and
// keeping a changed time-out; and an exposure whose picture cannot be stored, reported in a box,
// after which the acquisition has ended.
#include "acquire/XrayAcquisition.h"
#include "acquire/ui/CXraySettingsDlg.h"
#include "app/CDiComApp.h"
#include "app/CMainFrame.h"
#include "browser/ui/CDiComView.h"
#include "platform/ui/ControlId.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "services/CommandIds.h"
#include "settings/Settings.h"

#include "ScenarioSupport.h"
#include "tests/imagestore/StoreTestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>

#include <filesystem>
#include <functional>
#include <set>

namespace {

// Runs `inDialog` on the X-ray Settings dialog once the command has opened it.
void WhenSettingsOpen(std::function<void(CXraySettingsDlg&)> inDialog) {
    WhenModalOpens([inDialog = std::move(inDialog)](QWidget* modal) {
        if (auto* dialog = qobject_cast<CXraySettingsDlg*>(modal))
            inDialog(*dialog);
    });
}

class XrayScenarioTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // Today's patient with a new 2 x 2 study.
        ASSERT_TRUE(g_patientDb.Connect());
        DbRequest r = NewPatientRequest("Anna", "Berg", 2);
        ASSERT_TRUE(DoDbRequest(r));
        patientId_ = r.patient.PatientID;
        g_patientDb.Close();
        g_curPatient.Clear();
    }

    std::int32_t patientId_ = 0;
};

} // namespace

TEST_F(XrayScenarioTest, FourExposuresFillANewTwoByTwoStudy) {
    std::vector<std::string> files;
    std::set<std::uint32_t> blinkColours;
    env_.duringLoop = [&] {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        auto* view = qobject_cast<CDiComView*>(frame->m_view);
        ASSERT_NE(view, nullptr);

        // Open the patient from the tree.
        auto* tree = frame->findChild<QTreeView*>(QStringLiteral("1007"));
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->model()->rowCount(), 1);
        emit tree->doubleClicked(tree->model()->index(0, 0));
        ASSERT_EQ(g_curPatient.GetPatient().PatientID, patientId_);
        ASSERT_EQ(view->SlotCount(), 4);

        // Image Source -> X-ray: the simulated sensor opens.
        frame->MenuAction(cmd::kSourceXray)->trigger();
        EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(),
                  " X-ray initialized. Please double click to acquire pictures.");
        EXPECT_TRUE(frame->MenuAction(cmd::kSourceXray)->isChecked());
        EXPECT_EQ(ReadIniString("XraySensorID"), "120735");

        // A double click on slot 1 starts the acquisition and its timer.
        view->EnsureLayout();
        DoubleClickAt(view, SlotCentre(view, 0));
        EXPECT_TRUE(view->IsAcquiring());
        EXPECT_TRUE(view->AcquisitionTimerActive());
        EXPECT_EQ(frame->statusBar()->currentMessage(), "");
        EXPECT_FALSE(frame->MenuAction(cmd::kXraySettings)->isEnabled());

        // The timer's ticks, driven here: each picture arrives and the next slot blinks.
        for (int tick = 0; tick < 40 && view->AcquisitionTimerActive(); ++tick) {
            view->OnTimer();
            const auto& blink = view->Controller().Blink();
            if (!blink)
                continue;
            const QImage shot = view->grab().toImage();
            const QColor seen = shot.pixelColor(Centre(view->Controller().Cells().CellRect(blink->slot)));
            EXPECT_EQ(seen, QColor(QRgb(blink->rgb))) << "tick " << tick;
            EXPECT_EQ(blink->slot, static_cast<int>(g_curPatient.GetImageCount()));
            blinkColours.insert(blink->rgb);
        }
        EXPECT_FALSE(view->AcquisitionTimerActive());
        EXPECT_FALSE(view->IsAcquiring());
        EXPECT_EQ(view->LoadedCount(), 4);
        EXPECT_TRUE(frame->MenuAction(cmd::kXraySettings)->isEnabled());
        // Every slot shows its picture: none is left grey.
        const QImage shot = view->grab().toImage();
        for (int slot = 0; slot < 4; ++slot) {
            const Rect shown = view->Controller().Cells().DisplayRect(slot);
            EXPECT_NE(shot.pixelColor(Centre(shown)), QColor(192, 192, 192)) << slot;
        }
        for (std::int32_t i = 0; i < 4; ++i)
            files.push_back(g_curPatient.GetImagePath(i));

        // X-ray Settings shows the sensor's id; a changed time-out is saved and shown again.
        std::string shownId;
        WhenSettingsOpen([&](CXraySettingsDlg& dialog) {
            shownId =
                ui::FindControl<QLineEdit>(&dialog, CXraySettingsDlg::kIdSensorId)->text().toStdString();
            ui::FindControl<QLineEdit>(&dialog, CXraySettingsDlg::kIdTimeout)->setText("9");
            ui::FindControl<QPushButton>(&dialog, CXraySettingsDlg::kIdOk)->click();
        });
        frame->OnCommand(cmd::kXraySettings);
        EXPECT_EQ(shownId, "120735");
        EXPECT_EQ(ReadIniInt("XrayTimeout"), 9);
        std::string shownTimeout;
        WhenSettingsOpen([&](CXraySettingsDlg& dialog) {
            shownTimeout =
                ui::FindControl<QLineEdit>(&dialog, CXraySettingsDlg::kIdTimeout)->text().toStdString();
            ui::FindControl<QPushButton>(&dialog, CXraySettingsDlg::kIdCancel)->click();
        });
        frame->OnCommand(cmd::kXraySettings);
        EXPECT_EQ(shownTimeout, "9");
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(blinkColours, (std::set<std::uint32_t>{0xC0C0C0, 0x004000}));
    EXPECT_TRUE(messages_->shown.empty());

    // Four image rows of kind X-ray, each with a DICOM file of the corrected 8-bit frame.
    ASSERT_TRUE(g_patientDb.Connect());
    EXPECT_EQ(QueryNumber("SELECT count(*) FROM Image WHERE AcquireMode = 1 AND ImageType = 'X-ray' AND "
                          "IDeleted = 0"),
              4);
    ASSERT_EQ(files.size(), 4u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        int code = -1;
        const std::string dump = RunProgram({"/usr/bin/dcmdump", file}, &code);
        EXPECT_EQ(code, 0);
        EXPECT_NE(dump.find("(0028,0010) US 1450"), std::string::npos); // Rows
        EXPECT_NE(dump.find("(0028,0011) US 908"), std::string::npos);  // Columns
        EXPECT_NE(dump.find("(0028,0100) US 8"), std::string::npos);    // BitsAllocated
    }
}

TEST_F(XrayScenarioTest, AnExposureThatCannotBeStoredIsReportedAndEndsTheAcquisition) {
    // A file named Images in the program folder: no picture file can be written.
    testsupport::WriteFile("Images", "not a folder");
    int ticks = 0;
    env_.duringLoop = [&] {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        CDiComView* view = OpenFirstStudy();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->SlotCount(), 4);
        frame->MenuAction(cmd::kSourceXray)->trigger();
        view->EnsureLayout();
        DoubleClickAt(view, SlotCentre(view, 0));
        ASSERT_TRUE(view->AcquisitionTimerActive());

        for (; ticks < 40 && view->AcquisitionTimerActive(); ++ticks)
            view->OnTimer();
        EXPECT_FALSE(view->AcquisitionTimerActive());
        EXPECT_FALSE(view->IsAcquiring());
        EXPECT_EQ(view->LoadedCount(), 0);
        EXPECT_EQ(g_curPatient.GetImageCount(), 0u);
        EXPECT_TRUE(frame->MenuAction(cmd::kXraySettings)->isEnabled());
        const QImage shot = view->grab().toImage();
        EXPECT_EQ(shot.pixelColor(SlotCentre(view, 0)), QColor(192, 192, 192));
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
    EXPECT_LT(ticks, 40);
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, kXrayNotStoredMessage);

    // The one exposure's row is marked deleted; no live row stands for a picture.
    ASSERT_TRUE(g_patientDb.Connect());
    EXPECT_EQ(QueryNumber("SELECT count(*) FROM Image WHERE IDeleted = 0"), 0);
    EXPECT_EQ(QueryNumber("SELECT count(*) FROM Image WHERE IDeleted = 1 AND AcquireMode = 1"), 1);
}
