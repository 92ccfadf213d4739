// The patient tree without a widget, on a real database: nodes from the list, the key order of new
// patient nodes, the three double-click cases, a failed load, and the current row kept as an index.
#include "browser/PatientTree.h"

#include "tests/browser/FakeFrame.h"
#include "tests/browser/RequestCounter.h"
#include "tests/records/RecordsScratch.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// The ids a fixture helper made: for a new patient the first study its request created, for Study
// the new study.
struct Made {
    std::int32_t patientId = 0;
    std::int32_t studyId = 0;
};

// tree_ works on the global list and context, and every request it makes goes through requests_,
// which counts it by type before DoDbRequest runs it.
class PatientTreeTest : public RecordsDb {
protected:
    // A patient with a first study dated today; the context is left empty.
    Made Patient(const std::string& first, const std::string& last, const std::string& number = "") {
        const DbRequest r = NewPatient(first, last, number);
        g_curPatient.Clear();
        return {r.patient.PatientID, r.study.StudyID};
    }
    Made Study(std::int32_t patientId) {
        const DbRequest r = NewStudy(patientId);
        return {patientId, r.study.StudyID};
    }
    // Gives -1 for an empty list. AddRow appends, so after an append this is the new row.
    static std::int32_t LastRow() { return static_cast<std::int32_t>(g_searchResults.GetCount()) - 1; }
    // The row of the list that holds `studyId`.
    std::int32_t RowOf(std::int32_t studyId) const {
        // Linear search by StudyID; a study that is not listed fails the test and gives -1.
        for (std::uint32_t i = 0; i < g_searchResults.GetCount(); ++i) {
            if (g_searchResults.GetRow(static_cast<std::int32_t>(i))->StudyID == studyId)
                return static_cast<std::int32_t>(i);
        }
        ADD_FAILURE() << "no row for study " << studyId;
        return -1;
    }
    // The text of each patient node is taken from the list row the node points at, so it follows
    // any later change to that row.
    std::vector<std::string> PatientTexts() const {
        std::vector<std::string> texts;
        for (const auto& node : tree_.Nodes())
            texts.push_back(PatientNodeText(*g_searchResults.GetRow(node.row)));
        return texts;
    }
    // at() throws on a node index out of range instead of reading past the nodes.
    std::vector<std::int32_t> StudyIdsOf(std::size_t node) const {
        std::vector<std::int32_t> ids;
        for (const std::int32_t row : tree_.Nodes().at(node).studies)
            ids.push_back(g_searchResults.GetRow(row)->StudyID);
        return ids;
    }

    FakeFrame frame_;
    RequestCounter requests_;
    // frame_ and requests_ are declared before tree_, so both exist when tree_ is built from them
    // and from the lambda that captures requests_.
    PatientTree tree_{frame_, g_searchResults, g_curPatient, requests_.Runner()};
};

// Only the key fields are set; every other field stays zero.
SearchRow Row(const char* first, const char* last, std::int32_t id) {
    SearchRow row{};
    row.PatientID = id;
    CopyToField(row.FirstName, first);
    CopyToField(row.LastName, last);
    return row;
}

} // namespace

TEST(PatientKeyOrder, FirstNameThenLastNameAsBytesThenPatientId) {
    // clang-format off
    const std::vector<std::tuple<SearchRow, SearchRow, const char*>> before = {
        {Row("Anna", "Baker", 9), Row("Anna", "Berg",  1), "last names"},
        {Row("Anna", "Berg",  9), Row("Anna", "Brown", 1), "last names"},
        {Row("Anna", "Berg",  3), Row("Anna", "Berg",  7), "equal names by PatientID"},
        {Row("Zoe",  "Zed",   9), Row("anna", "Abel",  1), "capitals before lower case"},
        {Row("Ann",  "Zed",   9), Row("Anna", "Abel",  1), "a shorter name first"},
        {Row("Anna", "",      9), Row("Anna", "Abel",  1), "an empty last name first"},
        {Row("Anna", "Berg",  7), Row("Anna", "Berg", -1), "PatientID unsigned"},
        {Row("Zoe",  "Zed",   9), Row("\xc3\x84nne", "Abel", 1), "UTF-8 bytes after ASCII"},
    };
    // clang-format on
    for (const auto& [a, b, why] : before) {
        // Each pair is checked both ways, so the order is strict and not merely true for both.
        EXPECT_TRUE(PatientKeyLess(a, b)) << why;
        EXPECT_FALSE(PatientKeyLess(b, a)) << why;
    }
    // Equal keys are not less in either direction.
    EXPECT_FALSE(PatientKeyLess(Row("Anna", "Berg", 3), Row("Anna", "Berg", 3)));
}

TEST(PatientTreeTexts, NodeTextsAndDays) {
    SearchRow row = Row("Anna", "Berg", 1);
    // At() builds the date from its parts; only the day is shown as study text.
    row.StudyDate = At(2024, 3, 7, 9, 30);
    EXPECT_EQ(PatientNodeText(row), "Anna,Berg");
    EXPECT_EQ(StudyNodeText(row), "2024-03-07");
    // Full-width names carry no NUL and are read to their width.
    std::memset(row.FirstName, 'F', sizeof row.FirstName);
    EXPECT_EQ(PatientNodeText(row), std::string(64, 'F') + ",Berg");

    DbDateTime late = At(2024, 12, 31, 23, 59, 59);
    // The value counts days, so 0.7 / 86400 adds 0.7 s: 23:59:59.7 must still print 2024-12-31 and
    // not roll over into the next year.
    late.value += 0.7 / 86400.0;
    EXPECT_EQ(DayText(late), "2024-12-31");
    EXPECT_EQ(DayText(At(1999, 1, 2)), "1999-01-02");
    DbDateTime invalid = At(2024, 3, 7);
    // A null status gives an empty text whatever the stored value.
    invalid.status = kDateTimeNull;
    EXPECT_EQ(DayText(invalid), "");
}

TEST_F(PatientTreeTest, TodaysPatientsOneNodeEachWithTheirStudiesDeletedOnesHidden) {
    const Made anna = Patient("Anna", "Baker");
    const Made second = Study(anna.patientId);
    const Made third = Study(anna.patientId);
    const Made bob = Patient("Bob", "Zed");
    const Made gone = Patient("Carl", "Gone");
    Study(gone.patientId);

    // Carl has two studies, yet gets one node.
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    EXPECT_EQ(requests_.byType[DBREQ_TODAY], 1);
    EXPECT_EQ(PatientTexts(), (std::vector<std::string>{"Anna,Baker", "Bob,Zed", "Carl,Gone"}));
    // The today list gives a patient's newest study first; the children keep the list order.
    EXPECT_EQ(StudyIdsOf(0), (std::vector<std::int32_t>{third.studyId, second.studyId, anna.studyId}));
    EXPECT_EQ(StudyIdsOf(1), (std::vector<std::int32_t>{bob.studyId}));
    // A node points at its patient's first row, which is the newest study.
    EXPECT_EQ(tree_.Nodes()[0].row, RowOf(third.studyId));

    g_searchResults.MarkPatientDeleted(gone.patientId);
    // With study id 0 nothing is selected, and Carl's rows marked deleted get no node.
    EXPECT_FALSE(tree_.Build(0).has_value());
    EXPECT_EQ(PatientTexts(), (std::vector<std::string>{"Anna,Baker", "Bob,Zed"}));

    const auto selected = tree_.Build(second.studyId);
    ASSERT_TRUE(selected.has_value());
    // Anna's children are newest first (third, second, first), so her second study is child 1 of
    // node 0.
    EXPECT_EQ(*selected, (PatientTree::StudyRef{0, 1}));
    // An id that is not in the list selects nothing.
    EXPECT_FALSE(tree_.Build(424242).has_value());
}

// Build groups only runs of neighbouring rows of one patient, so Anna's row after Bob's starts a
// new node.
TEST_F(PatientTreeTest, RowsOfOnePatientThatAreNotAdjacentMakeASecondNode) {
    const Made anna = Patient("Anna", "Baker");
    const Made bob = Patient("Bob", "Zed");
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    CSearchResultList list;
    list.CopyFrom(g_searchResults);
    SearchRow again = *list.GetRow(RowOf(anna.studyId));
    SearchRow nobody{};
    nobody.StudyID = 77; // a row without a patient is skipped
    std::vector<SearchRow> rows{*list.GetRow(0), *list.GetRow(1), again, nobody};
    g_searchResults.SetRows(static_cast<std::uint32_t>(rows.size()), rows.data());
    // The selection Build returns is not needed here.
    tree_.Build(0);
    EXPECT_EQ(PatientTexts(), (std::vector<std::string>{"Anna,Baker", "Bob,Zed", "Anna,Baker"}));
    (void)bob;
}

TEST_F(PatientTreeTest, NewPatientNodeGoesInKeyOrder) {
    Patient("Anna", "Baker");
    Patient("Anna", "Brown");
    Patient("Bob", "Zed");
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    ASSERT_EQ(PatientTexts(), (std::vector<std::string>{"Anna,Baker", "Anna,Brown", "Bob,Zed"}));

    // As the New Study dialog does after a new patient: the request, a row, the node.
    const auto add = [&](const char* first, const char* last) {
        const DbRequest r = NewPatient(first, last);
        g_searchResults.AddRow(r.patient, r.study);
        return tree_.InsertNewPatientNode(LastRow());
    };
    const auto berg = add("Anna", "Berg");
    ASSERT_TRUE(berg.has_value());
    // Anna Berg sorts between Anna Baker and Anna Brown, so the node goes in at index 1.
    EXPECT_EQ(berg->patient, 1);
    EXPECT_TRUE(berg->newPatientNode);
    // A second Anna Brown has the higher PatientID: after the first one.
    EXPECT_EQ(add("Anna", "Brown")->patient, 3);
    // Lower case after every capital, in byte order.
    EXPECT_EQ(add("anna", "Able")->patient, 5);
    // Aaron sorts before every Anna, so the node goes to the front; after it the seven nodes below
    // are in key order.
    EXPECT_EQ(add("Aaron", "Zed")->patient, 0);
    EXPECT_EQ(PatientTexts(), (std::vector<std::string>{"Aaron,Zed", "Anna,Baker", "Anna,Berg", "Anna,Brown",
                                                        "Anna,Brown", "Bob,Zed", "anna,Able"}));
    const auto last = static_cast<std::int32_t>(g_searchResults.GetCount()) - 1;
    // Aaron's node holds one study, the row just appended.
    EXPECT_EQ(tree_.Nodes()[0].studies, (std::vector<std::int32_t>{last}));
    // Inserting a patient node makes its row the current row.
    EXPECT_EQ(tree_.CurRowIndex(), last);
}

TEST_F(PatientTreeTest, NewStudyNodeStandsFirstAndTheNodeTakesItsRow) {
    const Made anna = Patient("Anna", "Baker");
    Patient("Bob", "Zed");
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    Load(anna.patientId);

    const DbRequest r = NewStudy(anna.patientId);
    // The context must hold the new study before the row and the node are added for it.
    g_curPatient.AddStudy(r.study);
    g_searchResults.AddRow(g_curPatient.GetPatient(), r.study);
    const auto inserted = tree_.InsertNewStudyNode(LastRow());
    ASSERT_TRUE(inserted.has_value());
    EXPECT_EQ(inserted->patient, 0);
    EXPECT_FALSE(inserted->newPatientNode);
    const std::int32_t row = RowOf(r.study.StudyID);
    // The new study is now the newest, so the node's row moves to it and the study is listed first
    // among the node's children.
    EXPECT_EQ(tree_.Nodes()[0].row, row);
    EXPECT_EQ(StudyIdsOf(0), (std::vector<std::int32_t>{r.study.StudyID, anna.studyId}));
    EXPECT_EQ(tree_.CurRow(), g_searchResults.GetRow(row));
}

TEST_F(PatientTreeTest, NewRowsGoWhereASearchListsThemSoARebuildKeepsOneNodePerPatient) {
    const Made anna = Patient("Anna", "Baker");
    const Made zoe = Patient("Zoe", "Zed");
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    // The double-click makes Anna current, as the New Study dialog needs.
    ASSERT_EQ(tree_.OnDoubleClick(RowOf(anna.studyId)), PatientTree::DoubleClick::OtherPatient);

    // As the New Study dialog does: a new study of Anna, then a new patient Bob.
    const DbRequest study = NewStudy(anna.patientId);
    g_curPatient.AddStudy(study.study);
    // PlaceOfNewRow puts the row where today's search would list it: Anna's newest study at the
    // top of her rows, so at 0.
    const std::int32_t studyRow = g_searchResults.InsertRow(
        PlaceOfNewRow(g_searchResults, g_curPatient.GetPatient()), g_curPatient.GetPatient(), study.study);
    EXPECT_EQ(studyRow, 0);
    ASSERT_TRUE(tree_.InsertNewStudyNode(studyRow).has_value());
    const DbRequest bob = NewPatient("Bob", "Young");
    const std::int32_t bobRow =
        g_searchResults.InsertRow(PlaceOfNewRow(g_searchResults, bob.patient), bob.patient, bob.study);
    // Bob Young sorts after Anna's two rows (0 and 1) and before Zoe, so his row is 2.
    EXPECT_EQ(bobRow, 2);
    ASSERT_TRUE(tree_.InsertNewPatientNode(bobRow).has_value());
    const std::vector<std::string> shown = PatientTexts();
    EXPECT_EQ(shown, (std::vector<std::string>{"Anna,Baker", "Bob,Young", "Zoe,Zed"}));
    EXPECT_EQ(StudyIdsOf(0), (std::vector<std::int32_t>{study.study.StudyID, anna.studyId}));
    EXPECT_EQ(StudyIdsOf(2), (std::vector<std::int32_t>{zoe.studyId}));
    EXPECT_EQ(tree_.CurRowIndex(), bobRow);

    // The list is the one today's search gives, and a rebuild (Edit Patient) shows the same tree.
    std::vector<std::int32_t> listed, searched;
    for (std::uint32_t i = 0; i < g_searchResults.GetCount(); ++i)
        listed.push_back(g_searchResults.GetRow(static_cast<std::int32_t>(i))->StudyID);
    for (const SearchRow& row : Search(DBREQ_TODAY))
        searched.push_back(row.StudyID);
    // The list built by insertions must match, study by study, the order a fresh today search
    // gives.
    EXPECT_EQ(listed, searched);
    tree_.Build(0);
    EXPECT_EQ(PatientTexts(), shown);
    EXPECT_EQ(StudyIdsOf(0), (std::vector<std::int32_t>{study.study.StudyID, anna.studyId}));
}

TEST_F(PatientTreeTest, NewStudyOfAPatientWithoutANodeInsertsThePatientNodeInKeyOrder) {
    // Yesterday's patient stays loaded while File New refills the list with today's patients.
    const Made anna = Patient("Anna", "Baker");
    // Moving the clock to a later day makes Anna's study not one of today's, so the today list
    // holds only Aaron and Bob.
    now_ = At(2024, 3, 6, 8, 0, 0);
    Patient("Aaron", "First");
    Patient("Bob", "Zed");
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    ASSERT_EQ(PatientTexts(), (std::vector<std::string>{"Aaron,First", "Bob,Zed"}));
    Load(anna.patientId);
    CopyToField(g_curPatient.GetPatient().FirstName, "Anna"); // as the tree's load names the patient
    CopyToField(g_curPatient.GetPatient().LastName, "Baker");

    const DbRequest r = NewStudy(anna.patientId);
    g_curPatient.AddStudy(r.study);
    g_searchResults.AddRow(g_curPatient.GetPatient(), r.study);
    const auto inserted = tree_.InsertNewStudyNode(LastRow());
    ASSERT_TRUE(inserted.has_value());
    // Anna has no node in the today list, so her new study brings a patient node, placed by key
    // between Aaron and Bob.
    EXPECT_TRUE(inserted->newPatientNode);
    EXPECT_EQ(inserted->patient, 1);
    EXPECT_EQ(PatientTexts(), (std::vector<std::string>{"Aaron,First", "Anna,Baker", "Bob,Zed"}));
    // The new node holds only the new row, not Anna's older study.
    EXPECT_EQ(StudyIdsOf(1), (std::vector<std::int32_t>{r.study.StudyID}));
    EXPECT_NE(tree_.CurRow(), nullptr);
}

// With an empty list there is no row 0, so both insertions give nothing and leave the tree and the
// current row empty.
TEST_F(PatientTreeTest, InsertionsIntoAnEmptyListDoNothing) {
    EXPECT_FALSE(tree_.InsertNewPatientNode(0).has_value());
    EXPECT_FALSE(tree_.InsertNewStudyNode(0).has_value());
    EXPECT_TRUE(tree_.Nodes().empty());
    EXPECT_EQ(tree_.CurRow(), nullptr);
}

TEST_F(PatientTreeTest, TheThreeDoubleClickCasesCountedByRequestType) {
    const Made anna = Patient("Anna", "Baker", "A-1");
    const Made annaLater = Study(anna.patientId);
    const Made bob = Patient("Bob", "Zed", "B-2");
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    // The counts from LoadTodaysPatients are dropped, so only the double-clicks are counted.
    requests_.byType.clear();
    // A non-zero ImageID shows whether the dialog's record is reset when another patient is
    // loaded.
    frame_.teeth.record.ImageID = 5; // a record the dialog showed before

    // Another patient: loaded with the row's names and number, the row's study current.
    EXPECT_EQ(tree_.OnDoubleClick(RowOf(anna.studyId)), PatientTree::DoubleClick::OtherPatient);
    EXPECT_EQ(requests_.byType, (std::map<DbRequestType, int>{{DBREQ_LOAD_PATIENT, 1}}));
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, anna.patientId);
    EXPECT_EQ(FieldToString(g_curPatient.GetPatient().PatientNo), "A-1");
    EXPECT_EQ(FieldToString(g_curPatient.GetPatient().FirstName), "Anna");
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, anna.studyId);
    // The view is stopped once when another patient is loaded, even with no acquisition running.
    EXPECT_EQ(Recorded(frame_.view.calls, "stop"), 1);
    EXPECT_EQ(Recorded(frame_.view.calls, "load"), 1);
    EXPECT_EQ(frame_.teeth.record.ImageID, 0);
    EXPECT_EQ(Recorded(frame_.teeth.calls, "teeth"), 1);
    EXPECT_EQ(tree_.CurRowIndex(), RowOf(anna.studyId));

    // The same study again: the selection cleared, no request, no reload, no stop.
    frame_.view.selection = 0b101;
    EXPECT_EQ(tree_.OnDoubleClick(RowOf(anna.studyId)), PatientTree::DoubleClick::SameStudy);
    EXPECT_EQ(requests_.Total(), 1);
    EXPECT_EQ(frame_.view.selection, 0u);
    EXPECT_EQ(Recorded(frame_.view.calls, "stop"), 1);
    EXPECT_EQ(Recorded(frame_.view.calls, "load"), 1);
    // The Teeth Location dialog is recorded once per double-click in each of the three cases: 2
    // after two clicks, 4 after four.
    EXPECT_EQ(Recorded(frame_.teeth.calls, "teeth"), 2);

    // Another study of the current patient: no request, but a running acquisition stops.
    frame_.view.acquiring = true;
    EXPECT_EQ(tree_.OnDoubleClick(RowOf(annaLater.studyId)), PatientTree::DoubleClick::OtherStudy);
    EXPECT_EQ(requests_.Total(), 1);
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, annaLater.studyId);
    EXPECT_FALSE(frame_.view.acquiring);
    // Another study reloads the view from the context without a database request.
    EXPECT_EQ(Recorded(frame_.view.calls, "load"), 2);
    EXPECT_EQ(tree_.CurRowIndex(), RowOf(annaLater.studyId));

    EXPECT_EQ(tree_.OnDoubleClick(RowOf(bob.studyId)), PatientTree::DoubleClick::OtherPatient);
    EXPECT_EQ(requests_.byType[DBREQ_LOAD_PATIENT], 2);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, bob.patientId);
    EXPECT_EQ(Recorded(frame_.teeth.calls, "teeth"), 4);
}

TEST_F(PatientTreeTest, AStudyOlderThanTheFiftyALoadBringsBecomesCurrent) {
    const Made oldest = Patient("Anna", "Baker");
    Made newest;
    // Fifty studies on top of the first give Anna 51 in all.
    for (int i = 0; i < 50; ++i)
        newest = Study(oldest.patientId);
    const Made bob = Patient("Bob", "Zed");
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    ASSERT_EQ(tree_.Nodes().at(0).studies.size(), 51u);
    requests_.byType.clear();

    EXPECT_EQ(tree_.OnDoubleClick(RowOf(newest.studyId)), PatientTree::DoubleClick::OtherPatient);
    // A load holds 50 of her studies; with the newest first in the list, the oldest is the one
    // left out.
    EXPECT_EQ(g_curPatient.GetStudyCount(), 50u);
    // Her oldest study is not held: it is loaded with the newest ones and becomes current.
    EXPECT_EQ(tree_.OnDoubleClick(RowOf(oldest.studyId)), PatientTree::DoubleClick::OtherStudy);
    EXPECT_EQ(requests_.byType[DBREQ_LOAD_PATIENT], 2);
    EXPECT_EQ(g_curPatient.GetStudyCount(), 51u);
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, oldest.studyId);
    EXPECT_EQ(FieldToString(g_curPatient.GetPatient().FirstName), "Anna");
    EXPECT_EQ(Recorded(frame_.view.calls, "load"), 2);
    // Held now: no request.
    EXPECT_EQ(tree_.OnDoubleClick(RowOf(newest.studyId)), PatientTree::DoubleClick::OtherStudy);
    EXPECT_EQ(tree_.OnDoubleClick(RowOf(oldest.studyId)), PatientTree::DoubleClick::OtherStudy);
    EXPECT_EQ(requests_.byType[DBREQ_LOAD_PATIENT], 2);
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, oldest.studyId);

    // From another patient.
    ASSERT_EQ(tree_.OnDoubleClick(RowOf(bob.studyId)), PatientTree::DoubleClick::OtherPatient);
    // Coming from Bob, the load for her oldest row must also hold that study and make it current.
    EXPECT_EQ(tree_.OnDoubleClick(RowOf(oldest.studyId)), PatientTree::DoubleClick::OtherPatient);
    EXPECT_EQ(g_curPatient.GetStudyCount(), 51u);
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, oldest.studyId);
    EXPECT_EQ(tree_.CurRowIndex(), RowOf(oldest.studyId));
}

TEST_F(PatientTreeTest, RowsOutsideTheListAreNotClampedToTheLastRow) {
    Patient("Anna", "Baker");
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    requests_.byType.clear();
    const auto count = static_cast<std::int32_t>(g_searchResults.GetCount());
    // -1, the count and count + 5 are all outside the list; none may fall back to the last row.
    for (const std::int32_t index : {-1, count, count + 5}) {
        EXPECT_EQ(tree_.OnDoubleClick(index), PatientTree::DoubleClick::Nothing) << index;
    }
    g_searchResults.Clear();
    EXPECT_EQ(tree_.OnDoubleClick(0), PatientTree::DoubleClick::Nothing);
    EXPECT_EQ(requests_.Total(), 0);
    // Neither the view nor the dialog is touched, and the context keeps the empty patient
    // Patient() left.
    EXPECT_EQ(static_cast<int>(frame_.view.calls.size()), 0);
    EXPECT_EQ(Recorded(frame_.teeth.calls, "teeth"), 0);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, 0);
}

TEST_F(PatientTreeTest, AFailedLoadChangesNothing) {
    const Made anna = Patient("Anna", "Baker");
    const Made annaLater = Study(anna.patientId);
    const Made bob = Patient("Bob", "Zed");
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    ASSERT_EQ(tree_.OnDoubleClick(RowOf(anna.studyId)), PatientTree::DoubleClick::OtherPatient);
    const int viewCallsBefore = static_cast<int>(frame_.view.calls.size());
    const int teethBefore = Recorded(frame_.teeth.calls, "teeth");
    const auto curRowBefore = tree_.CurRowIndex();

    // The load of the next patient fails in the database.
    look_.Execute("ALTER TABLE Image RENAME TO Image_gone");
    EXPECT_EQ(tree_.OnDoubleClick(RowOf(bob.studyId)), PatientTree::DoubleClick::LoadFailed);
    // The failure is reported exactly once.
    EXPECT_EQ(reports_.size(), 1u);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, anna.patientId);
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, anna.studyId);
    // Anna keeps both studies she held; the failed load replaced nothing in the context.
    EXPECT_EQ(g_curPatient.GetStudyCount(), 2u);
    EXPECT_EQ(tree_.CurRowIndex(), curRowBefore);
    EXPECT_EQ(static_cast<int>(frame_.view.calls.size()), viewCallsBefore);
    EXPECT_EQ(Recorded(frame_.teeth.calls, "teeth"), teethBefore);
    (void)annaLater;
}

TEST_F(PatientTreeTest, CurrentRowIsAnIndexCheckedByPatientAndStudy) {
    const Made anna = Patient("Anna", "Baker");
    const Made bob = Patient("Bob", "Zed");
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    const std::int32_t bobRow = RowOf(bob.studyId);
    // Bob's row is Bob's last row, since he has one study.
    tree_.SetCurRow(bobRow);
    ASSERT_NE(tree_.CurRow(), nullptr);

    // Appends that move the rows in memory, and an edit of the names, keep it.
    for (int i = 0; i < 25; ++i)
        g_searchResults.AddRow(g_curPatient.GetPatient(), StudyRecord{});
    PatientRecord renamed{};
    renamed.PatientID = bob.patientId;
    CopyToField(renamed.FirstName, "Robert");
    // UpdatePatient renames Bob in the list rows; the current row must show the new name.
    g_searchResults.UpdatePatient(renamed);
    ASSERT_EQ(tree_.CurRow(), g_searchResults.GetRow(bobRow));
    EXPECT_EQ(FieldToString(tree_.CurRow()->FirstName), "Robert");

    // Another list at the same index (a search taken over without telling the pane): no row.
    std::vector<SearchRow> other{*g_searchResults.GetRow(RowOf(anna.studyId)),
                                 *g_searchResults.GetRow(RowOf(anna.studyId))};
    // The index still exists in the new two-row list, but the row there belongs to Anna, so the
    // check by patient and study gives no row.
    g_searchResults.SetRows(2, other.data());
    EXPECT_EQ(tree_.CurRow(), nullptr);
    g_searchResults.Clear();
    EXPECT_EQ(tree_.CurRow(), nullptr);

    // Refilling the list forgets it even where the same row comes back at the same index.
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    tree_.SetCurRow(bobRow);
    ASSERT_NE(tree_.CurRow(), nullptr);
    // Even though the refilled list holds Bob's row at the same index, the refill drops the
    // current row.
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    EXPECT_EQ(tree_.CurRow(), nullptr);

    // An index equal to the count is one past the last row.
    tree_.SetCurRow(static_cast<std::int32_t>(g_searchResults.GetCount()));
    EXPECT_EQ(tree_.CurRow(), nullptr);
}

TEST_F(PatientTreeTest, AFailedTodayRequestKeepsTheListAndTheCurrentRow) {
    Patient("Anna", "Baker");
    ASSERT_TRUE(tree_.LoadTodaysPatients());
    tree_.SetCurRow(0);
    // With the Study table renamed, the today request fails.
    look_.Execute("ALTER TABLE Study RENAME TO Study_gone");
    EXPECT_FALSE(tree_.LoadTodaysPatients());
    EXPECT_EQ(g_searchResults.GetCount(), 1u);
    EXPECT_EQ(tree_.Nodes().size(), 1u);
    // The failed refill keeps the current row as well as the list and the node.
    EXPECT_NE(tree_.CurRow(), nullptr);
}
