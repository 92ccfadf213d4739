// Browsing on the program's own main window, where what the tree, the panel and the view show must
// be where the next picture goes: a study older than the 50 newest that a load brings, the tree
// rebuilt after new studies and patients, a load that the database refuses, the layout of a new
// study, and the Teeth Location dialog after Delete Images and after the current patient or study
// changes.
#include "app/CDiComApp.h"
#include "browser/ui/CDiComView.h"
#include "browser/ui/CNewStudyDlg.h"
#include "browser/ui/CPatientInfoDlg.h"
#include "browser/ui/CSearchDlg.h"
#include "browser/ui/CShowInfo.h"
#include "browser/ui/CTeethLocationDlg.h"
#include "browser/ui/PatientTreeItemModel.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageBoxService.h"
#include "records/DoDbRequest.h"
#include "records/PatientContext.h"
#include "records/PatientDb.h"
#include "records/SearchResultList.h"
#include "services/CommandIds.h"

#include "DatabaseEnvironment.h"
#include "ScenarioSupport.h"
#include "tests/browser/ModalScript.h"
#include "tests/platform/dib/LibraryFixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <deque>
#include <string>

namespace {

class BrowseScenarioTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        ui::SetFileDialogService(std::make_unique<QueuedFileDialog>(chosenFiles_));
        dibtest::WriteJpeg((dir_ / "photo.jpg").string(), 40, 30, JCS_RGB, 3,
                           [](int x, int, int) { return std::uint32_t(x * 6); });
    }
    void TearDown() override {
        g_patientDb.SetBusyTimeout(2000);
        SetDbErrorReporter({});
        ui::SetFileDialogService(nullptr);
        ProgramFolderTest::TearDown();
    }

    // A patient registered today with a first study of `layout`, and `more` later studies of
    // layout 4 * 5, before the program starts. Returns the first study's id.
    static std::int32_t Register(const char* first, const char* last, std::int32_t layout, int more = 0) {
        EXPECT_TRUE(g_patientDb.Connect());
        DbRequest patient = NewPatientRequest(first, last, layout);
        EXPECT_TRUE(DoDbRequest(patient));
        for (int i = 0; i < more; ++i) {
            DbRequest study{};
            study.type = DBREQ_NEW_STUDY;
            study.study.PatientID = patient.patient.PatientID;
            study.study.SAlignment = 1;
            EXPECT_TRUE(DoDbRequest(study));
        }
        g_patientDb.Close();
        return patient.study.StudyID;
    }
    static CShowInfo& Pane() { return *qobject_cast<CShowInfo*>(CMainFrame::GetMainFrame()->m_patientPane); }
    static CDiComView& View() { return *qobject_cast<CDiComView*>(CMainFrame::GetMainFrame()->m_view); }
    // The tree's node of the study, opened and in view.
    static QModelIndex StudyNode(std::int32_t studyId) {
        PatientTreeItemModel& nodes = *Pane().TreeItems();
        for (int p = 0; p < nodes.rowCount(); ++p) {
            for (int s = 0; s < nodes.rowCount(nodes.PatientIndex(p)); ++s) {
                const QModelIndex node = nodes.StudyIndex(p, s);
                if (g_searchResults.GetRow(node.data(PatientTreeItemModel::kRowRole).toInt())->StudyID ==
                    studyId) {
                    Pane().Tree()->expand(nodes.PatientIndex(p));
                    Pane().Tree()->scrollTo(node);
                    return node;
                }
            }
        }
        ADD_FAILURE() << "no node for study " << studyId;
        return {};
    }
    static void DoubleClickNode(const QModelIndex& node) {
        DoubleClickAt(Pane().Tree()->viewport(), Pane().Tree()->visualRect(node).center());
    }
    // The next empty slot filled from the photo, with Import as the source.
    void ImportInto(int slot) {
        CMainFrame::GetMainFrame()->OnCommand(cmd::kSourceImport);
        chosenFiles_ = {(dir_ / "photo.jpg").string()};
        DoubleClickAt(&View(), SlotCentre(&View(), slot));
    }

    // The patient nodes' texts, each with its number of study nodes.
    static QStringList Nodes() {
        PatientTreeItemModel& nodes = *Pane().TreeItems();
        QStringList texts;
        for (int p = 0; p < nodes.rowCount(); ++p)
            texts << nodes.PatientIndex(p).data().toString() + " x" +
                         QString::number(nodes.rowCount(nodes.PatientIndex(p)));
        return texts;
    }
    static void Type(QWidget& dialog, int id, const char* text) {
        ui::FindControl<QLineEdit>(&dialog, id)->setText(QString::fromUtf8(text));
    }
    // New Patient from the menu: a study of the current patient as it stands, or a new patient when
    // its names are given.
    static void NewStudy() {
        auto seen = testsupport::WhenModal<CNewStudyDlg>(
            [](CNewStudyDlg& d) { ui::FindControl<QAbstractButton>(&d, 1)->click(); });
        CMainFrame::GetMainFrame()->MenuAction(cmd::kNewPatient)->trigger();
        ASSERT_TRUE(*seen);
    }
    static void NewPatient(const char* first, const char* last) {
        auto seen = testsupport::WhenModal<CNewStudyDlg>([&](CNewStudyDlg& d) {
            ui::FindControl<QCheckBox>(&d, 1001)->click();
            Type(d, 1002, first);
            Type(d, 1003, last);
            ui::FindControl<QAbstractButton>(&d, 1)->click();
        });
        CMainFrame::GetMainFrame()->MenuAction(cmd::kNewPatient)->trigger();
        ASSERT_TRUE(*seen);
    }

    std::deque<std::string> chosenFiles_;
};

TEST_F(BrowseScenarioTest, AStudyOlderThanTheFiftyALoadBringsIsShownAndTakesTheNextPicture) {
    const std::int32_t oldest = Register("Anna", "Old", 3, 50); // 1 * 2, then 50 of 4 * 5
    const std::int32_t bob = Register("Bob", "Zed", 2);
    env_.duringLoop = [&] {
        CMainFrame::GetMainFrame()->resize(1245, 800);
        QApplication::processEvents();
        const QModelIndex node = StudyNode(oldest);
        ASSERT_EQ(node.row(), 50); // the last of her 51 study nodes
        DoubleClickNode(node);
        ASSERT_NE(g_curPatient.GetCurrentStudy(), nullptr);
        EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, oldest);
        EXPECT_EQ(Pane().Tree()->currentIndex(), node);
        EXPECT_EQ(View().SlotCount(), 2);

        ImportInto(0);
        EXPECT_EQ(View().LoadedCount(), 1);
        EXPECT_EQ(QueryNumber("SELECT StudyID FROM Image"), oldest);

        // Opened again after another patient: the same study with its picture.
        DoubleClickNode(StudyNode(bob));
        ASSERT_EQ(View().SlotCount(), 4);
        DoubleClickNode(StudyNode(oldest));
        EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, oldest);
        EXPECT_EQ(View().SlotCount(), 2);
        EXPECT_EQ(View().LoadedCount(), 1);
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(BrowseScenarioTest, NewStudyNewPatientAndEditPatientShowEachPatientOnce) {
    const std::int32_t anna = Register("Anna", "Berg", 2);
    Register("Zoe", "Zed", 2);
    env_.duringLoop = [&] {
        CMainFrame& frame = *CMainFrame::GetMainFrame();
        DoubleClickNode(StudyNode(anna));

        // New Study for Anna, then New Patient Bob, from the New Patient command.
        NewStudy();
        NewPatient("Bob", "Young");
        const QStringList shown = Nodes();
        EXPECT_EQ(shown, (QStringList{"Anna,Berg x2", "Bob,Young x1", "Zoe,Zed x1"}));

        // Edit Patient rebuilds the tree: the same nodes, Bob renamed.
        auto seen = testsupport::WhenModal<CPatientInfoDlg>([](CPatientInfoDlg& d) {
            Type(d, 1003, "Yates");
            ui::FindControl<QAbstractButton>(&d, 1)->click();
        });
        frame.MenuAction(cmd::kEditPatient)->trigger();
        ASSERT_TRUE(*seen);
        EXPECT_EQ(Nodes(), (QStringList{"Anna,Berg x2", "Bob,Yates x1", "Zoe,Zed x1"}));
        EXPECT_EQ(ui::FindControl<QLineEdit>(&Pane(), CShowInfo::kLastNameId)->text(), "Yates");
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(BrowseScenarioTest, ALoadRefusedByTheDatabaseLeavesTheTreeOnTheCurrentStudy) {
    const std::int32_t anna = Register("Anna", "Berg", 2);
    const std::int32_t bob = Register("Bob", "Zed", 2);
    env_.duringLoop = [&] {
        CMainFrame::GetMainFrame()->resize(1245, 800);
        QApplication::processEvents();
        DoubleClickNode(StudyNode(anna));
        const QModelIndex annaNode = Pane().Tree()->currentIndex();
        ASSERT_TRUE(annaNode.isValid());

        // Another program holds the database: the load of Bob is refused, and the user is told as
        // the program tells him.
        SetDbErrorReporter([](const std::string& message) { ui::ShowMessageBox(message); });
        g_patientDb.SetBusyTimeout(0);
        db::Connection holder;
        holder.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=orvex.mdb");
        holder.Execute("BEGIN EXCLUSIVE");
        DoubleClickNode(StudyNode(bob));
        holder.Execute("ROLLBACK");
        holder.Close();
        EXPECT_EQ(messages_->shown.size(), 1u);
        EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, anna);
        EXPECT_EQ(Pane().Tree()->currentIndex(), annaNode);
        EXPECT_EQ(Pane().Tree()->selectionModel()->selectedIndexes(), QModelIndexList{annaNode});
        EXPECT_EQ(ui::FindControl<QLineEdit>(&Pane(), CShowInfo::kFirstNameId)->text(), "Anna");

        // The next picture goes to the study the tree shows.
        ImportInto(0);
        EXPECT_EQ(QueryNumber("SELECT StudyID FROM Image"), anna);
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(BrowseScenarioTest, ANewPatientsStudyAlwaysHasALayoutToTakePictures) {
    env_.duringLoop = [&] {
        CMainFrame& frame = *CMainFrame::GetMainFrame();
        frame.resize(1245, 800);
        QApplication::processEvents();
        // New Patient: the selected layout Ctrl+clicked before OK.
        auto seen = testsupport::WhenModal<CNewStudyDlg>([](CNewStudyDlg& d) {
            Type(d, 1002, "Anna");
            Type(d, 1003, "Berg");
            QTreeWidget* layouts = d.Tree();
            const QPoint at = layouts->visualItemRect(layouts->topLevelItem(0)).center();
            QTest::mouseClick(layouts->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
            ui::FindControl<QAbstractButton>(&d, 1)->click();
        });
        frame.ToolbarAction(0)->trigger();
        ASSERT_TRUE(*seen);
        EXPECT_EQ(QueryNumber("SELECT SAlignment FROM Study"), 1);
        ASSERT_EQ(View().SlotCount(), 20);
        ImportInto(0);
        EXPECT_EQ(View().LoadedCount(), 1);
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(BrowseScenarioTest, TeethLocationForgetsAPictureThatDeleteImagesRemoved) {
    const std::int32_t anna = Register("Anna", "Berg", 2);
    env_.duringLoop = [&] {
        CMainFrame& frame = *CMainFrame::GetMainFrame();
        frame.resize(1245, 800);
        QApplication::processEvents();
        DoubleClickNode(StudyNode(anna));
        ImportInto(0);
        ImportInto(1);
        ASSERT_EQ(View().LoadedCount(), 2);

        // The first picture in the Teeth Location dialog, then deleted.
        QTest::mouseClick(&View(), Qt::LeftButton, {}, SlotCentre(&View(), 0));
        frame.OnCommand(cmd::kTeethLocation);
        auto* teeth = frame.findChild<CTeethLocationDlg*>();
        ASSERT_NE(teeth, nullptr);
        ASSERT_TRUE(teeth->isVisible());
        messages_->answers.push_back(ui::MsgResult::Yes);
        frame.OnCommand(cmd::kDeleteImages);
        ASSERT_EQ(QueryNumber("SELECT count(*) FROM Image WHERE IDeleted = 1"), 1);

        // Marks saved now belong to no picture: no row changes.
        QTest::mouseClick(teeth->ToothBoxAt(ToothIndexOf(11)), Qt::LeftButton);
        ui::FindControl<QAbstractButton>(teeth, kIdSaveTeeth)->click();
        EXPECT_EQ(QueryNumber("SELECT count(*) FROM Image WHERE ILocation <> ''"), 0);
        EXPECT_EQ(teeth->Chart().Record().ImageID, 0);
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
}

// Marks shown for one patient's picture must not be saved into it once another patient or study is
// current: New Patient, New Study and a patient opened from Search each leave the chart empty, and
// its Save changes no picture.
TEST_F(BrowseScenarioTest, TeethLocationForgetsItsPictureWhenThePatientOrStudyChanges) {
    const std::int32_t anna = Register("Anna", "Berg", 2);
    Register("Zoe", "Zed", 2);
    env_.duringLoop = [&] {
        CMainFrame& frame = *CMainFrame::GetMainFrame();
        frame.resize(1245, 800);
        QApplication::processEvents();
        DoubleClickNode(StudyNode(anna));
        ImportInto(0);
        ASSERT_EQ(View().LoadedCount(), 1);
        frame.OnCommand(cmd::kTeethLocation);
        auto* teeth = frame.findChild<CTeethLocationDlg*>();
        ASSERT_NE(teeth, nullptr);
        const std::vector<int> marks = {11, 21, 36, 48};
        const auto checkedCodes = [&] {
            std::vector<int> codes;
            for (const ToothBox& box : ToothBoxes())
                if (teeth->ToothBoxAt(ToothIndexOf(box.code))->isChecked())
                    codes.push_back(box.code);
            return codes;
        };
        // Anna's picture opened from the tree and clicked: the chart shows its marks.
        const auto showAnnasPicture = [&] {
            DoubleClickNode(StudyNode(anna));
            QTest::mouseClick(&View(), Qt::LeftButton, {}, SlotCentre(&View(), 0));
            ASSERT_NE(teeth->Chart().Record().ImageID, 0);
        };
        showAnnasPicture();
        for (const int code : marks)
            QTest::mouseClick(teeth->ToothBoxAt(ToothIndexOf(code)), Qt::LeftButton);
        ui::FindControl<QAbstractButton>(teeth, kIdSaveTeeth)->click();
        ASSERT_EQ(QueryText("SELECT ILocation FROM Image"), "11213648");

        const std::vector<std::pair<const char*, std::function<void()>>> changes = {
            {"New Patient",
             [&] {
                 NewPatient("Bob", "Young");
                 EXPECT_EQ(g_curPatient.GetPatient().FirstName, std::string("Bob"));
             }},
            {"New Study",
             [&] {
                 NewStudy();
                 EXPECT_NE(g_curPatient.GetCurrentStudy()->StudyID, anna);
             }},
            {"Search",
             [&] {
                 auto seen = testsupport::WhenModal<CSearchDlg>([](CSearchDlg& d) {
                     Type(d, 1003, "Zed");
                     ui::FindControl<QAbstractButton>(&d, 1170)->click();
                     QTreeWidget* list = d.ResultList();
                     ASSERT_EQ(list->topLevelItemCount(), 1);
                     const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
                     QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                     QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                 });
                 frame.ToolbarAction(1)->trigger();
                 ASSERT_TRUE(*seen);
                 EXPECT_EQ(g_curPatient.GetPatient().FirstName, std::string("Zoe"));
             }},
        };
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(name);
            showAnnasPicture();
            ASSERT_EQ(checkedCodes(), marks);
            change();
            EXPECT_EQ(teeth->Chart().Record().ImageID, 0);
            EXPECT_TRUE(checkedCodes().empty());
            // Marks saved now belong to no picture: no row changes.
            QTest::mouseClick(teeth->ToothBoxAt(ToothIndexOf(17)), Qt::LeftButton);
            ui::FindControl<QAbstractButton>(teeth, kIdSaveTeeth)->click();
            EXPECT_EQ(QueryText("SELECT ILocation FROM Image"), "11213648");
            EXPECT_EQ(QueryNumber("SELECT count(*) FROM Image"), 1);
        }
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
}

} // namespace
