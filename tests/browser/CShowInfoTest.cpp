// The patient pane's widget on a real database: form 101 with its ids, texts and limits, the tree
// of today's patients, double clicks with the mouse, a failed load, and the inserted nodes.
#include "browser/ui/CShowInfo.h"
#include "browser/ui/PatientTreeItemModel.h"

#include "platform/ui/ControlId.h"
#include "platform/ui/Utf8EditLimit.h"
#include "resources/Resources.h"

#include "tests/browser/FakeFrame.h"
#include "tests/browser/RequestCounter.h"
#include "tests/platform/ui/QtTestApp.h"
#include "tests/records/RecordsScratch.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Tests the patient pane on a real database. Pane() builds the pane lazily, so a test can write
// settings or rows first; TearDown destroys the pane before the database fixture, and requests_
// counts the database requests the pane runs.
class CShowInfoTest : public RecordsDb {
protected:
    void SetUp() override {
        RecordsDb::SetUp();
        Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\n");
        // SH_IMAGECOMM is missing: its label reads empty.
        Put("WinText.ini", "[Test]\r\nSH_INFO=Angaben\r\nSH_LASTNAME=Nachname\r\nSH_FIRSTNAME=Vorname\r\n"
                           "SH_PATIENTID=Patientennr.\r\nSH_CHECKDATE=Datum\r\nSH_DESCR=Beschreibung\r\n"
                           "SH_COMMENT=Bemerkung\r\nSH_GETDATE=Bilddatum\r\nSH_IMAGETYPE=Bildart\r\n");
    }
    void TearDown() override {
        pane_.reset();
        RecordsDb::TearDown();
    }

    // The first call builds the pane over the global search results and current patient at 245
    // pixels wide. Later calls return the same pane.
    CShowInfo& Pane() {
        if (!pane_) {
            pane_ = std::make_unique<CShowInfo>(frame_, g_searchResults, g_curPatient, requests_.Runner());
            pane_->resize(245, 700);
        }
        return *pane_;
    }
    QTreeView* Tree() { return Pane().Tree(); }
    PatientTreeItemModel& Items() { return *Pane().TreeItems(); }
    // Node(p) is the p-th patient node and Node(p, s) its s-th study node. Out of range, they give
    // an invalid index.
    QModelIndex Node(int patient) { return Items().PatientIndex(patient); }
    QModelIndex Node(int patient, int study) { return Items().StudyIndex(patient, study); }
    static QString TextOf(const QModelIndex& node) { return node.data().toString(); }
    // kRowRole holds the index in g_searchResults of the row the node stands for.
    static int RowOf(const QModelIndex& node) { return node.data(PatientTreeItemModel::kRowRole).toInt(); }
    QString Field(int id) {
        const auto* edit = ui::FindControl<QLineEdit>(&Pane(), id);
        // "<missing>" makes an absent control fail the comparison instead of being dereferenced.
        return edit ? edit->text() : QStringLiteral("<missing>");
    }
    // A patient with a first study dated today, with a description and comments.
    std::int32_t Patient(const std::string& first, const std::string& last, const std::string& number) {
        DbRequest r{};
        r.type = DBREQ_NEW_PATIENT;
        CopyToField(r.patient.FirstName, first);
        CopyToField(r.patient.LastName, last);
        CopyToField(r.patient.PatientNo, number);
        CopyToField(r.study.SDescription, "Bitewing " + first);
        CopyToField(r.study.SComments, "Kommentar " + first);
        r.study.SAlignment = 2;
        r.context = &g_curPatient;
        EXPECT_TRUE(DoDbRequest(r));
        // The request leaves the new patient current in g_curPatient, so it is cleared and each
        // test starts with no current patient.
        g_curPatient.Clear();
        return r.patient.PatientID;
    }
    void Show() {
        Pane().show();
        // Waiting until the pane is exposed gives the tree real geometry, which visualRect and the
        // mouse helpers need.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Pane()));
    }
    // What the window system delivers: press, release, double click, release.
    void DoubleClickAt(QPoint at) {
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(Tree()->viewport(), Qt::LeftButton, {}, at);
    }
    void DoubleClick(const QModelIndex& node) {
        ASSERT_TRUE(node.isValid());
        // Scrolling first keeps the node's rectangle inside the viewport, where the clicks land.
        Tree()->scrollTo(node);
        DoubleClickAt(Tree()->visualRect(node).center());
    }

    FakeFrame frame_;
    RequestCounter requests_;
    std::unique_ptr<CShowInfo> pane_;
};

} // namespace

TEST_F(CShowInfoTest, Form101WithItsIdsTextsAndLimits) {
    // Builds form 101 inside the pane. Label 1153 stays empty because its key is absent from the
    // language section, and every edit is read-only with a byte limit.
    Pane().OnInitialUpdate();
    QWidget* form = ui::FindControl<QWidget>(&Pane(), 101);
    ASSERT_NE(form, nullptr);
    EXPECT_NE(ui::FindControl<QTreeView>(form, 1007), nullptr);
    auto* group = ui::FindControl<QGroupBox>(form, 1148);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Angaben");

    const std::map<int, QString> labels = {
        {1136, "Nachname"},  {1137, "Vorname"},      {1144, "Patientennr."},
        {1149, "Datum"},     {1150, "Beschreibung"}, {1151, "Bemerkung"},
        {1154, "Bilddatum"}, {1152, "Bildart"},      {1153, ""}};
    for (const auto& [id, text] : labels) {
        auto* label = ui::FindControl<QLabel>(form, id);
        ASSERT_NE(label, nullptr) << id;
        EXPECT_EQ(label->text(), text) << id;
    }
    const std::map<int, int> limits = {{1015, 64},  {1016, 64}, {1017, 16}, {1006, 10}, {1019, 64},
                                       {1020, 200}, {1023, 10}, {1021, 64}, {1022, 200}};
    for (const auto& [id, limit] : limits) {
        auto* edit = ui::FindControl<QLineEdit>(form, id);
        ASSERT_NE(edit, nullptr) << id;
        EXPECT_TRUE(edit->isReadOnly()) << id;
        EXPECT_EQ(ui::Utf8ByteLimitOf(edit), limit) << id;
    }

    // The form fits the pane's 245 pixels, and every control lies inside the form.
    EXPECT_LE(form->width(), 245);
    // Only direct children are checked, and their geometry is in the form's own coordinates.
    for (const QWidget* child : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(form->rect().contains(child->geometry())) << ui::ControlIdOf(child);
}

TEST_F(CShowInfoTest, WithoutALanguageTheLabelsAreEmpty) {
    // With no Language entry, LoadTexts leaves the labels and the group title empty.
    Put("orvex.ini", "[Setting]\r\n");
    Pane().LoadTexts();
    EXPECT_EQ(ui::FindControl<QLabel>(&Pane(), 1136)->text(), "");
    EXPECT_EQ(ui::FindControl<QGroupBox>(&Pane(), 1148)->title(), "");
}

TEST_F(CShowInfoTest, TreeOfTodaysPatientsWithTheTreeIcon) {
    const std::int32_t anna = Patient("Anna", "Baker", "A-1");
    // Anna gets a second study, so she has two study nodes and Bob has one.
    NewStudy(anna);
    Patient("Bob", "Zed", "B-2");
    Pane().OnInitialUpdate();

    ASSERT_EQ(Items().rowCount(), 2);
    // Patient nodes read "first,last"; study nodes read the study date.
    EXPECT_EQ(TextOf(Node(0)), "Anna,Baker");
    ASSERT_EQ(Items().rowCount(Node(0)), 2);
    EXPECT_EQ(TextOf(Node(0, 0)), "2024-03-05");
    EXPECT_EQ(TextOf(Node(1)), "Bob,Zed");
    EXPECT_EQ(Items().rowCount(Node(0, 0)), 0);
    EXPECT_FALSE(Node(2).isValid());
    EXPECT_FALSE(Node(0, 2).isValid());
    EXPECT_EQ(Items().parent(Node(0, 1)), Node(0));
    const QImage icon = QIcon(IconResource(136)).pixmap(16, 16).toImage();
    ASSERT_FALSE(icon.isNull());
    // Patient and study nodes both carry icon resource 136.
    for (const QModelIndex& node : {Node(0), Node(0, 1), Node(1, 0)})
        EXPECT_EQ(node.data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage(), icon);
    // Nothing selected, no patient current, the panel empty.
    EXPECT_FALSE(Tree()->currentIndex().isValid());
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, 0);
    EXPECT_EQ(Field(1015), "");
}

TEST_F(CShowInfoTest, DoubleClickOpensThePatientAndShowsTheRow) {
    Patient("Anna", "Baker", "A-1");
    const std::int32_t bob = Patient("Bob", "Zed", "B-2");
    Pane().OnInitialUpdate();
    Show();
    ImageRecord shown{};
    CopyToField(shown.ImageType, "X-ray");
    shown.ImageDate = At(2024, 1, 2);
    Pane().ShowImageInfo(&shown);
    EXPECT_EQ(Field(1021), "X-ray");
    EXPECT_EQ(Field(1023), "2024-01-02");

    Tree()->expand(Node(1));
    // One double click issues one load request, makes Bob current, loads the view once, and fills
    // the fields from his study. The image fields set just before are cleared.
    DoubleClick(Node(1, 0));
    EXPECT_EQ(requests_.byType[DBREQ_LOAD_PATIENT], 1);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, bob);
    EXPECT_EQ(Recorded(frame_.view.calls, "load"), 1);
    EXPECT_EQ(Field(1016), "Bob");
    EXPECT_EQ(Field(1015), "Zed");
    EXPECT_EQ(Field(1017), "B-2");
    EXPECT_EQ(Field(1006), "2024-03-05");
    EXPECT_EQ(Field(1019), "Bitewing Bob");
    EXPECT_EQ(Field(1020), "Kommentar Bob");
    // The cursor at 0 keeps the start of a long comment in view.
    EXPECT_EQ(ui::FindControl<QLineEdit>(&Pane(), 1020)->cursorPosition(), 0); // the start in view
    EXPECT_EQ(Field(1021), "");
    EXPECT_EQ(Field(1022), "");
    EXPECT_EQ(Field(1023), "");
    ASSERT_NE(Pane().CurRow(), nullptr);
    EXPECT_EQ(Pane().CurRow()->PatientID, bob);

    // A patient node opens the patient with the study of its row.
    DoubleClick(Node(0));
    // The patient node counts as a second load request.
    EXPECT_EQ(requests_.byType[DBREQ_LOAD_PATIENT], 2);
    EXPECT_EQ(Field(1016), "Anna");
}

TEST_F(CShowInfoTest, DoubleClickOffEveryItemDoesNothing) {
    Patient("Anna", "Baker", "A-1");
    Pane().OnInitialUpdate();
    Show();
    // A current item exists, so the pane must act on the clicked position rather than on the
    // current item.
    Tree()->setCurrentIndex(Node(0)); // a caret item exists
    requests_.byType.clear();
    // A point 4 pixels above the viewport's bottom lies below the single collapsed node, and the
    // assert confirms no item is there.
    const QPoint below(10, Tree()->viewport()->height() - 4);
    ASSERT_FALSE(Tree()->indexAt(below).isValid());
    DoubleClickAt(below);
    EXPECT_EQ(requests_.Total(), 0);
    EXPECT_EQ(static_cast<int>(frame_.view.calls.size()), 0);
    EXPECT_EQ(Recorded(frame_.teeth.calls, "teeth"), 0);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, 0);
    EXPECT_EQ(Field(1016), "");
}

TEST_F(CShowInfoTest, AFailedLoadLeavesThePanelAsItWas) {
    const std::int32_t anna = Patient("Anna", "Baker", "A-1");
    Patient("Bob", "Zed", "B-2");
    Pane().OnInitialUpdate();
    Show();
    DoubleClick(Node(0));
    ASSERT_EQ(Field(1016), "Anna");
    ImageRecord shown{};
    CopyToField(shown.ImageType, "X-ray");
    Pane().ShowImageInfo(&shown);

    // Renaming the Image table makes the next load fail. One report is made, and the fields, the
    // current patient, the current row and the view's load count all stay as they were for Anna.
    look_.Execute("ALTER TABLE Image RENAME TO Image_gone");
    DoubleClick(Node(1));
    EXPECT_EQ(reports_.size(), 1u);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, anna);
    EXPECT_EQ(Field(1016), "Anna");
    EXPECT_EQ(Field(1017), "A-1");
    EXPECT_EQ(Field(1021), "X-ray");
    EXPECT_EQ(Pane().CurRow()->PatientID, anna);
    EXPECT_EQ(Recorded(frame_.view.calls, "load"), 1);
}

TEST_F(CShowInfoTest, AFailedLoadPutsTheTreesCurrentItemBack) {
    Patient("Anna", "Baker", "A-1");
    Patient("Bob", "Zed", "B-2");
    Pane().OnInitialUpdate();
    Show();
    Tree()->expand(Node(0));
    Tree()->expand(Node(1));
    DoubleClick(Node(0, 0));
    ASSERT_EQ(Tree()->currentIndex(), Node(0, 0));

    look_.Execute("ALTER TABLE Image RENAME TO Image_gone");
    // A failed load through Bob's study node or his patient node puts the current item and the
    // selection back on Anna's study node.
    for (const QModelIndex& failed : {Node(1, 0), Node(1)}) {
        DoubleClick(failed);
        EXPECT_EQ(Tree()->currentIndex(), Node(0, 0));
        EXPECT_EQ(Tree()->selectionModel()->selectedIndexes(), QModelIndexList{Node(0, 0)});
    }
    EXPECT_EQ(reports_.size(), 2u);

    // Without a node of the current study (the list was refilled) nothing stays highlighted.
    look_.Execute("ALTER TABLE Image_gone RENAME TO Image");
    // With only Bob's row, rebuilt with no study to select, no node stands for Anna's current
    // study.
    std::vector<SearchRow> bobOnly{*g_searchResults.GetRow(RowOf(Node(1, 0)))};
    g_searchResults.SetRows(1, bobOnly.data());
    Pane().BuildPatientTree(0);
    // The table is present only during the rebuild and missing again for the double click.
    look_.Execute("ALTER TABLE Image RENAME TO Image_gone");
    Tree()->expand(Node(0));
    DoubleClick(Node(0, 0));
    EXPECT_FALSE(Tree()->currentIndex().isValid());
    EXPECT_TRUE(Tree()->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(CShowInfoTest, InsertedNodesAreSelectedAndShown) {
    Patient("Anna", "Baker", "A-1");
    Patient("Anna", "Brown", "A-3");
    Pane().OnInitialUpdate();

    // The new patient sorts between Baker and Brown, so it becomes Node(1), expanded, with its
    // study current and shown in the fields.
    DbRequest r = NewPatient("Anna", "Berg", "A-2");
    g_searchResults.AddRow(r.patient, r.study);
    // The new row is the last in g_searchResults, at count minus one.
    Pane().InsertNewPatientNode(static_cast<std::int32_t>(g_searchResults.GetCount()) - 1);
    ASSERT_EQ(Items().rowCount(), 3);
    EXPECT_EQ(TextOf(Node(1)), "Anna,Berg");
    EXPECT_TRUE(Tree()->isExpanded(Node(1)));
    EXPECT_EQ(Tree()->currentIndex(), Node(1, 0));
    EXPECT_EQ(Field(1017), "A-2");
    // Expanding Node(2) tests that the study insertion below leaves other nodes' state alone.
    Tree()->expand(Node(2)); // other nodes keep their state through an insertion

    const DbRequest study = NewStudy(r.patient.PatientID);
    g_curPatient.AddStudy(study.study);
    g_searchResults.AddRow(g_curPatient.GetPatient(), study.study);
    Pane().InsertNewStudyNode(static_cast<std::int32_t>(g_searchResults.GetCount()) - 1);
    ASSERT_EQ(Items().rowCount(Node(1)), 2);
    EXPECT_EQ(Tree()->currentIndex(), Node(1, 0));
    const auto newRow = static_cast<int>(g_searchResults.GetCount()) - 1;
    // The patient node and its first study node both name the newest row, so the new study comes
    // first under its patient and becomes the pane's current row.
    EXPECT_EQ(RowOf(Node(1)), newRow);
    EXPECT_EQ(RowOf(Node(1, 0)), newRow);
    EXPECT_EQ(Pane().CurRow(), g_searchResults.GetRow(newRow));
    EXPECT_TRUE(Tree()->isExpanded(Node(2)));
}

TEST_F(CShowInfoTest, RebuildSelectsAndOpensTheStudy) {
    const std::int32_t anna = Patient("Anna", "Baker", "A-1");
    const DbRequest later = NewStudy(anna);
    Patient("Bob", "Zed", "B-2");
    Pane().OnInitialUpdate();
    // Rebuilding with a study id selects that study's node and expands its patient.
    Pane().BuildPatientTree(later.study.StudyID);
    EXPECT_TRUE(Tree()->isExpanded(Node(0)));
    const QModelIndex current = Tree()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(current.parent(), Node(0));
    EXPECT_EQ(g_searchResults.GetRow(RowOf(current))->StudyID, later.study.StudyID);

    // Selecting a patient node opens it; a rebuild with nothing to select selects nothing.
    Tree()->setCurrentIndex(Node(1));
    // Becoming current expands the patient node. Rebuilding with 0 then selects nothing and leaves
    // Anna collapsed.
    EXPECT_TRUE(Tree()->isExpanded(Node(1)));
    Pane().BuildPatientTree(0);
    EXPECT_FALSE(Tree()->currentIndex().isValid());
    EXPECT_FALSE(Tree()->isExpanded(Node(0)));
}
