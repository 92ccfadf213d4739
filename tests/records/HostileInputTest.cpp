/*
 * Feeds DoDbRequest texts shaped like SQL fragments, date literals, keywords, non-ASCII letters
 * and full-width values, then reads the columns back with direct queries. Each case creates a
 * patient through the fixture, checks the stored columns, loads the patient and searches for it,
 * so storing, loading and searching all see the same text. The other two tests write fields with
 * no terminating NUL and plant overlong column values, pinning the cut at each field's width.
 */
#include "RecordsScratch.h"

namespace {

class HostileInputTest : public RecordsDb {};

// Texts that would change a statement built by concatenation, or that the old engine's dialect
// would take for something else, go in and come back as plain texts, apostrophes as double quotes.
TEST_F(HostileInputTest, TextsAreStoredAsTextsAndTheTablesStayWhole) {
    const std::string full64(64, 'W');
    const std::string full16 = "0123456789ABCDEF";
    struct Case {
        std::string typed;
        std::string stored;
    };
    const Case cases[] = {
        {"O'Brien", "O\"Brien"},
        {"x'); DROP TABLE Patient;--", "x\"); DROP TABLE Patient;--"},
        {"' OR '1'='1", "\" OR \"1\"=\"1"},
        {"#2024-01-01 00:00:00#", "#2024-01-01 00:00:00#"},
        {"Yes", "Yes"},
        {"now()", "now()"},
        {"Zoë Müller 山田", "Zoë Müller 山田"},
        {full64, full64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g_curPatient.Clear();
        // substr(0, 16) keeps PatientNo and StudyNo within 16 bytes. For the non-ASCII case the
        // 16th byte is the last byte of 山, so no character is split.
        DbRequest r = NewPatient(c.typed, c.typed, c.typed.substr(0, 16), c.typed.substr(0, 16));
        ASSERT_GT(r.patient.PatientID, 0);
        const db::Params id{std::int64_t{r.patient.PatientID}};
        EXPECT_EQ(Column("SELECT FirstName FROM Patient WHERE PatientID = ?", id), c.stored);
        EXPECT_EQ(Column("SELECT LastName FROM Patient WHERE PatientID = ?", id), c.stored);
        EXPECT_EQ(Column("SELECT PatientNo FROM Patient WHERE PatientID = ?", id), c.stored.substr(0, 16));
        EXPECT_EQ(Column("SELECT StudyNo FROM Study WHERE PatientID = ?", id), c.stored.substr(0, 16));
        // typeof proves the creation time is kept as text in the fixed format, from the fixture's
        // clock, and not as a number.
        EXPECT_EQ(Column("SELECT typeof(PCreatedOn) || PCreatedOn FROM Patient WHERE PatientID = ?", id),
                  "text2024-03-05 14:07:09");

        // The load gives the study back; a search for the stored text finds the patient.
        Load(r.patient.PatientID);
        ASSERT_NE(g_curPatient.GetCurrentStudy(), nullptr);
        EXPECT_EQ(FieldToString(g_curPatient.GetCurrentStudy()->StudyNo), c.stored.substr(0, 16));
        SearchCriteria byName;
        byName.LastName = c.stored;
        const auto rows = Search(DBREQ_SEARCH_PATIENT, byName);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(FieldToString(rows[0].FirstName), c.stored);
        EXPECT_EQ(rows[0].PatientID, r.patient.PatientID);
        // Only texts with apostrophes differ from what is stored. Searching for the typed form
        // must find no row rather than every row.
        if (c.typed != c.stored) {
            // The criterion as typed is a plain value: it matches nothing, let alone everything.
            SearchCriteria typed;
            typed.LastName = c.typed;
            EXPECT_TRUE(Search(DBREQ_SEARCH_PATIENT, typed).empty());
        }
    }
    // The three tables still exist, and each case added exactly one patient and one study.
    EXPECT_EQ(Count("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                    "('Patient','Study','Image')"),
              3);
    EXPECT_EQ(Count("SELECT count(*) FROM Patient"), static_cast<std::int64_t>(std::size(cases)));
    EXPECT_EQ(Count("SELECT count(*) FROM Study"), static_cast<std::int64_t>(std::size(cases)));
    // No case produced a report.
    EXPECT_TRUE(reports_.empty());
}

TEST_F(HostileInputTest, FullWidthFieldsAreWrittenWithExactlyTheirWidth) {
    DbRequest r{};
    r.type = DBREQ_NEW_PATIENT;
    // memset leaves no NUL, so the writer must take exactly each field's width: 16, 200 and 64
    // bytes, as the queries below expect.
    std::memset(r.patient.PatientNo, '7', sizeof r.patient.PatientNo);
    std::memset(r.patient.PComments, 'c', sizeof r.patient.PComments); // and no NUL up to the next field
    std::memset(r.study.SPhysician, 'd', sizeof r.study.SPhysician);
    ASSERT_TRUE(DoDbRequest(r));
    const db::Params id{std::int64_t{r.patient.PatientID}};
    EXPECT_EQ(Column("SELECT PatientNo FROM Patient WHERE PatientID = ?", id), std::string(16, '7'));
    EXPECT_EQ(Column("SELECT PComments FROM Patient WHERE PatientID = ?", id), std::string(200, 'c'));
    EXPECT_EQ(Column("SELECT SPhysician FROM Study WHERE PatientID = ?", id), std::string(64, 'd'));
    // StudyNo was never filled, so it reaches the table as an empty text.
    EXPECT_EQ(Column("SELECT StudyNo FROM Study WHERE PatientID = ?", id), "");
}

TEST_F(HostileInputTest, OverlongColumnValuesAreCutAtTheFieldWidth) {
    const DbRequest r = NewPatient("Ann", "Lee");
    // 15 + 2 + 300 bytes. é would straddle the 16-byte StudyNo, so the load keeps only the 15 'a'.
    // SComments keeps 200 of its 300 bytes.
    const std::string longText = std::string(15, 'a') + "\xc3\xa9" + std::string(300, 'b');
    // Written straight to the table, bypassing the request path, so only the load does the
    // cutting.
    look_.Execute("UPDATE Study SET StudyNo = ?, SComments = ? WHERE StudyID = ?",
                  {longText, std::string(300, 'z'), std::int64_t{r.study.StudyID}});
    Load(r.patient.PatientID);
    const StudyRecord* study = g_curPatient.GetCurrentStudy();
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(FieldToString(study->StudyNo), std::string(15, 'a')); // é is not split
    EXPECT_EQ(FieldToString(study->SComments), std::string(200, 'z'));
    EXPECT_EQ(study->SPhysician[0], '\0');
}

} // namespace
