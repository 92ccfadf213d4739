// The frame's patient commands and its Search command on a real database, with stand-ins for the
// panes; the menu states after a delete on the real frame.
#include "app/CMainFrame.h"
#include "app/PatientCommands.h"
#include "browser/ui/CNewStudyDlg.h"
#include "browser/ui/CPatientInfoDlg.h"
#include "browser/ui/CSearchDlg.h"
#include "platform/ui/ControlId.h"
#include "services/CommandIds.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "app_fake_panes.h"

#include "tests/browser/BrowserFormsFixture.h"
#include "tests/browser/ModalScript.h"
#include "tests/platform/ui/QtTestApp.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace {

using testsupport::WhenModal;
using Calls = std::vector<std::string>;

class PatientCommandsTest : public FormsDb {
protected:
    void SetUp() override {
        FormsDb::SetUp();
        // The confirmation holds two percent signs so the tests can see that each one is replaced
        // by the patient number.
        Put("WinText.ini", "[Test]\r\n"
                           "MSG_DELPAT_CONFIRM=Delete % (again: %)?\r\n"
                           "MSG_DELPAT_COMPLETE=Deleted.\r\n"
                           "MSG_FR_LSISNULL=Both names, please\r\n");
        // Install returns the log of shown boxes and of queued answers; boxScope_ keeps the
        // scripted service in place for the fixture's lifetime.
        boxes_ = ui::ScriptedMessageBoxService::Install(boxScope_);
        anna_ = NewPatient("Anna", "Berg", "P-7");
        MakeCurrent(anna_);
        g_searchResults.AddRow(anna_.patient, anna_.study);
        frame_.pane.curRow = 0;
    }
    // Clicks the push button that carries the given control id in the dialog.
    static void Press(QWidget& dialog, int id) { ui::FindControl<QPushButton>(&dialog, id)->click(); }

    std::unique_ptr<ui::ScopedMessageBoxService> boxScope_;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> boxes_;
    DbRequest anna_{};
};

} // namespace

// Each case traces ReplacePercent: every percent sign of the text becomes the number, a text
// without one is returned as it is, an empty number simply removes the sign, and an empty text
// stays empty.
TEST(PatientCommandTexts, PercentSignsAreReplacedAsPlainText) {
    struct Case {
        std::string text, number, expected;
    };
    const Case cases[] = {
        {"Delete % (again: %)?", "P-7", "Delete P-7 (again: P-7)?"},
        {"Delete the patient?", "P-7", "Delete the patient?"},
        {"Delete %?", "", "Delete ?"},
        {"Delete %?", "50%s %n", "Delete 50%s %n?"}, // the number is never read as a format
        {"", "P-7", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplacePercent(c.text, c.number), c.expected) << c.text;
}

// With No answered, the command stops after the question: the acquisition keeps running, no pane
// is touched, the patient stays current and the database still holds one live patient.
TEST_F(PatientCommandsTest, DeleteAsksWithTheNumberAndNoLeavesEverythingAndTheAcquisition) {
    frame_.view.acquiring = true;
    boxes_->answers.push_back(ui::MsgResult::No);
    OnDeletePatient(frame_);
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].text, "Delete P-7 (again: P-7)?");
    EXPECT_EQ(boxes_->shown[0].buttons, ui::MsgButtons::YesNo);
    EXPECT_TRUE(frame_.view.acquiring);
    EXPECT_TRUE(frame_.view.calls.empty());
    EXPECT_TRUE(frame_.pane.calls.empty());
    EXPECT_TRUE(frame_.teeth.calls.empty());
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, anna_.patient.PatientID);
    EXPECT_EQ(Count("SELECT count(*) FROM Patient WHERE PDeleted = 0"), 1);
}

TEST_F(PatientCommandsTest, DeleteOnYesMarksThePatientAndClearsEveryPane) {
    frame_.view.acquiring = true;
    frame_.teeth.record.ImageID = 33;
    boxes_->answers.push_back(ui::MsgResult::Yes);
    OnDeletePatient(frame_);
    EXPECT_EQ(Count("SELECT PDeleted FROM Patient"), 1);
    EXPECT_EQ(g_searchResults.GetRow(0)->deleted, 1);
    EXPECT_EQ(frame_.pane.calls, (Calls{"tree 0", "row -1", "show none", "image none"}));
    EXPECT_EQ(frame_.teeth.calls, (Calls{"record 0", "teeth"}));
    EXPECT_EQ(frame_.teeth.record.ImageID, 0);
    EXPECT_EQ(frame_.view.calls, (Calls{"stop", "load"}));
    EXPECT_FALSE(frame_.view.acquiring);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, 0);
    ASSERT_EQ(boxes_->shown.size(), 2u);
    EXPECT_EQ(boxes_->shown[1].text, "Deleted.");
    EXPECT_EQ(boxes_->shown[1].buttons, ui::MsgButtons::Ok);
}

// LockDatabase makes the delete request fail; the failure is reported once by the request itself,
// no completion box follows, and the row, list, panes and acquisition keep their state.
TEST_F(PatientCommandsTest, ARefusedDeleteShowsNoCompletionAndChangesNothing) {
    frame_.view.acquiring = true;
    boxes_->answers.push_back(ui::MsgResult::Yes);
    LockDatabase();
    OnDeletePatient(frame_);
    UnlockDatabase();
    EXPECT_EQ(reports_.size(), 1u); // the request's own error
    EXPECT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(Count("SELECT PDeleted FROM Patient"), 0);
    EXPECT_EQ(g_searchResults.GetRow(0)->deleted, 0);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, anna_.patient.PatientID);
    EXPECT_TRUE(frame_.pane.calls.empty());
    EXPECT_TRUE(frame_.teeth.calls.empty());
    EXPECT_TRUE(frame_.view.calls.empty());
    EXPECT_TRUE(frame_.view.acquiring);
}

// With no current patient neither command opens a dialog or a box; processEvents lets any queued
// modal appear before the flag is read.
TEST_F(PatientCommandsTest, WithoutAPatientEditAndDeleteDoNothing) {
    g_curPatient.Clear();
    const auto dialog = WhenModal<QDialog>([](QDialog& d) { d.reject(); });
    OnEditPatient(frame_, nullptr);
    OnDeletePatient(frame_);
    QCoreApplication::processEvents();
    EXPECT_FALSE(*dialog);
    EXPECT_TRUE(boxes_->shown.empty());
    EXPECT_TRUE(frame_.pane.calls.empty());
}

// The view is stopped before the dialog opens, so the Cancel pressed through control 2 still
// leaves it stopped.
TEST_F(PatientCommandsTest, NewPatientStopsTheAcquisitionEvenWhenCancelled) {
    frame_.view.acquiring = true;
    const auto seen = WhenModal<CNewStudyDlg>([](CNewStudyDlg& d) { Press(d, 2); });
    OnNewPatient(frame_, nullptr);
    EXPECT_TRUE(*seen);
    EXPECT_FALSE(frame_.view.acquiring);
    EXPECT_EQ(frame_.view.calls, Calls{"stop"}); // no reload after Cancel
}

// Names typed into controls 1002 and 1003 and accepted with control 1 become the current patient,
// and only then is the view reloaded.
TEST_F(PatientCommandsTest, NewPatientReloadsTheViewAfterOk) {
    g_curPatient.Clear();
    const auto seen = WhenModal<CNewStudyDlg>([](CNewStudyDlg& d) {
        ui::FindControl<QLineEdit>(&d, 1002)->setText("Bo");
        ui::FindControl<QLineEdit>(&d, 1003)->setText("Lind");
        Press(d, 1);
    });
    OnNewPatient(frame_, nullptr);
    EXPECT_TRUE(*seen);
    EXPECT_EQ(frame_.view.calls, (Calls{"stop", "load"}));
    EXPECT_EQ(FieldToString(g_curPatient.GetPatient().FirstName), "Bo");
}

// After the edit the tree is rebuilt and the patient's study row is shown again, carrying the new
// last name.
TEST_F(PatientCommandsTest, EditPatientRebuildsTheTreeAndShowsThePatientsRowAgain) {
    const auto seen = WhenModal<CPatientInfoDlg>([](CPatientInfoDlg& d) {
        ui::FindControl<QLineEdit>(&d, 1003)->setText("Brandt");
        Press(d, 1);
    });
    OnEditPatient(frame_, nullptr);
    EXPECT_TRUE(*seen);
    EXPECT_EQ(frame_.pane.calls, (Calls{"tree 0", "show " + std::to_string(anna_.study.StudyID)}));
    EXPECT_EQ(FieldToString(frame_.pane.shownRow.LastName), "Brandt");
}

// The command looks the patient up in the refilled list instead of trusting the pane's row: Anna
// now sits at row 1, so the pane is moved there before her row is shown.
TEST_F(PatientCommandsTest, EditPatientAfterTheListWasRefilled) {
    // The pane's row now belongs to someone else: the patient's row of the new list is shown.
    const DbRequest bo = NewPatient("Bo", "Lind", "P-8");
    MakeCurrent(anna_);
    g_searchResults.Clear();
    g_searchResults.AddRow(bo.patient, bo.study);
    g_searchResults.AddRow(anna_.patient, anna_.study);
    frame_.pane.curRow = 0;
    // One script serves both runs, but each WhenModal is registered again before its own command.
    const auto ok = [](CPatientInfoDlg& d) { Press(d, 1); };
    WhenModal<CPatientInfoDlg>(ok);
    OnEditPatient(frame_, nullptr);
    EXPECT_EQ(frame_.pane.calls, (Calls{"tree 0", "row 1", "show " + std::to_string(anna_.study.StudyID)}));

    // A new list without the patient: the fields are cleared.
    g_searchResults.Clear();
    g_searchResults.AddRow(bo.patient, bo.study);
    frame_.pane.calls.clear();
    WhenModal<CPatientInfoDlg>(ok);
    OnEditPatient(frame_, nullptr);
    // No row of the list holds Anna, so the pane gets row -1 and nothing to show.
    EXPECT_EQ(frame_.pane.calls, (Calls{"tree 0", "row -1", "show none"}));
}

// Search stops the acquisition before its dialog opens and does not reload the view once control
// 1097 has been pressed.
TEST_F(PatientCommandsTest, SearchStopsTheAcquisitionAndOpensTheDialog) {
    frame_.view.acquiring = true;
    const auto seen = WhenModal<CSearchDlg>([](CSearchDlg& d) { Press(d, 1097); });
    OnSearch(frame_, nullptr);
    EXPECT_TRUE(*seen);
    EXPECT_FALSE(frame_.view.acquiring);
    EXPECT_EQ(frame_.view.calls, Calls{"stop"});
}

TEST_F(PatientCommandsTest, AfterADeleteThePatientsMenuItemsAreGrey) {
    FakePanes panes;
    CMainFrame frame;
    frame.SetPanes(panes.Factories());
    RegisterPatientCommands(frame);
    ASSERT_TRUE(frame.Create());
    frame.UpdateMenuStates();
    const int patientItems[] = {cmd::kEditPatient, cmd::kDeletePatient, cmd::kTile,
                                cmd::kPlay,        cmd::kTeethLocation, cmd::kEditImages,
                                cmd::kExportImage, cmd::kSelectAll,     cmd::kDeleteImages,
                                cmd::kSourceXray,  cmd::kSourceCamera,  cmd::kSourceImport};
    for (int id : patientItems)
        EXPECT_TRUE(frame.MenuAction(id)->isEnabled()) << id;
    boxes_->answers.push_back(ui::MsgResult::Yes);
    frame.MenuAction(cmd::kDeletePatient)->trigger();
    for (int id : patientItems)
        EXPECT_FALSE(frame.MenuAction(id)->isEnabled()) << id;
    EXPECT_TRUE(frame.MenuAction(cmd::kNewPatient)->isEnabled());
    EXPECT_TRUE(frame.MenuAction(cmd::kSearch)->isEnabled());
    EXPECT_EQ(Count("SELECT PDeleted FROM Patient"), 1);
}
