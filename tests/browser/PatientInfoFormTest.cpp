/*
 * Tests the patient info form on a real database. OnInitDialog must show the current patient, and
 * OnOK must write trimmed names and number to the Patient row, to the current patient context and
 * to every list row of that patient. SetUp builds the world each test starts from: Anna with three
 * studies and a comment, Bo with one, all four rows in g_searchResults, Anna current. It also adds
 * a trigger that counts Patient updates, so each test can check how many writes OnOK made.
 */
#include "browser/PatientInfoForm.h"

#include "BrowserFormsFixture.h"

namespace {

class PatientInfoFormTest : public FormsDb {
protected:
    void SetUp() override {
        FormsDb::SetUp();
        // Anna Berg with three studies and a comment, and another patient, all in the list.
        anna_ = NewPatient("Anna", "Berg", "P-7");
        NewStudy(anna_.patient.PatientID);
        NewStudy(anna_.patient.PatientID);
        other_ = NewPatient("Bo", "Lind", "P-8");
        // The comment is written by SQL and copied into the request's record by hand, so the
        // database, the list and the context made from anna_ all agree before any test runs.
        look_.Execute("UPDATE Patient SET PComments = 'allergic' WHERE PatientID = ?",
                      {std::int64_t{anna_.patient.PatientID}});
        CopyToField(anna_.patient.PComments, "allergic");
        DbRequest all{};
        all.type = DBREQ_SEARCH_PATIENT;
        all.results = &g_searchResults;
        // A patient search with no criteria set fills g_searchResults with every row: three of
        // Anna's and one of Bo's.
        ASSERT_TRUE(DoDbRequest(all));
        ASSERT_EQ(g_searchResults.GetCount(), 4u);
        MakeCurrent(anna_);
        // Every update of a patient row is counted.
        look_.Execute("CREATE TABLE updates (n INTEGER)");
        look_.Execute(
            "CREATE TRIGGER counted AFTER UPDATE ON Patient BEGIN INSERT INTO updates VALUES (1); END");
    }
    std::int64_t Updates() { return Count("SELECT count(*) FROM updates"); }
    // Shows each list row as first name, last name, number and comments joined by spaces, in list
    // order, so whole rows can be compared as one text.
    std::vector<std::string> RowNames() {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < g_searchResults.GetCount(); ++i) {
            const SearchRow& row = *g_searchResults.GetRow(static_cast<std::int32_t>(i));
            names.push_back(FieldToString(row.FirstName) + " " + FieldToString(row.LastName) + " " +
                            FieldToString(row.PatientNo) + " " + FieldToString(row.PComments));
        }
        return names;
    }
    // The column name is pasted into the SQL text, so only fixed column names are passed.
    std::string Stored(const char* column) {
        return Column(std::string("SELECT ") + column + " FROM Patient WHERE PatientID = ?",
                      {std::int64_t{anna_.patient.PatientID}});
    }

    DbRequest anna_{};
    DbRequest other_{};
};

} // namespace

TEST_F(PatientInfoFormTest, OpensWithTheCurrentPatient) {
    const PatientInfoFields fields = PatientInfoForm().OnInitDialog();
    EXPECT_EQ(fields.lastName, "Berg");
    EXPECT_EQ(fields.firstName, "Anna");
    EXPECT_EQ(fields.patientNo, "P-7");
}

TEST_F(PatientInfoFormTest, CorrectionsReachTheDatabaseTheContextAndEveryRowOfThePatient) {
    struct Case {
        PatientInfoFields entered;
        std::string row; // each of the patient's rows afterwards
    };
    // 64 characters fill FirstName completely, leaving no room for a terminating NUL.
    const std::string first64 = std::string(64, 'F');
    const Case cases[] = {
        {{"Brandt", "Anna", "P-7"}, "Anna Brandt P-7 allergic"},
        // A full-width first name leaves the last name whole, a full-width number the comments.
        {{"Brandt", first64, "1234567890123456"}, first64 + " Brandt 1234567890123456 allergic"},
        // The number may be emptied.
        {{"Brandt", "Anna", ""}, "Anna Brandt  allergic"},
        // Unchanged texts are sent all the same.
        {{"Brandt", "Anna", ""}, "Anna Brandt  allergic"},
    };
    std::int64_t updates = 0;
    // The cases run in turn on one fixture, so each starts from the names the case before it
    // stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        PatientInfoForm form;
        ASSERT_EQ(form.OnOK(c.entered).result, FormResult::Created);
        // One more trigger row per OK means exactly one Patient row is updated each time, even
        // when nothing changed.
        EXPECT_EQ(Updates(), ++updates);
        EXPECT_EQ(Stored("FirstName"), c.entered.firstName);
        EXPECT_EQ(Stored("LastName"), "Brandt");
        EXPECT_EQ(Stored("PatientNo"), c.entered.patientNo);
        EXPECT_EQ(Stored("PComments"), "allergic");
        const PatientRecord& current = g_curPatient.GetPatient();
        EXPECT_EQ(FieldToString(current.FirstName) + " " + FieldToString(current.LastName) + " " +
                      FieldToString(current.PatientNo) + " " + FieldToString(current.PComments),
                  c.row);
        // Anna's rows come first by first name only while it is "Anna"; find them by id.
        int annaRows = 0;
        for (std::uint32_t i = 0; i < g_searchResults.GetCount(); ++i) {
            const SearchRow& row = *g_searchResults.GetRow(static_cast<std::int32_t>(i));
            if (row.PatientID == anna_.patient.PatientID) {
                ++annaRows;
                EXPECT_EQ(RowNames()[i], c.row);
            } else {
                // Bo has no comment, so his text ends in a space.
                EXPECT_EQ(RowNames()[i], "Bo Lind P-8 ");
            }
        }
        // All three of Anna's rows must change, not only the one the context came from.
        EXPECT_EQ(annaRows, 3);
    }
}

TEST_F(PatientInfoFormTest, BlanksAroundTheTypedTextsAreNotStored) {
    ASSERT_EQ(PatientInfoForm().OnOK({"Brandt ", " Anna", "\tP-7 "}).result, FormResult::Created);
    EXPECT_EQ(Stored("LastName"), "Brandt");
    EXPECT_EQ(Stored("FirstName"), "Anna");
    EXPECT_EQ(Stored("PatientNo"), "P-7");
    EXPECT_EQ(FieldToString(g_curPatient.GetPatient().LastName), "Brandt");
    // Names of blanks only are missing names.
    EXPECT_EQ(PatientInfoForm().OnOK({" ", "Anna", "P-7"}).result, FormResult::NamesMissing);
    // Only the first OnOK wrote; the blank last name was refused before any update.
    EXPECT_EQ(Updates(), 1);
}

TEST_F(PatientInfoFormTest, MissingNamesStoreNothing) {
    for (const PatientInfoFields& entered :
         {PatientInfoFields{"", "Anna", "P-7"}, PatientInfoFields{"Berg", "", "P-7"}}) {
        const FormOutcome outcome = PatientInfoForm().OnOK(entered);
        EXPECT_EQ(outcome.result, FormResult::NamesMissing);
        EXPECT_EQ(outcome.message, "Both names, please");
    }
    EXPECT_EQ(Updates(), 0);
    EXPECT_EQ(FieldToString(g_curPatient.GetPatient().LastName), "Berg");
}

TEST_F(PatientInfoFormTest, ARefusedUpdateChangesNeitherTheContextNorTheList) {
    const std::vector<std::string> rows = RowNames();
    LockDatabase();
    // While the database is locked, OnOK must report the failed request and leave every copy of
    // the patient as it was.
    EXPECT_EQ(PatientInfoForm().OnOK({"Brandt", "Anna", "P-9"}).result, FormResult::RequestFailed);
    UnlockDatabase();
    // The failed request is reported exactly once.
    EXPECT_EQ(reports_.size(), 1u);
    EXPECT_EQ(Stored("LastName"), "Berg");
    EXPECT_EQ(FieldToString(g_curPatient.GetPatient().LastName), "Berg");
    EXPECT_EQ(FieldToString(g_curPatient.GetPatient().PatientNo), "P-7");
    EXPECT_EQ(RowNames(), rows);
}
