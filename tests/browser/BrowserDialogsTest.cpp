// The three dialogs as the user meets them: controls under their ids, texts, limits, the preview,
// and what their buttons do, on a real database.
#include "browser/ui/CNewStudyDlg.h"
#include "browser/ui/CPatientInfoDlg.h"
#include "browser/ui/CSearchDlg.h"
#include "browser/ui/LayoutPreview.h"
#include "platform/geometry/Rect.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/Utf8EditLimit.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "BrowserFormsFixture.h"

#include "tests/platform/ui/QtTestApp.h"
#include "tests/support/WaitFor.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

#include <cstdlib>

namespace {

using ui::FindControl;

class DialogsTest : public FormsDb {
protected:
    void SetUp() override {
        FormsDb::SetUp();
        boxes_ = ui::ScriptedMessageBoxService::Install(boxScope_);
    }
    static QLineEdit* Edit(QWidget& dialog, int id) { return FindControl<QLineEdit>(&dialog, id); }
    static void Type(QWidget& dialog, int id, const QString& text) {
        QLineEdit* edit = Edit(dialog, id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(text);
    }
    static void Click(QWidget& dialog, int id) {
        auto* button = FindControl<QAbstractButton>(&dialog, id);
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

    std::unique_ptr<ui::ScopedMessageBoxService> boxScope_;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> boxes_;
};

} // namespace

// With no patient current, the check box 1001 starts checked and locked and every field is
// writable. The first layout is selected, and SelectedLayout reports item index plus one, so item
// 0 gives 1.
TEST_F(DialogsTest, NewStudyWithoutAPatientOpensLockedWithItsTextsLimitsAndLayouts) {
    CNewStudyDlg dialog(frame_);
    EXPECT_EQ(dialog.windowTitle(), "Neue Studie");
    // Keys missing from the language leave their controls without text.
    EXPECT_EQ(FindControl<QGroupBox>(&dialog, 1145)->title(), "");
    EXPECT_EQ(FindControl<QPushButton>(&dialog, 1)->text(), "");
    auto* box = FindControl<QCheckBox>(&dialog, 1001);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    // Limits are counted in UTF-8 bytes, not characters, as Utf8ByteLimitOf reads them back. Each
    // pair is (control id, byte limit).
    for (const auto& [id, bytes] :
         {std::pair{1002, 64}, {1003, 64}, {1004, 16}, {1007, 16}, {1008, 16}, {1009, 200}}) {
        ASSERT_NE(Edit(dialog, id), nullptr) << id;
        EXPECT_EQ(ui::Utf8ByteLimitOf(Edit(dialog, id)), bytes) << id;
        EXPECT_FALSE(Edit(dialog, id)->isReadOnly()) << id;
    }
    QTreeWidget* tree = FindControl<QTreeWidget>(&dialog, 1005);
    ASSERT_EQ(tree, dialog.Tree());
    ASSERT_EQ(tree->topLevelItemCount(), 5);
    QStringList texts;
    for (int i = 0; i < 5; ++i)
        texts << tree->topLevelItem(i)->text(0);
    // The order matters because a layout's number is its index plus one: item 3, "18", is layout
    // 4, which later tests find stored as SAlignment 4 with 18 slots.
    EXPECT_EQ(texts, QStringList({"4 * 5", "2 * 2", "1 * 2", "18", "4 + 1"}));
    EXPECT_TRUE(tree->topLevelItem(0)->isSelected());
    EXPECT_EQ(dialog.SelectedLayout(), 1);
    EXPECT_EQ(FindControl<LayoutPreview>(&dialog, 1162), dialog.Preview());
    EXPECT_TRUE(FindControl<QPushButton>(&dialog, 1)->isDefault());
}

// Each pair is (item index, slot count). After the click, the centre of each of that layout's
// slots must be grey 192 and the preview's corner must be white.
TEST_F(DialogsTest, ThePreviewPaintsTheGreySlotsOfTheSelectedLayout) {
    CNewStudyDlg dialog(frame_);
    dialog.show();
    QTreeWidget* tree = dialog.Tree();
    for (const auto& [item, slotCount] : {std::pair{3, 18}, {4, 5}, {0, 20}, {2, 2}}) {
        // Clicked as the user does: the item becomes current first and selected after.
        const QRect itemRect = tree->visualItemRect(tree->topLevelItem(item));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, itemRect.center());
        // Item 3 gives layout 4, item 0 gives layout 1.
        ASSERT_EQ(dialog.SelectedLayout(), item + 1);
        // SlotRects are in contents coordinates, so the contents origin is added before reading a
        // pixel. For example, cell {10,10,50,40} with origin (1,1) is read at (31,26).
        const std::vector<Rect> cells = dialog.Preview()->SlotRects();
        ASSERT_EQ(static_cast<int>(cells.size()), slotCount);
        // grab renders the widget into a pixmap, so the pixels can be read without looking at the
        // screen.
        const QImage picture = dialog.Preview()->grab().toImage();
        const QPoint origin = dialog.Preview()->contentsRect().topLeft();
        int grey = 0;
        for (const Rect& cell : cells) {
            const QPoint centre(origin.x() + (cell.left + cell.right) / 2,
                                origin.y() + (cell.top + cell.bottom) / 2);
            // The comparison adds 1 or 0, so grey ends up as the number of slots whose centre
            // matched.
            grey += picture.pixelColor(centre) == QColor(192, 192, 192);
        }
        EXPECT_EQ(grey, slotCount) << item;
        // Between the slots the preview is white.
        EXPECT_EQ(picture.pixelColor(origin + QPoint(2, 2)), QColor(Qt::white)) << item;
    }
}

// Item 2 is made current without a click, and the stored SAlignment of 3 shows that the current
// item alone sets the layout. The comment with a non-ASCII letter must come back unchanged from
// the database.
TEST_F(DialogsTest, NewStudyOkStoresTheTypedPatientWithTheChosenLayout) {
    CNewStudyDlg dialog(frame_);
    Type(dialog, 1002, "Anna");
    Type(dialog, 1003, "Berg");
    Type(dialog, 1004, "P-7");
    Type(dialog, 1009, QString::fromUtf8("Zahnschmerz ä"));
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(2));
    Click(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Count("SELECT count(*) FROM Patient WHERE FirstName = 'Anna' AND LastName = 'Berg' AND "
                    "PatientNo = 'P-7'"),
              1);
    // || concatenates the two columns. The single Study row it yields shows that exactly one study
    // was written.
    EXPECT_EQ(Column("SELECT SComments || '/' || SAlignment FROM Study"), "Zahnschmerz ä/3");
    // The frame's patient pane gets exactly one call, to add the new patient's node.
    EXPECT_EQ(frame_.pane.calls, std::vector<std::string>{"new patient node"});
}

// A second control-click on the selected item would normally unselect it. The dialog must still
// keep exactly one layout selected.
TEST_F(DialogsTest, CtrlClickOnTheSelectedLayoutKeepsItSelected) {
    CNewStudyDlg dialog(frame_);
    dialog.show();
    QTreeWidget* tree = dialog.Tree();
    const auto ctrlClick = [&](int item) {
        const QRect itemRect = tree->visualItemRect(tree->topLevelItem(item));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, itemRect.center());
    };
    ctrlClick(0);
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{tree->topLevelItem(0)});
    // Item 0 is layout 1, with 20 slots.
    EXPECT_EQ(dialog.Preview()->SlotRects().size(), 20u);
    ctrlClick(3);
    ctrlClick(3);
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{tree->topLevelItem(3)});
    EXPECT_EQ(dialog.SelectedLayout(), 4);

    Type(dialog, 1002, "Anna");
    Type(dialog, 1003, "Berg");
    Click(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The description follows the layout's slot count: layout 4 has 18 slots and is stored as "18
    // pictures".
    EXPECT_EQ(Column("SELECT SAlignment || '/' || SDescription FROM Study"), "4/18 pictures");
}

// Only the last name is typed. OK must show the fixture's MSG_FR_LSISNULL text with an OK button,
// keep the dialog and its fields as typed, and write no patient.
TEST_F(DialogsTest, NewStudyWithoutNamesSaysSoAndStaysOpenWithTheFields) {
    CNewStudyDlg dialog(frame_);
    dialog.show();
    Type(dialog, 1003, "Berg");
    Type(dialog, 1007, "S-1");
    Click(dialog, 1);
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].text, "Both names, please");
    EXPECT_EQ(boxes_->shown[0].buttons, ui::MsgButtons::Ok);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Edit(dialog, 1003)->text(), "Berg");
    EXPECT_EQ(Edit(dialog, 1007)->text(), "S-1");
    EXPECT_EQ(Count("SELECT count(*) FROM Patient"), 0);
}

TEST_F(DialogsTest, NewStudyCancelAndEscapeStoreNothing) {
    // Each pass builds a fresh dialog. Cancel (button id 2) and Escape must both reject and hide
    // it.
    for (const bool escape : {false, true}) {
        CNewStudyDlg dialog(frame_);
        dialog.show();
        Type(dialog, 1002, "Anna");
        Type(dialog, 1003, "Berg");
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            Click(dialog, 2);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
    }
    // After both passes nothing has reached the database, the search results, the current patient
    // or the pane.
    EXPECT_EQ(Count("SELECT count(*) FROM Patient"), 0);
    EXPECT_EQ(g_searchResults.GetCount(), 0u);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, 0);
    EXPECT_TRUE(frame_.pane.calls.empty());
}

// With a current patient, the box starts unchecked and enabled, and the fields show that patient
// read-only. Checking the box clears the fields for typing; unchecking it puts the patient's
// values back and drops what was typed.
TEST_F(DialogsTest, NewStudyShowsTheCurrentPatientReadOnlyUntilTheBoxIsChecked) {
    MakeCurrent(NewPatient("Anna", "Berg", "P-7"));
    CNewStudyDlg dialog(frame_);
    dialog.show();
    auto* box = FindControl<QCheckBox>(&dialog, 1001);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(Edit(dialog, 1002)->text(), "Anna");
    EXPECT_TRUE(Edit(dialog, 1002)->isReadOnly());
    box->click();
    EXPECT_EQ(Edit(dialog, 1002)->text(), "");
    EXPECT_FALSE(Edit(dialog, 1003)->isReadOnly());
    Type(dialog, 1002, "Typed");
    box->click();
    EXPECT_EQ(Edit(dialog, 1002)->text(), "Anna");
    EXPECT_EQ(Edit(dialog, 1003)->text(), "Berg");
    EXPECT_EQ(Edit(dialog, 1004)->text(), "P-7");
    EXPECT_TRUE(Edit(dialog, 1004)->isReadOnly());
}

// A script named onboard in a private bin folder becomes the whole PATH. Button 3 of the new study
// dialog and button 1096 of the search dialog must each start it once, and each run appends one
// line to the file "started".
TEST_F(DialogsTest, TheKeyboardButtonsStartTheKeyboardFoundOnThePath) {
    // getenv returns null when PATH is unset, so an empty string is kept to restore.
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::filesystem::create_directories(dir_ / "bin");
    const std::filesystem::path onboard = dir_ / "bin" / "onboard";
    Put(onboard, "#!/bin/sh\necho started >> '" + (dir_ / "started").string() + "'\n");
    ::chmod(onboard.c_str(), 0755);
    ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    {
        // The braces destroy both dialogs before PATH is restored.
        CNewStudyDlg newStudy(frame_);
        Click(newStudy, 3);
        CSearchDlg search(frame_);
        Click(search, 1096);
        // Neither keyboard button may close its dialog as Accepted.
        EXPECT_FALSE(newStudy.result() == QDialog::Accepted || search.result() == QDialog::Accepted);
    }
    ::setenv("PATH", saved.c_str(), 1);
    // The script runs as a separate process, so the test polls for up to 10 seconds until the file
    // holds two lines, one per click.
    EXPECT_TRUE(testsupport::WaitFor([&] { return Get(dir_ / "started") == "started\nstarted\n"; },
                                     std::chrono::seconds(10)));
    // Starting the keyboard raises no message box.
    EXPECT_TRUE(boxes_->shown.empty());
    // With no keyboard installed the button does nothing at all.
    ::setenv("PATH", (dir_ / "nowhere").c_str(), 1);
    // PATH now names a folder the test never creates.
    CNewStudyDlg newStudy(frame_);
    Click(newStudy, 3);
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_TRUE(boxes_->shown.empty());
}

// This dialog takes no frame and shows g_curPatient, with the same byte limits as the new study
// dialog.
TEST_F(DialogsTest, PatientInfoShowsAndStoresTheCurrentPatient) {
    MakeCurrent(NewPatient("Anna", "Berg", "P-7"));
    CPatientInfoDlg dialog;
    dialog.show();
    EXPECT_EQ(Edit(dialog, 1003)->text(), "Berg");
    EXPECT_EQ(Edit(dialog, 1002)->text(), "Anna");
    EXPECT_EQ(Edit(dialog, 1004)->text(), "P-7");
    EXPECT_EQ(ui::Utf8ByteLimitOf(Edit(dialog, 1003)), 64);
    EXPECT_EQ(ui::Utf8ByteLimitOf(Edit(dialog, 1002)), 64);
    EXPECT_EQ(ui::Utf8ByteLimitOf(Edit(dialog, 1004)), 16);

    // A refused update keeps the dialog open with what was typed.
    Type(dialog, 1003, "Brandt");
    // While the other connection holds its exclusive lock, the update started by OK fails. The
    // dialog must stay open with the typed text, and g_curPatient must keep the old name.
    LockDatabase();
    Click(dialog, 1);
    UnlockDatabase();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Edit(dialog, 1003)->text(), "Brandt");
    EXPECT_EQ(FieldToString(g_curPatient.GetPatient().LastName), "Berg");

    // After the unlock, the same typed text is stored both in the table and in g_curPatient.
    Click(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Column("SELECT LastName FROM Patient"), "Brandt");
    EXPECT_EQ(FieldToString(g_curPatient.GetPatient().LastName), "Brandt");
}

// Column widths are in pixels. The result count 1007 starts at "0" and is disabled.
TEST_F(DialogsTest, SearchDialogColumnsLevelsAndCount) {
    CSearchDlg dialog(frame_);
    QTreeWidget* list = FindControl<QTreeWidget>(&dialog, 1033);
    ASSERT_EQ(list, dialog.ResultList());
    ASSERT_EQ(list->columnCount(), 7);
    const int widths[] = {100, 100, 80, 80, 106, 80, 80};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(list->columnWidth(i), widths[i]) << i;
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(Edit(dialog, 1007)->text(), "0");
    EXPECT_FALSE(Edit(dialog, 1007)->isEnabled());
    EXPECT_EQ(ui::Utf8ByteLimitOf(Edit(dialog, 1005)), 0); // the comments have no limit
    for (const auto& [id, bytes] : {std::pair{1002, 64}, {1003, 64}, {1004, 16}, {1006, 16}, {1008, 16}})
        EXPECT_EQ(ui::Utf8ByteLimitOf(Edit(dialog, id)), bytes) << id;
    // These five controls follow check box 1110: disabled while it is unchecked, enabled while it
    // is checked.
    const int studyLevel[] = {1114, 1115, 1006, 1008, 1005};
    const auto enabled = [&](int id) { return FindControl<QWidget>(&dialog, id)->isEnabled(); };
    for (int id : studyLevel)
        EXPECT_FALSE(enabled(id)) << id;
    // Date 1114 defaults to today, so this check reads the clock at test time.
    EXPECT_EQ(FindControl<QDateEdit>(&dialog, 1114)->date(), QDate::currentDate());
    Type(dialog, 1006, "S-9");
    Click(dialog, 1110);
    for (int id : studyLevel)
        EXPECT_TRUE(enabled(id)) << id;
    Click(dialog, 1110);
    for (int id : studyLevel)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(Edit(dialog, 1006)->text(), "S-9"); // contents stay while disabled
}

// Two patients, each with one study, and no current patient. Search button 1170 must list both,
// put the count "2" in 1007, and fill column 1 with the last name, column 3 with the study id and
// column 4 with the study time.
TEST_F(DialogsTest, SearchFillsTheListAndOpensTheDoubleClickedRow) {
    const DbRequest anna = NewPatient("Anna", "Berg", "P-7", "S-1");
    const DbRequest bo = NewPatient("Bo", "Lind", "P-8", "S-2");
    g_curPatient.Clear();
    CSearchDlg dialog(frame_);
    dialog.show();
    Click(dialog, 1170);
    QTreeWidget* list = dialog.ResultList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(Edit(dialog, 1007)->text(), "2");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "Lind");
    EXPECT_EQ(list->topLevelItem(1)->text(3), QString::number(bo.study.StudyID));
    EXPECT_EQ(list->topLevelItem(1)->text(4), "2024-03-05 14:07:09");

    // From later than To at the study level: the built-in message, the list as it was.
    Click(dialog, 1110);
    // From (1114) is set one day later than To (1115).
    FindControl<QDateEdit>(&dialog, 1114)->setDate(QDate(2024, 3, 6));
    FindControl<QDateEdit>(&dialog, 1115)->setDate(QDate(2024, 3, 5));
    Click(dialog, 1170);
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].text, "To-Date should be greater than From-Date!");
    // The refused search leaves the two earlier rows in place.
    EXPECT_EQ(list->topLevelItemCount(), 2);
    // Unchecking 1110 again takes the date range out of the following steps.
    Click(dialog, 1110);

    // Anna's row is selected; Bo's row is the one double-clicked, and it is Bo who opens.
    list->topLevelItem(0)->setSelected(true);
    // The control-click adds Bo's row to the selection, so two rows are selected when the double
    // click arrives. The row under the mouse must be the one opened.
    const QRect row = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, row.center());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, bo.patient.PatientID);
    // Opening a row keeps both rows in the search results.
    EXPECT_EQ(g_searchResults.GetCount(), 2u);
    // This guards against the check above passing because both patients share an id.
    EXPECT_NE(anna.patient.PatientID, bo.patient.PatientID);
}
