/*
 * Tests of the patient search, the study search and the today list, all run through DoDbRequest on
 * a fresh database. Tests build patients and studies with the fixture helpers and date each study
 * by setting now_ just before it is made. They then compare the returned rows, mostly as (StudyID,
 * resultFlag) pairs. The expectations fix the order: patients by first name, last name and id, and
 * each patient's studies with the highest StudyID first.
 */
#include "RecordsScratch.h"

#include <algorithm>

namespace {

class SearchTest : public RecordsDb {
protected:
    // A study of the patient dated `when`.
    std::int32_t StudyAt(std::int32_t patientId, const DbDateTime& when, const std::string& studyNo = "") {
        // now_ stays at `when` afterwards, so records made later in the test carry this date too
        // unless now_ is set again.
        now_ = when;
        return NewStudy(patientId, studyNo).study.StudyID;
    }
    static std::vector<std::pair<std::int32_t, std::int32_t>>
    IdsAndFlags(const std::vector<SearchRow>& rows) {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (const SearchRow& row : rows) {
            out.emplace_back(row.StudyID, row.resultFlag);
        }
        return out;
    }
};

// Patient a gets three studies and b gets one; the search lists all four, a's highest id first,
// and flags only the first row of each patient.
TEST_F(SearchTest, PatientSearchFlagsEachPatientsNewestStudy) {
    const DbRequest a = NewPatient("Jane", "Doe", "1");
    const std::int32_t a2 = StudyAt(a.patient.PatientID, At(2024, 3, 6));
    const std::int32_t a3 = StudyAt(a.patient.PatientID, At(2024, 3, 7));
    const DbRequest b = NewPatient("Jane", "Doe", "2");
    const DbRequest other = NewPatient("Adam", "Zed");
    SearchCriteria janes;
    janes.FirstName = "jane"; // texts compare without regard to case
    janes.LastName = "Doe";
    const auto rows = Search(DBREQ_SEARCH_PATIENT, janes);
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {a3, 1}, {a2, 0}, {a.study.StudyID, 0}, {b.study.StudyID, 1}};
    EXPECT_EQ(IdsAndFlags(rows), expected);
    EXPECT_EQ(rows[0].PatientID, a.patient.PatientID);
    EXPECT_EQ(rows[3].PatientID, b.patient.PatientID);
    EXPECT_EQ(FieldToString(rows[3].PatientNo), "2");
    EXPECT_EQ(Text(rows[0].PCreatedOn), "2024-03-05 14:07:09");
    EXPECT_EQ(Text(rows[0].StudyDate), "2024-03-07 00:00:00");
    // Studies made by NewStudy leave SAlignment at zero; only the first study from
    // NewPatientRequest carries layout 1.
    EXPECT_EQ(rows[0].SAlignment, 0);
    EXPECT_EQ(rows[3].SAlignment, 1);

    // No criteria: every live patient, ordered by first name, last name and id.
    const auto all = Search(DBREQ_SEARCH_PATIENT);
    // Three studies of a, one of b and one of Adam Zed make five rows; Adam sorts before Jane, so
    // his only study comes first, flagged.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].PatientID, other.patient.PatientID);
    EXPECT_EQ(all[0].resultFlag, 1);
}

TEST_F(SearchTest, TextsCompareWithoutRegardToCaseBeyondAscii) {
    const DbRequest asa = NewPatient("Åsa", "Öberg", "P-Ä1", "S-Ö1");
    const DbRequest oberg = NewPatient("Åsa", "Oberg", "P-A1", "S-O1");
    const DbRequest ake = NewPatient("Åke", "Öberg", "P-Ä2", "S-Ö2");
    // Keeps only the flagged rows, which gives one entry per listed patient, in list order.
    const auto ids = [](const std::vector<SearchRow>& rows) {
        std::vector<std::int32_t> out;
        for (const SearchRow& row : rows)
            if (row.resultFlag == 1)
                out.push_back(row.PatientID);
        return out;
    };
    using Ids = std::vector<std::int32_t>;
    const std::int32_t a = asa.patient.PatientID, o = oberg.patient.PatientID, k = ake.patient.PatientID;
    SearchCriteria c;
    c.LastName = "öberg";
    // "öberg" matches both Åsa and Åke but not Oberg; Åke sorts before Åsa on the first name.
    EXPECT_EQ(ids(Search(DBREQ_SEARCH_PATIENT, c)), (Ids{k, a}));
    c.FirstName = "ÅSA";
    c.LastName = "ÖBERG";
    EXPECT_EQ(ids(Search(DBREQ_SEARCH_PATIENT, c)), Ids{a});
    c = {};
    c.PatientNo = "p-ä1";
    EXPECT_EQ(ids(Search(DBREQ_SEARCH_PATIENT, c)), Ids{a});
    // An ASCII text still finds only its own letters.
    c.PatientNo = "p-a1";
    // Folding case keeps the marks: "p-a1" finds P-A1 and not P-Ä1.
    EXPECT_EQ(ids(Search(DBREQ_SEARCH_PATIENT, c)), Ids{o});
    c = {};
    c.StudyNo = "s-ö2";
    EXPECT_EQ(ids(Search(DBREQ_SEARCH_STUDY, c)), Ids{k});
}

// Only S-2 matches, yet the study search lists both of Jane's studies and flags just the match;
// Bob Roe has no matching study and is left out.
TEST_F(SearchTest, StudySearchListsAllStudiesOfMatchingPatientsAndFlagsTheMatches) {
    const DbRequest a = NewPatient("Jane", "Doe", "1", "S-1");
    const std::int32_t a2 = StudyAt(a.patient.PatientID, At(2024, 3, 6), "S-2");
    NewPatient("Bob", "Roe", "2", "S-3");
    SearchCriteria byNumber;
    byNumber.StudyNo = "S-2";
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{a2, 1}, {a.study.StudyID, 0}};
    EXPECT_EQ(IdsAndFlags(Search(DBREQ_SEARCH_STUDY, byNumber)), expected);

    byNumber.StudyNo = "S-9";
    EXPECT_TRUE(Search(DBREQ_SEARCH_STUDY, byNumber).empty());
}

// Five studies around 2024-03-05. The range runs from 17:30 to 06:00 of that day, start after end,
// and still covers the whole day from 00:00:00 to 23:59:59.
TEST_F(SearchTest, DateRangeTakesWholeDaysToTheSecond) {
    const DbRequest p = NewPatient("Jane", "Doe");
    const std::int32_t before = StudyAt(p.patient.PatientID, At(2024, 3, 4, 23, 59, 59));
    const std::int32_t first = StudyAt(p.patient.PatientID, At(2024, 3, 5, 0, 0, 0));
    const std::int32_t last = StudyAt(p.patient.PatientID, At(2024, 3, 5, 23, 59, 59));
    const std::int32_t after = StudyAt(p.patient.PatientID, At(2024, 3, 6, 0, 0, 0));
    SearchCriteria day;
    day.useDateFrom = day.useDateTo = 1;
    day.dateFrom = At(2024, 3, 5, 17, 30, 0); // the time of day does not count
    day.dateTo = At(2024, 3, 5, 6, 0, 0);
    // The first study of the patient (2024-03-05 14:07:09) is in the day too.
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {after, 0}, {last, 1}, {first, 1}, {before, 0}, {p.study.StudyID, 1}};
    // All of the patient's studies are listed, highest id first; only the three dated on the 5th
    // are flagged.
    EXPECT_EQ(IdsAndFlags(Search(DBREQ_SEARCH_STUDY, day)), expected);

    SearchCriteria from;
    from.useDateFrom = 1;
    from.dateFrom = At(2024, 3, 6, 12, 0, 0);
    from.dateTo = At(2000, 1, 1); // not in use
    const auto rows = Search(DBREQ_SEARCH_STUDY, from);
    // The start 2024-03-06 12:00 counts from 00:00:00 that day, so `after`, at exactly midnight,
    // is the one flagged row and comes first.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].StudyID, after);
    EXPECT_EQ(rows[0].resultFlag, 1);
    EXPECT_EQ(rows[1].resultFlag, 0);

    SearchCriteria to;
    to.useDateTo = 1;
    to.dateTo = At(2024, 3, 4);
    const auto toRows = IdsAndFlags(Search(DBREQ_SEARCH_PATIENT, to));
    const std::vector<std::pair<std::int32_t, std::int32_t>> onlyBefore = {{before, 1}};
    // With only an end date of 2024-03-04, the patient search gives just the study up to 23:59:59
    // that day, flagged, and none of the later ones.
    EXPECT_EQ(toRows, onlyBefore);
}

TEST_F(SearchTest, DateRangeTakesTheDayOfItsValuesBeforeRounding) {
    const DbRequest p = NewPatient("Jane", "Doe"); // its first study: 2024-03-05 14:07:09
    const std::int32_t next = StudyAt(p.patient.PatientID, At(2024, 3, 6, 0, 0, 0));
    // 23:59:59.7 of 5 March, as a clock with fractions gives it near midnight.
    DbDateTime lateEvening = At(2024, 3, 5);
    // value counts days, so adding 86399.7 / 86400 puts it 0.3 seconds before midnight; rounded to
    // the second it would fall on the 6th.
    lateEvening.value += 86399.7 / 86400.0;
    SearchCriteria day;
    day.useDateFrom = day.useDateTo = 1;
    day.dateFrom = day.dateTo = lateEvening;
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{next, 0}, {p.study.StudyID, 1}};
    EXPECT_EQ(IdsAndFlags(Search(DBREQ_SEARCH_STUDY, day)), expected);

    now_ = lateEvening; // the today list near midnight
    DbRequest today{};
    today.type = DBREQ_TODAY;
    today.results = &g_searchResults;
    ASSERT_TRUE(DoDbRequest(today));
    // The today list also takes the 5th: `next` comes first, unflagged, and then the first study,
    // flagged.
    ASSERT_EQ(g_searchResults.GetCount(), 2u);
    EXPECT_EQ(g_searchResults.GetRow(0)->resultFlag, 0);
    EXPECT_EQ(g_searchResults.GetRow(1)->StudyID, p.study.StudyID);
    EXPECT_EQ(g_searchResults.GetRow(1)->resultFlag, 1);
}

// Both patients are made on 2024-03-04, only Jane gets a study on the 5th at midnight, and the
// clock then moves to the last second of that day.
TEST_F(SearchTest, TodayListsPatientsWithAStudyOfTheCurrentDay) {
    now_ = At(2024, 3, 4, 10, 0, 0);
    const DbRequest yesterday = NewPatient("Old", "Visit");
    const DbRequest both = NewPatient("Jane", "Doe");
    now_ = At(2024, 3, 5, 0, 0, 0);
    const std::int32_t todays = NewStudy(both.patient.PatientID).study.StudyID;
    now_ = At(2024, 3, 5, 23, 59, 59);
    DbRequest today{};
    today.type = DBREQ_TODAY;
    today.results = &g_searchResults;
    ASSERT_TRUE(DoDbRequest(today));
    // Both of Jane's studies appear and the one from today is flagged; Old Visit has no study
    // today and is not listed.
    ASSERT_EQ(g_searchResults.GetCount(), 2u);
    EXPECT_EQ(g_searchResults.GetRow(0)->StudyID, todays);
    EXPECT_EQ(g_searchResults.GetRow(0)->resultFlag, 1);
    EXPECT_EQ(g_searchResults.GetRow(1)->StudyID, both.study.StudyID);
    EXPECT_EQ(g_searchResults.GetRow(1)->resultFlag, 0);

    // A second today request replaces the first result; a day without studies gives none.
    now_ = At(2024, 3, 9, 12, 0, 0);
    ASSERT_TRUE(DoDbRequest(today));
    EXPECT_EQ(g_searchResults.GetCount(), 0u);
    (void)yesterday;
}

// One Jane is deleted by request, and the other's second study by a direct update. All records are
// stamped at the default clock, which is also the today list's day, so each request type should
// list only the one remaining live study.
TEST_F(SearchTest, DeletedPatientsAndStudiesAreNotListed) {
    const DbRequest gone = NewPatient("Jane", "Doe");
    const DbRequest kept = NewPatient("Jane", "Doe");
    const std::int32_t hidden = NewStudy(kept.patient.PatientID).study.StudyID;
    DbRequest del{};
    del.type = DBREQ_DELETE_PATIENT;
    del.patient.PatientID = gone.patient.PatientID;
    ASSERT_TRUE(DoDbRequest(del));
    look_.Execute("UPDATE Study SET SDeleted = 1 WHERE StudyID = ?", {std::int64_t{hidden}});
    SearchCriteria jane;
    jane.FirstName = "Jane";
    for (const DbRequestType type : {DBREQ_SEARCH_PATIENT, DBREQ_SEARCH_STUDY, DBREQ_TODAY}) {
        SCOPED_TRACE(type);
        const auto rows = Search(type, jane);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].StudyID, kept.study.StudyID);
        EXPECT_EQ(rows[0].deleted, 0);
    }
}

// The direct insert gives Aaron 600 studies: one from NewPatient and 599 generated. Sorted by
// name, his rows alone fill the 500-row reply, so Zoe Last is cut off.
TEST_F(SearchTest, RepliesStopAtFiveHundredRows) {
    const DbRequest big = NewPatient("Aaron", "Many");
    look_.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 599)"
        " INSERT INTO Study (PatientID, StudyDate, StudyNo) SELECT ?, '2024-03-05 09:00:00', 'N' || i FROM n",
        {std::int64_t{big.patient.PatientID}});
    const DbRequest later = NewPatient("Zoe", "Last");
    const auto rows = Search(DBREQ_SEARCH_PATIENT);
    ASSERT_EQ(rows.size(), 500u);
    EXPECT_EQ(rows[0].resultFlag, 1);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].PatientID, big.patient.PatientID);
        ASSERT_EQ(rows[i].resultFlag, 0);
        ASSERT_LT(rows[i].StudyID, rows[i - 1].StudyID);
    }
    SearchCriteria day;
    day.useDateFrom = day.useDateTo = 1;
    day.dateFrom = day.dateTo = At(2024, 3, 5);
    // All of Aaron's studies are dated 2024-03-05, so every row of the capped study reply is a
    // match and flagged.
    const auto studyRows = Search(DBREQ_SEARCH_STUDY, day);
    ASSERT_EQ(studyRows.size(), 500u);
    EXPECT_EQ(std::count_if(studyRows.begin(), studyRows.end(),
                            [](const SearchRow& r) { return r.resultFlag == 1; }),
              500);
    (void)later;
}

} // namespace
