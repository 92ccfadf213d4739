/*
 * These tests drive the teeth-location tool window through its own controls. The fixture writes a
 * language file and a text file, then builds a patient context with one study and two pictures,
 * the second already marked "5152". It hands the dialog a request runner that keeps a copy of each
 * database request and answers with `answer`. Each test picks a picture with Show, which calls
 * SetImageRecord and then ShowImageTeeth. It then clicks tooth boxes, presses the save button, and
 * checks what was sent and what the context now holds. A later Show drops unsaved marks, so clicks
 * must follow the Show they belong to.
 */
#include "browser/ui/CTeethLocationDlg.h"

#include "platform/ui/ControlId.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"

#include "tests/platform/ui/QtTestApp.h"
#include "tests/support/ScratchDirTest.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

class TeethDialogTest : public testsupport::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // The Language key names the section that the dialog's texts come from, which is why the
        // expected titles below are the [Test] values.
        Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\n");
        Put("WinText.ini", "[Test]\r\nTOOLDLG_WINTEXT=Zahnschema\r\nTOOLDLG_HENGYA=Bleibend\r\n"
                           "TOOLDLG_RUYA=Milch\r\nTOOLDLG_BUTTON=Sichern\r\nTOOLDLG_LEFTTOP=OR\r\n"
                           "TOOLDLG_RIGHTTOP=OL\r\nTOOLDLG_LEFTBTM=UR\r\nTOOLDLG_RIGHTBTM=UL\r\n");
        PatientRecord patient{};
        patient.PatientID = 2;
        StudyRecord study{};
        study.StudyID = 3;
        ImageRecord images[2]{};
        images[0].ImageID = 10;
        images[1].ImageID = 11;
        images[0].StudyID = images[1].StudyID = 3;
        // The location holds two-digit tooth codes back to back: "5152" is teeth 51 and 52. Both
        // are deciduous, so showing this picture switches the dialog to the deciduous set.
        CopyToField(images[1].ILocation, "5152");
        // Passes one patient, one study and the two pictures; index 0 is picture 10 and index 1 is
        // picture 11.
        context.Build(patient, 1, &study, 2, images);
        dialog = std::make_unique<CTeethLocationDlg>(&parent, runner, context);
    }

    QCheckBox* Box(int id) { return ui::FindControl<QCheckBox>(dialog.get(), id); }
    // Tooth codes are not box indexes, so ToothIndexOf maps a code such as 36 to its place in the
    // box table first.
    QCheckBox* Tooth(int code) { return dialog->ToothBoxAt(ToothIndexOf(code)); }
    void Show(int index) {
        dialog->SetImageRecord(*context.GetImage(index));
        dialog->ShowImageTeeth();
    }
    void Save() { ui::FindControl<QPushButton>(dialog.get(), kIdSaveTeeth)->click(); }
    // Collects the codes of the boxes not hidden, in table order. It gives 32 for the permanent
    // set and 20 for the deciduous set.
    std::vector<int> VisibleCodes() {
        std::vector<int> codes;
        for (int i = 0; i < kToothCount; ++i) {
            if (!dialog->ToothBoxAt(i)->isHidden())
                codes.push_back(ToothBoxes()[static_cast<std::size_t>(i)].code);
        }
        return codes;
    }

    // Members are destroyed in reverse order of declaration, so the dialog declared last goes
    // before the context and the parent widget.
    QWidget parent;
    CPatientContext context;
    std::vector<DbRequest> sent;
    // Flipping this to false makes every later request report failure without touching the
    // database.
    bool answer = true;
    // The lambda captures `this`, so it must not outlive the fixture. push_back keeps a copy of
    // the request as it was when sent.
    TeethLocationController::RequestRunner runner = [this](DbRequest& r) {
        sent.push_back(r);
        return answer;
    };
    std::unique_ptr<CTeethLocationDlg> dialog;
};

// A fresh dialog is a hidden, non-modal tool window. All its texts come from the [Test] section.
TEST_F(TeethDialogTest, ToolWindowWithItsBoxesAndTexts) {
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(dialog->windowFlags() & Qt::Tool);
    EXPECT_EQ(dialog->windowTitle(), "Zahnschema");
    EXPECT_EQ(ui::FindControl<QLabel>(dialog.get(), kIdPermanentLabel)->text(), "Bleibend");
    EXPECT_EQ(ui::FindControl<QLabel>(dialog.get(), kIdDeciduousLabel)->text(), "Milch");
    EXPECT_EQ(ui::FindControl<QPushButton>(dialog.get(), kIdSaveTeeth)->text(), "Sichern");
    EXPECT_EQ(ui::FindControl<QGroupBox>(dialog.get(), kIdGroupUpperLeft)->title(), "OR");
    EXPECT_EQ(ui::FindControl<QGroupBox>(dialog.get(), kIdGroupLowerRight)->title(), "UL");
    // Every box in the table must exist under its control id, and boxes show no text of their own.
    for (const ToothBox& spec : ToothBoxes()) {
        QCheckBox* box = Box(spec.controlId);
        ASSERT_NE(box, nullptr) << spec.code;
        EXPECT_TRUE(box->text().isEmpty());
    }
    // The empty record: the permanent set, nothing checked.
    EXPECT_TRUE(Box(kIdPermanentSet)->isChecked());
    EXPECT_FALSE(Box(kIdDeciduousSet)->isChecked());
    EXPECT_EQ(VisibleCodes().size(), 32u);
    // Deciduous boxes lie on the permanent boxes nearest the midline.
    EXPECT_EQ(Tooth(51)->geometry(), Tooth(11)->geometry());
    EXPECT_EQ(Tooth(85)->geometry(), Tooth(45)->geometry());
    // Tooth 18 lies left of 11 and 11 left of 21, so the chart is drawn as seen facing the
    // patient. Upper teeth lie above lower ones.
    EXPECT_LT(Tooth(18)->x(), Tooth(11)->x());
    EXPECT_LT(Tooth(11)->x(), Tooth(21)->x());
    EXPECT_LT(Tooth(11)->y(), Tooth(41)->y());
}

// Clicks in the order 36, 11, 21 are saved as the ascending codes joined together, "112136". The
// same text is written into the context's picture.
TEST_F(TeethDialogTest, MarkSaveAndShowAgain) {
    Show(0);
    for (int code : {36, 11, 21})
        QTest::mouseClick(Tooth(code), Qt::LeftButton);
    Save();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, DBREQ_UPDATE_IMAGE);
    EXPECT_EQ(FieldToString(sent[0].image.ILocation), "112136");
    EXPECT_EQ(FieldToString(context.GetImage(0)->ILocation), "112136");
    // Save compares against the stored record, so a second press with no change makes no request.
    Save(); // unchanged: nothing sent
    EXPECT_EQ(sent.size(), 1u);

    // Picture 11's "5152" selects the deciduous switch, checks 51 and 52 and hides the permanent
    // boxes.
    Show(1);
    EXPECT_TRUE(Box(kIdDeciduousSet)->isChecked());
    EXPECT_FALSE(Box(kIdPermanentSet)->isChecked());
    EXPECT_TRUE(Tooth(51)->isChecked());
    EXPECT_TRUE(Tooth(52)->isChecked());
    EXPECT_FALSE(Tooth(11)->isChecked());
    EXPECT_EQ(VisibleCodes().size(), 20u);
    EXPECT_FALSE(Tooth(51)->isHidden());
    EXPECT_TRUE(Tooth(11)->isHidden());

    // Coming back reloads the marks from the context, which now holds the saved "112136".
    Show(0);
    EXPECT_TRUE(Tooth(11)->isChecked());
    EXPECT_TRUE(Tooth(36)->isChecked());
    EXPECT_FALSE(Tooth(51)->isChecked());
}

// Only deleting the picture being shown clears the chart. The record's ImageID drops to 0 and the
// empty permanent set returns.
TEST_F(TeethDialogTest, ADeletedPictureIsForgottenSoSaveSendsNothing) {
    Show(1);
    dialog->OnImageDeleted(10); // another picture: the chart stays
    EXPECT_EQ(dialog->Chart().Record().ImageID, 11);
    EXPECT_TRUE(Tooth(51)->isChecked());

    dialog->OnImageDeleted(11);
    EXPECT_EQ(dialog->Chart().Record().ImageID, 0);
    EXPECT_FALSE(Tooth(51)->isChecked());
    EXPECT_TRUE(Box(kIdPermanentSet)->isChecked());
    // With no picture behind the chart, a click and a save send nothing, and picture 11 keeps
    // "5152" in the context.
    QTest::mouseClick(Tooth(11), Qt::LeftButton);
    Save();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(FieldToString(context.GetImage(1)->ILocation), "5152");
}

// The two set switches behave as a pair: clicking the one that is on leaves it on.
TEST_F(TeethDialogTest, SwitchesActAsAPairAndKeepTheChecks) {
    Show(0);
    QTest::mouseClick(Tooth(11), Qt::LeftButton);
    // A click on the switch that is on leaves it on.
    Box(kIdPermanentSet)->click();
    EXPECT_TRUE(Box(kIdPermanentSet)->isChecked());
    EXPECT_FALSE(Box(kIdDeciduousSet)->isChecked());

    Box(kIdDeciduousSet)->click();
    EXPECT_TRUE(Box(kIdDeciduousSet)->isChecked());
    EXPECT_FALSE(Box(kIdPermanentSet)->isChecked());
    // Switching sets hides boxes without unchecking them. The save, though, writes only the shown
    // set, so 11 stays out of the sent "61".
    EXPECT_TRUE(Tooth(11)->isHidden());
    EXPECT_TRUE(Tooth(11)->isChecked());
    QTest::mouseClick(Tooth(61), Qt::LeftButton);
    Save();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(FieldToString(sent[0].image.ILocation), "61");

    // Back on the permanent set, 11 is still checked and the deciduous 61 is hidden again.
    Box(kIdPermanentSet)->click();
    EXPECT_FALSE(Tooth(11)->isHidden());
    EXPECT_TRUE(Tooth(11)->isChecked());
    EXPECT_TRUE(Tooth(61)->isHidden());
}

// A refused request leaves the context unchanged and the mark on screen. The next Save still sees
// a difference, so it sends again, which makes two requests in all.
TEST_F(TeethDialogTest, FailedSaveIsTriedAgainByTheNextSave) {
    Show(0);
    QTest::mouseClick(Tooth(48), Qt::LeftButton);
    answer = false;
    Save();
    EXPECT_EQ(FieldToString(context.GetImage(0)->ILocation), "");
    EXPECT_TRUE(Tooth(48)->isChecked());
    answer = true;
    Save();
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(FieldToString(context.GetImage(0)->ILocation), "48");
}

// Closing only hides the window, so unsaved marks survive until the next Show.
TEST_F(TeethDialogTest, ClosingHidesAndKeepsTheMarks) {
    Show(0);
    dialog->show();
    QTest::mouseClick(Tooth(17), Qt::LeftButton);
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    dialog->show();
    EXPECT_TRUE(Tooth(17)->isChecked());
    // The next record drops the unsaved mark.
    Show(0);
    EXPECT_FALSE(Tooth(17)->isChecked());
    dialog->hide();
}

} // namespace
