// A user's day with the patient commands on the program's own main window, built by the
// composition root on a real database that starts empty: register a patient, add a study, correct
// the name, find the patient at both levels and open a study, delete the patient, start again.
#include "app/CDiComApp.h"
#include "browser/ui/CNewStudyDlg.h"
#include "browser/ui/CPatientInfoDlg.h"
#include "browser/ui/CSearchDlg.h"
#include "platform/ui/ControlId.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/PatientDb.h"
#include "records/SearchResultList.h"
#include "services/CommandIds.h"
#include "services/PictureViewService.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "DatabaseEnvironment.h"
#include "ScenarioSupport.h"
#include "app_test_support.h"

#include "tests/browser/ModalScript.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

using testsupport::WhenModal;

// Each test gets scripted message boxes and the program's files in a scratch folder; the global
// patient and search list are cleared at both ends and the database closed, so one test's state
// does not reach the next.
class PatientScenarioTest : public AppScratch {
protected:
    void SetUp() override {
        AppScratch::SetUp();
        boxes_ = ui::ScriptedMessageBoxService::Install(boxScope_);
        CopyProgramFiles();
        g_curPatient.Clear();
        g_searchResults.Clear();
    }
    void TearDown() override {
        g_patientDb.Close();
        g_curPatient.Clear();
        g_searchResults.Clear();
        AppScratch::TearDown();
    }
    // The main frame's tree is found by its object name 1007; null when the frame has none.
    static QAbstractItemModel* Tree(CMainFrame& frame) {
        auto* tree = frame.findChild<QTreeView*>(QStringLiteral("1007"));
        return tree ? tree->model() : nullptr;
    }
    static QStringList Nodes(CMainFrame& frame) {
        QStringList texts;
        QAbstractItemModel* nodes = Tree(frame);
        for (int i = 0; nodes && i < nodes->rowCount(); ++i)
            texts << nodes->index(i, 0).data().toString();
        return texts;
    }
    static QString Field(CMainFrame& frame, int id) {
        auto* edit = ui::FindControl<QLineEdit>(frame.m_patientPane, id);
        return edit ? edit->text() : QStringLiteral("<none>");
    }
    static void Set(QWidget& dialog, int id, const char* text) {
        ui::FindControl<QLineEdit>(&dialog, id)->setText(QString::fromUtf8(text));
    }
    // Takes any QAbstractButton, so check boxes and radio buttons can be pressed as well as push
    // buttons.
    static void Press(QWidget& dialog, int id) { ui::FindControl<QAbstractButton>(&dialog, id)->click(); }
    static std::int64_t Count(const std::string& sql) { return QueryNumber(sql); }

    std::unique_ptr<ui::ScopedMessageBoxService> boxScope_;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> boxes_;
    DatabaseEnvironment env_;
};

} // namespace

TEST_F(PatientScenarioTest, RegisterCorrectFindOpenAndDeleteAPatient) {
    std::int32_t firstStudy = 0, secondStudy = 0;
    // The whole day runs inside the application's event loop; the two study ids are kept outside
    // it for the search checks.
    env_.duringLoop = [&] {
        CMainFrame& frame = *CMainFrame::GetMainFrame();
        ASSERT_NE(frame.PatientPane(), nullptr);
        // The database starts empty: no tree nodes and Edit Patient disabled.
        EXPECT_TRUE(Nodes(frame).isEmpty());
        EXPECT_FALSE(frame.MenuAction(cmd::kEditPatient)->isEnabled());

        // New Patient from the toolbar: Anna Berg, P-7, layout "1 * 2".
        auto seen = WhenModal<CNewStudyDlg>([](CNewStudyDlg& d) {
            Set(d, 1002, "Anna");
            Set(d, 1003, "Berg");
            Set(d, 1004, "P-7");
            // The third layout entry of the dialog's tree is chosen; the checks below expect it
            // stored as SAlignment 3 with the description 1 row, 2 columns, and a view of two
            // slots.
            d.Tree()->setCurrentItem(d.Tree()->topLevelItem(2));
            Press(d, 1);
        });
        // Toolbar action 0 opens the new-study dialog scripted above.
        frame.ToolbarAction(0)->trigger();
        ASSERT_TRUE(*seen);
        EXPECT_EQ(Nodes(frame), QStringList{"Anna,Berg"});
        EXPECT_EQ(Field(frame, 1015), "Berg");
        EXPECT_EQ(Count("SELECT count(*) FROM Patient WHERE FirstName = 'Anna' AND LastName = 'Berg' AND "
                        "PatientNo = 'P-7'"),
                  1);
        EXPECT_EQ(
            Count("SELECT count(*) FROM Study WHERE SAlignment = 3 AND SDescription = '1 row, 2 columns'"),
            1);
        // Kept so the study-level search can find this study's row and open it.
        firstStudy = g_curPatient.GetCurrentStudy()->StudyID;
        PictureViewService* view = frame.PictureView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->SlotCount(), 2);
        EXPECT_TRUE(frame.MenuAction(cmd::kEditPatient)->isEnabled());

        // A second study from the menu: the patient's names are there, read-only.
        seen = WhenModal<CNewStudyDlg>([](CNewStudyDlg& d) {
            // A second New Patient with a current patient: check box 1001 is unchecked and the
            // last name locked, so only study field 1007 is filled.
            EXPECT_FALSE(ui::FindControl<QCheckBox>(&d, 1001)->isChecked());
            EXPECT_TRUE(ui::FindControl<QLineEdit>(&d, 1003)->isReadOnly());
            Set(d, 1007, "S-2");
            Press(d, 1);
        });
        frame.MenuAction(cmd::kNewPatient)->trigger();
        ASSERT_TRUE(*seen);
        secondStudy = g_curPatient.GetCurrentStudy()->StudyID;
        EXPECT_GT(secondStudy, firstStudy);
        QAbstractItemModel* nodes = Tree(frame);
        // The patient node has two study children; the first is the newest, labelled with today's
        // date, and its UserRole holds its row in g_searchResults, which leads to the second
        // study.
        ASSERT_EQ(nodes->rowCount(nodes->index(0, 0)), 2);
        const QModelIndex newest = nodes->index(0, 0, nodes->index(0, 0));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        EXPECT_EQ(newest.data().toString(), today);
        const int newestRow = newest.data(Qt::UserRole).toInt();
        EXPECT_EQ(g_searchResults.GetRow(newestRow)->StudyID, secondStudy);

        // Edit Patient: Berg becomes Brandt.
        seen = WhenModal<CPatientInfoDlg>([](CPatientInfoDlg& d) {
            Set(d, 1003, "Brandt");
            Press(d, 1);
        });
        frame.MenuAction(cmd::kEditPatient)->trigger();
        ASSERT_TRUE(*seen);
        EXPECT_EQ(Nodes(frame), QStringList{"Anna,Brandt"});
        EXPECT_EQ(Field(frame, 1015), "Brandt");
        EXPECT_EQ(Count("SELECT count(*) FROM Patient WHERE LastName = 'Brandt'"), 1);

        // Search: the patient level finds Brandt, the study level both studies of today, and a
        // double click opens the first study.
        QStringList patientLevel, studyLevel;
        // Inside the search dialog control 1170 runs the search; with the name cleared and control
        // 1110 pressed, the second run lists studies, whose id sits in column 3.
        seen = WhenModal<CSearchDlg>([&](CSearchDlg& d) {
            Set(d, 1003, "Brandt");
            Press(d, 1170);
            QTreeWidget* list = d.ResultList();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                patientLevel << list->topLevelItem(i)->text(1);
            Set(d, 1003, "");
            Press(d, 1110);
            Press(d, 1170);
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                studyLevel << list->topLevelItem(i)->text(3);
            // Only the row of the first study is clicked and then double-clicked, which is
            // expected to open that study.
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                if (list->topLevelItem(i)->text(3).toInt() != firstStudy)
                    continue;
                const QPoint at = list->visualItemRect(list->topLevelItem(i)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            }
        });
        // Toolbar action 1 opens the search dialog.
        frame.ToolbarAction(1)->trigger();
        ASSERT_TRUE(*seen);
        EXPECT_EQ(patientLevel, QStringList{"Brandt"});
        // Study-level rows come newest first.
        EXPECT_EQ(studyLevel, (QStringList{QString::number(secondStudy), QString::number(firstStudy)}));
        EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, firstStudy);
        EXPECT_EQ(Nodes(frame), QStringList{"Anna,Brandt"});
        EXPECT_EQ(Field(frame, 1016), "Anna");

        // Delete Patient, confirmed: tree, panel and view empty, the patient's menu items grey.
        boxes_->answers = {ui::MsgResult::Yes, ui::MsgResult::Ok};
        // The answers queued just above give Yes to the confirmation and Ok to the completion
        // message that follows it.
        frame.MenuAction(cmd::kDeletePatient)->trigger();
        ASSERT_EQ(boxes_->shown.size(), 2u);
        // The program's own confirmation text, with the patient number filled in.
        EXPECT_EQ(boxes_->shown[0].text,
                  "Delete the patient with number P-7 and all of the patient's studies?");
        EXPECT_TRUE(Nodes(frame).isEmpty());
        EXPECT_EQ(Field(frame, 1015), "");
        EXPECT_EQ(Field(frame, 1016), "");
        // The view keeps neither pictures nor slots.
        EXPECT_EQ(view->LoadedCount(), 0);
        EXPECT_EQ(view->SlotCount(), 0);
        for (int id : {cmd::kEditPatient, cmd::kDeletePatient, cmd::kTile, cmd::kPlay, cmd::kTeethLocation,
                       cmd::kEditImages, cmd::kExportImage, cmd::kSelectAll, cmd::kDeleteImages,
                       cmd::kSourceXray, cmd::kSourceCamera, cmd::kSourceImport})
            EXPECT_FALSE(frame.MenuAction(id)->isEnabled()) << id;
        EXPECT_EQ(g_curPatient.GetPatient().PatientID, 0);
    };
    {
        // The scope ends the application before the database is queried and before a second one is
        // built.
        CDiComApp app(env_, {});
        EXPECT_EQ(app.Run(), 0);
    }
    // Delete only marks the patient: one row with PDeleted 1, and both studies are still stored.
    EXPECT_EQ(Count("SELECT PDeleted FROM Patient"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Study"), 2);

    // After a restart today's list no longer shows her.
    g_curPatient.Clear();
    // Both globals are cleared so the second application can only learn of her from the database.
    g_searchResults.Clear();
    // The placeholder makes the test fail if the loop callback never runs, since an untouched list
    // is not empty.
    QStringList afterRestart{"<not run>"};
    env_.duringLoop = [&] { afterRestart = Nodes(*CMainFrame::GetMainFrame()); };
    CDiComApp again(env_, {});
    EXPECT_EQ(again.Run(), 0);
    EXPECT_TRUE(afterRestart.isEmpty()) << afterRestart.join(",").toStdString();
}
