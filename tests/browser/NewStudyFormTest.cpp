/*
 * These tests exercise the new-study form's logic without widgets, against the fixture's database,
 * which they query with SQL. OnInitDialog must come first: it reports whether a patient is current
 * and fills the patient fields from it. OnNewPatient switches between a new patient and the
 * current one. OnOK(fields, layout code) checks the names, trims the texts and stores a patient
 * and study or a study alone. It then updates g_curPatient and g_searchResults and tells the pane
 * and view fakes. Its result is Created, NamesMissing or RequestFailed, and a failed request
 * changes nothing in memory.
 */
#include "browser/NewStudyForm.h"

#include "BrowserFormsFixture.h"

namespace {

class NewStudyFormTest : public FormsDb {
protected:
    // Only the two names are set; every other field starts empty.
    NewStudyFields Fields(const std::string& first, const std::string& last) {
        NewStudyFields f;
        f.firstName = first;
        f.lastName = last;
        return f;
    }
};

} // namespace

// The layout table has five entries with codes 1 to 5 in order. GetLayoutName maps a code to its
// description and gives an empty string for any code outside 1 to 5.
TEST(NewStudyLayouts, TreeItemsAndTheirDescriptions) {
    const std::pair<std::string, std::string> expected[] = {{"4 * 5", "4 rows, 5 columns"},
                                                            {"2 * 2", "2 rows, 2 columns"},
                                                            {"1 * 2", "1 row, 2 columns"},
                                                            {"18", "18 pictures"},
                                                            {"4 + 1", "1 upper, 4 below"}};
    ASSERT_EQ(std::size(kLayoutItems), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(kLayoutItems[i].text, expected[i].first);
        EXPECT_EQ(kLayoutItems[i].code, i + 1);
        EXPECT_EQ(GetLayoutName(kLayoutItems[i].code), expected[i].second);
    }
    for (std::int32_t other : {0, 6, -1, 1000})
        EXPECT_EQ(GetLayoutName(other), "") << other;
}

// With no current patient the new-patient box is forced on and locked, and the fields start empty
// and editable.
TEST_F(NewStudyFormTest, WithoutAPatientTheBoxIsLockedAndOkRegistersANewPatient) {
    NewStudyForm form(frame_);
    const PatientFieldsState opened = form.OnInitDialog();
    EXPECT_TRUE(form.NewPatientLocked());
    EXPECT_TRUE(form.NewPatientChecked());
    EXPECT_FALSE(opened.readOnly);
    EXPECT_EQ(opened.firstName + opened.lastName + opened.patientNo, "");
    // Unchecking the locked box changes nothing: OK still makes a new patient.
    form.OnNewPatient(false);
    EXPECT_TRUE(form.NewPatientChecked());

    NewStudyFields fields = Fields("Anna", "Berg");
    fields.patientNo = "P-7";
    fields.studyNo = "S-1";
    fields.accessionNo = "A-1";
    fields.comments = "first visit";
    // Layout code 3 is stored twice over: SAlignment 3, and the description "1 row, 2 columns"
    // from GetLayoutName.
    const FormOutcome outcome = form.OnOK(fields, 3);
    ASSERT_EQ(outcome.result, FormResult::Created);
    EXPECT_EQ(outcome.message, "");

    // The typed comments belong to the study, so the patient's own comment stays empty.
    EXPECT_EQ(Count("SELECT count(*) FROM Patient WHERE FirstName = 'Anna' AND LastName = 'Berg' AND "
                    "PatientNo = 'P-7' AND PComments = ''"),
              1);
    EXPECT_EQ(Count("SELECT count(*) FROM Study WHERE StudyNo = 'S-1' AND AccessionNo = 'A-1' AND "
                    "SComments = 'first visit' AND SAlignment = 3 AND SDescription = '1 row, 2 columns'"),
              1);
    const PatientRecord& patient = g_curPatient.GetPatient();
    EXPECT_GT(patient.PatientID, 0);
    EXPECT_EQ(FieldToString(patient.LastName), "Berg");
    ASSERT_EQ(g_curPatient.GetStudyCount(), 1u);
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->SAlignment, 3);
    ASSERT_EQ(g_searchResults.GetCount(), 1u);
    EXPECT_EQ(g_searchResults.GetRow(0)->PatientID, patient.PatientID);
    EXPECT_EQ(g_searchResults.GetRow(0)->StudyID, g_curPatient.GetCurrentStudy()->StudyID);
    // A new patient gets a new patient node in the pane and nothing else.
    EXPECT_EQ(frame_.pane.calls, std::vector<std::string>{"new patient node"});
    EXPECT_TRUE(frame_.view.calls.empty()); // the frame reloads the view after the dialog
    EXPECT_TRUE(reports_.empty());
}

// With a current patient the box starts unchecked, and the fields show that patient read-only.
TEST_F(NewStudyFormTest, ASecondStudyOfTheCurrentPatientBecomesCurrentAndReloadsTheView) {
    const DbRequest first = NewPatient("Anna", "Berg", "P-7");
    MakeCurrent(first);
    g_searchResults.AddRow(first.patient, first.study);
    // Fixes the clock so the new study's date can be compared as text below.
    now_ = At(2024, 3, 6, 9, 0, 0);

    NewStudyForm form(frame_);
    const PatientFieldsState opened = form.OnInitDialog();
    EXPECT_FALSE(form.NewPatientLocked());
    EXPECT_FALSE(form.NewPatientChecked());
    EXPECT_TRUE(opened.readOnly);
    EXPECT_EQ(opened.firstName, "Anna");
    EXPECT_EQ(opened.lastName, "Berg");
    EXPECT_EQ(opened.patientNo, "P-7");
    // A non-zero selection shows that OnOK clears it before the view reloads.
    frame_.view.selection = 0x5;

    NewStudyFields fields = Fields(opened.firstName, opened.lastName);
    fields.studyNo = "S-2";
    ASSERT_EQ(form.OnOK(fields, 5).result, FormResult::Created);

    EXPECT_EQ(Count("SELECT count(*) FROM Patient"), 1);
    // Count returns the single value of a query, here the new study's id, with the patient id
    // bound to the placeholder.
    const std::int32_t newStudy = static_cast<std::int32_t>(Count(
        "SELECT StudyID FROM Study WHERE StudyNo = 'S-2' AND SAlignment = 5 AND SDescription = '1 upper, "
        "4 below' AND PatientID = ?",
        {std::int64_t{first.patient.PatientID}}));
    EXPECT_GT(newStudy, first.study.StudyID);
    ASSERT_EQ(g_curPatient.GetStudyCount(), 2u);
    EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, newStudy);
    EXPECT_EQ(Text(g_curPatient.GetCurrentStudy()->StudyDate), "2024-03-06 09:00:00");
    // The new study's row stands before the patient's other rows, as a search lists them.
    ASSERT_EQ(g_searchResults.GetCount(), 2u);
    EXPECT_EQ(g_searchResults.GetRow(0)->PatientID, first.patient.PatientID);
    EXPECT_EQ(g_searchResults.GetRow(0)->StudyID, newStudy);
    EXPECT_EQ(FieldToString(g_searchResults.GetRow(0)->FirstName), "Anna");
    EXPECT_EQ(g_searchResults.GetRow(1)->StudyID, first.study.StudyID);
    EXPECT_EQ(frame_.pane.calls, std::vector<std::string>{"new study node"});
    EXPECT_EQ(frame_.pane.insertedRow, 0);
    // The view is told first to clear the selection and then to load the patient's series.
    EXPECT_EQ(frame_.view.calls, (std::vector<std::string>{"select 0", "load"}));
}

// A new patient's row is not appended. Bob goes to index 1 between Anna's and Zoe's rows, and the
// pane is told that index.
TEST_F(NewStudyFormTest, ANewPatientsRowGoesAmongTheOthersInKeyOrder) {
    const DbRequest anna = NewPatient("Anna", "Berg");
    NewPatient("Zoe", "Zed");
    g_curPatient.Clear();
    DbRequest today{}; // the pane's list of today's patients
    today.type = DBREQ_TODAY;
    today.results = &g_searchResults;
    ASSERT_TRUE(DoDbRequest(today));

    NewStudyForm form(frame_);
    form.OnInitDialog();
    ASSERT_EQ(form.OnOK(Fields("Bob", "Young"), 1).result, FormResult::Created);
    ASSERT_EQ(g_searchResults.GetCount(), 3u);
    EXPECT_EQ(frame_.pane.insertedRow, 1);
    EXPECT_EQ(FieldToString(g_searchResults.GetRow(1)->FirstName), "Bob");
    EXPECT_EQ(g_searchResults.GetRow(0)->StudyID, anna.study.StudyID);
    EXPECT_EQ(FieldToString(g_searchResults.GetRow(2)->FirstName), "Zoe");
}

// Checking the box empties and unlocks the fields; unchecking it refills them from the current
// patient as read-only.
TEST_F(NewStudyFormTest, CheckingAndUncheckingTheBoxRestoresTheCurrentPatient) {
    MakeCurrent(NewPatient("Anna", "Berg", "P-7"));
    NewStudyForm form(frame_);
    form.OnInitDialog();
    const PatientFieldsState checked = form.OnNewPatient(true);
    EXPECT_FALSE(checked.readOnly);
    EXPECT_EQ(checked.firstName + checked.lastName + checked.patientNo, "");
    EXPECT_TRUE(form.NewPatientChecked());
    const PatientFieldsState unchecked = form.OnNewPatient(false);
    EXPECT_TRUE(unchecked.readOnly);
    EXPECT_EQ(unchecked.firstName, "Anna");
    EXPECT_EQ(unchecked.lastName, "Berg");
    EXPECT_EQ(unchecked.patientNo, "P-7");
    EXPECT_FALSE(form.NewPatientChecked());

    // Checked again, OK makes a second patient although one is current.
    form.OnNewPatient(true);
    ASSERT_EQ(form.OnOK(Fields("Bo", "Lind"), 1).result, FormResult::Created);
    EXPECT_EQ(Count("SELECT count(*) FROM Patient"), 2);
    EXPECT_EQ(FieldToString(g_curPatient.GetPatient().FirstName), "Bo");
}

// Each case must fail before any request, leaving the fixture's one nameless patient and study as
// the only ones stored. No search row or pane call may appear either.
TEST_F(NewStudyFormTest, MissingNamesSendNothing) {
    const DbRequest nameless = NewPatient("", "Berg");
    struct Case {
        bool current; // a stored patient without a first name is current, box unchecked
        std::string first, last;
    };
    // The last case shows that the check uses the submitted names, even when the current patient
    // is reused.
    const Case cases[] = {{false, "", "Berg"}, {false, "Anna", ""}, {false, "", ""}, {true, "", "Berg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + "/" + c.last);
        g_curPatient.Clear();
        if (c.current)
            MakeCurrent(nameless);
        frame_.pane.calls.clear();
        NewStudyForm form(frame_);
        form.OnInitDialog();
        const FormOutcome outcome = form.OnOK(Fields(c.first, c.last), 1);
        EXPECT_EQ(outcome.result, FormResult::NamesMissing);
        EXPECT_EQ(outcome.message, "Both names, please");
        EXPECT_EQ(Count("SELECT count(*) FROM Patient"), 1);
        EXPECT_EQ(Count("SELECT count(*) FROM Study"), 1);
        EXPECT_EQ(g_searchResults.GetCount(), 0u);
        EXPECT_TRUE(frame_.pane.calls.empty());
    }
}

// Spaces, tabs and line ends around each text are cut off before storing. Only the inner text
// reaches the database and the search row.
TEST_F(NewStudyFormTest, BlanksAroundTheTypedTextsAreNotStoredAndBlankNamesAreMissing) {
    NewStudyForm form(frame_);
    form.OnInitDialog();
    NewStudyFields fields = Fields("Ida\t", " Strand ");
    fields.patientNo = "P-200 ";
    fields.studyNo = " S-1";
    fields.accessionNo = "A-1\r\n";
    fields.comments = " first visit  ";
    ASSERT_EQ(form.OnOK(fields, 1).result, FormResult::Created);
    EXPECT_EQ(Count("SELECT count(*) FROM Patient WHERE FirstName = 'Ida' AND LastName = 'Strand' AND "
                    "PatientNo = 'P-200'"),
              1);
    EXPECT_EQ(Count("SELECT count(*) FROM Study WHERE StudyNo = 'S-1' AND AccessionNo = 'A-1' AND "
                    "SComments = 'first visit'"),
              1);
    ASSERT_EQ(g_searchResults.GetCount(), 1u);
    EXPECT_EQ(FieldToString(g_searchResults.GetRow(0)->LastName), "Strand");

    // A name of blanks only is no name.
    g_curPatient.Clear();
    NewStudyForm again(frame_);
    again.OnInitDialog();
    // After trimming, "  " is empty, so the names count as missing.
    const FormOutcome outcome = again.OnOK(Fields("  ", "Strand"), 1);
    EXPECT_EQ(outcome.result, FormResult::NamesMissing);
    EXPECT_EQ(Count("SELECT count(*) FROM Patient"), 1);
}

// Names hold 64 bytes, patient, study and accession numbers 16, and comments 200. A text that
// fills its field exactly is kept whole. One byte more is cut at a character boundary, never
// inside a character.
TEST_F(NewStudyFormTest, FullWidthFieldsAreStoredWholeAndMultibyteCharactersAreNeverSplit) {
    const std::string e = "\xC3\xA9"; // "é", two bytes
    struct Case {
        std::string first, number, comments; // as the edits hand them over
        std::string storedFirst, storedNumber, storedComments;
    };
    // 62 letters plus the two-byte "é" make exactly 64 bytes.
    const std::string name64 = std::string(62, 'F') + e;
    const std::string number16 = std::string(14, '7') + e;
    const std::string comments200 = std::string(198, 'c') + e;
    // In the second case 63 + 2 = 65 bytes do not fit in 64, so the whole "é" is dropped and 63
    // letters remain. The same holds for 15 + 2 > 16 and 199 + 2 > 200.
    const Case cases[] = {
        {name64, number16, comments200, name64, number16, comments200},
        // One byte too many: the copy stops before the character that would not fit whole.
        {std::string(63, 'F') + e, std::string(15, '7') + e, std::string(199, 'c') + e, std::string(63, 'F'),
         std::string(15, '7'), std::string(199, 'c')},
    };
    for (const Case& c : cases) {
        g_curPatient.Clear();
        NewStudyForm form(frame_);
        form.OnInitDialog();
        NewStudyFields fields = Fields(c.first, "Berg");
        fields.patientNo = c.number;
        // Both numbers fill their 16 bytes, which checks that two adjacent full fields do not run
        // into each other.
        fields.studyNo = std::string(16, 'S');
        fields.accessionNo = std::string(16, 'A');
        fields.comments = c.comments;
        ASSERT_EQ(form.OnOK(fields, 1).result, FormResult::Created);
        const std::int64_t id = g_curPatient.GetPatient().PatientID;
        EXPECT_EQ(Column("SELECT FirstName FROM Patient WHERE PatientID = ?", {id}), c.storedFirst);
        EXPECT_EQ(Column("SELECT LastName FROM Patient WHERE PatientID = ?", {id}), "Berg");
        EXPECT_EQ(Column("SELECT PatientNo FROM Patient WHERE PatientID = ?", {id}), c.storedNumber);
        EXPECT_EQ(Column("SELECT SComments FROM Study WHERE PatientID = ?", {id}), c.storedComments);
        EXPECT_EQ(Column("SELECT StudyNo || '/' || AccessionNo FROM Study WHERE PatientID = ?", {id}),
                  std::string(16, 'S') + "/" + std::string(16, 'A'));
        // In memory the full-width field has no NUL and its neighbour is whole.
        const SearchRow& row = *g_searchResults.GetRow(frame_.pane.insertedRow);
        EXPECT_EQ(FieldToString(row.FirstName), c.storedFirst);
        EXPECT_EQ(FieldToString(row.LastName), "Berg");
        EXPECT_EQ(FieldToString(row.PatientNo), c.storedNumber);
        EXPECT_EQ(FieldToString(row.SComments), c.storedComments);
    }
}

// Code 0 stands for no layout chosen: the study keeps alignment 0 and an empty description.
TEST_F(NewStudyFormTest, OkWithTheFirstLayoutOrNoneSelected) {
    for (const auto& [code, description] :
         {std::pair<std::int32_t, std::string>{1, "4 rows, 5 columns"}, {0, ""}}) {
        g_curPatient.Clear();
        NewStudyForm form(frame_);
        form.OnInitDialog();
        ASSERT_EQ(form.OnOK(Fields("Anna", "Berg"), code).result, FormResult::Created);
        const std::int64_t id = g_curPatient.GetPatient().PatientID;
        EXPECT_EQ(Count("SELECT SAlignment FROM Study WHERE PatientID = ?", {id}), code);
        EXPECT_EQ(Column("SELECT SDescription FROM Study WHERE PatientID = ?", {id}), description);
    }
}

// The same refusal is tried on both paths, a new patient and a new study of the current patient.
// State is rebuilt before each pass so both start alike.
TEST_F(NewStudyFormTest, ARefusedRequestAddsNoRowNodeOrStudyAndTheFormStaysUsable) {
    const DbRequest first = NewPatient("Anna", "Berg", "P-7");
    for (const bool newPatient : {true, false}) {
        SCOPED_TRACE(newPatient ? "new patient" : "new study");
        g_curPatient.Clear();
        g_searchResults.Clear();
        MakeCurrent(first);
        g_searchResults.AddRow(first.patient, first.study);
        const std::uint32_t studies = g_curPatient.GetStudyCount();
        frame_.pane.calls.clear();
        frame_.view.calls.clear();
        reports_.clear();

        NewStudyForm form(frame_);
        form.OnInitDialog();
        form.OnNewPatient(newPatient);
        // While the database is locked the request fails. The form then reports once and leaves
        // the database, g_curPatient, the search list and both fakes untouched.
        LockDatabase();
        EXPECT_EQ(form.OnOK(Fields("Bo", "Lind"), 2).result, FormResult::RequestFailed);
        UnlockDatabase();
        EXPECT_EQ(reports_.size(), 1u);
        EXPECT_EQ(Count("SELECT count(*) FROM Patient"), 1);
        EXPECT_EQ(Count("SELECT count(*) FROM Study"), 1);
        EXPECT_EQ(g_curPatient.GetPatient().PatientID, first.patient.PatientID);
        EXPECT_EQ(g_curPatient.GetStudyCount(), studies);
        EXPECT_EQ(g_curPatient.GetCurrentStudy()->StudyID, first.study.StudyID);
        EXPECT_EQ(g_searchResults.GetCount(), 1u);
        EXPECT_TRUE(frame_.pane.calls.empty());
        EXPECT_TRUE(frame_.view.calls.empty());

        // The same OK once the lock is gone stores it.
        EXPECT_EQ(form.OnOK(Fields("Bo", "Lind"), 2).result, FormResult::Created);
        // Removes what the successful OK stored, so the next pass again finds only the first
        // patient and study.
        look_.Execute("DELETE FROM Study WHERE StudyID <> ?", {std::int64_t{first.study.StudyID}});
        look_.Execute("DELETE FROM Patient WHERE PatientID <> ?", {std::int64_t{first.patient.PatientID}});
    }
}

// With the Study table gone, the study insert fails and no patient row remains either, so patient
// and study are stored together or not at all.
TEST_F(NewStudyFormTest, ABrokenDatabaseFailsTheNewPatientWithoutARow) {
    look_.Execute("ALTER TABLE Study RENAME TO Study_gone");
    NewStudyForm form(frame_);
    form.OnInitDialog();
    EXPECT_EQ(form.OnOK(Fields("Anna", "Berg"), 1).result, FormResult::RequestFailed);
    // The table gets its name back before the checks, so later statements and the fixture find the
    // schema whole.
    look_.Execute("ALTER TABLE Study_gone RENAME TO Study");
    EXPECT_EQ(Count("SELECT count(*) FROM Patient"), 0);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, 0);
    EXPECT_EQ(g_searchResults.GetCount(), 0u);
    EXPECT_TRUE(frame_.pane.calls.empty());
}
