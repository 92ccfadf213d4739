// The study-level search and the today list against the plain statement they replace: every
// patient with a matching study joined with all its live studies, sorted whole, then cut at 500.
// The search walks the patients in list order when many studies match and collects the matching
// patients first when few do; on a generated practice with deleted rows, name ties, case
// differences and the limit falling inside a patient's studies, both plans give its rows.
#include "RecordsScratch.h"

#include <set>
#include <tuple>

namespace {

using Row = std::tuple<std::int32_t, std::int32_t, std::int32_t>; // PatientID, StudyID, resultFlag

struct Reference {
    std::string conditions;
    db::Params params;
};

// The conditions of the criteria on `p` and `s`, in the order the search states them.
Reference ReferenceConditions(const SearchCriteria& c, const char* p, const char* s) {
    Reference r;
    const auto add = [&](const char* table, const char* column, const char* op, std::string value) {
        r.conditions += std::string(" AND ") + table + "." + column + " " + op + " ?";
        r.params.emplace_back(std::move(value));
    };
    const auto day = [](const DbDateTime& d, const char* time) {
        return FormatDateTime(d).value_or("invalid").substr(0, 10) + " " + time;
    };
    if (!c.FirstName.empty())
        add(p, "FirstName", "=", c.FirstName);
    if (!c.LastName.empty())
        add(p, "LastName", "=", c.LastName);
    if (!c.PatientNo.empty())
        add(p, "PatientNo", "=", c.PatientNo);
    if (c.useDateFrom == 1)
        add(s, "StudyDate", ">=", day(c.dateFrom, "00:00:00"));
    if (c.useDateTo == 1)
        add(s, "StudyDate", "<=", day(c.dateTo, "23:59:59"));
    if (!c.StudyNo.empty())
        add(s, "StudyNo", "=", c.StudyNo);
    if (!c.SComments.empty())
        add(s, "SComments", "=", c.SComments);
    if (!c.AccessionNo.empty())
        add(s, "AccessionNo", "=", c.AccessionNo);
    return r;
}

class StudySearchPlanTest : public RecordsDb {
protected:
    // 3,000 patients, most with several studies over 2024; names from a few values in several
    // cases, so that many patients tie, the last name that sorts first only on the newest
    // patients; every 13th patient and every 11th study deleted.
    void SetUp() override {
        RecordsDb::SetUp();
        look_.Execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
            " INSERT INTO Patient (PatientID, FirstName, LastName, PatientNo, PCreatedOn, PDeleted)"
            " SELECT i, CASE i % 8 WHEN 0 THEN 'Anna' WHEN 1 THEN 'anna' WHEN 2 THEN 'ANNA' WHEN 3 THEN "
            "'aNNa'"
            " WHEN 4 THEN 'ANNa' WHEN 5 THEN 'Bo' WHEN 6 THEN 'bo' ELSE 'Cleo' END,"
            " CASE WHEN i > 2600 THEN 'Aalto' ELSE CASE i * 11 % 5 WHEN 0 THEN 'Berg' WHEN 1 THEN 'berg'"
            " WHEN 2 THEN 'Brandt' WHEN 3 THEN 'Dahl' ELSE 'Lund' || (i % 40) END END,"
            " CASE i % 2 WHEN 0 THEN 'P' ELSE 'p' END || (i % 90), '2023-12-01 08:00:00', i % 13 = 0 FROM n");
        // Up to six studies a patient (some none), inserted study by study across the patients so
        // that a patient's ids are not adjacent.
        look_.Execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000),"
            " k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 5)"
            " INSERT INTO Study (PatientID, StudyDate, StudyNo, AccessionNo, SComments, SDeleted)"
            " SELECT i, datetime('2024-01-01 00:00:00', '+' || ((i * 37 + j * 101) % 366) || ' days',"
            " '+' || ((i * 7919 + j * 13) % 86400) || ' seconds'),"
            " CASE j % 2 WHEN 0 THEN 'S' ELSE 's' END || ((i + j) % 700), 'A' || (i * 3 + j),"
            " CASE (i + j) % 9 WHEN 0 THEN 'Recall' WHEN 1 THEN 'recall' ELSE '' END, (i + j) % 11 = 0"
            " FROM k, n WHERE j < i * 5 % 7 ORDER BY j, i * 31 % 3000");
    }

    std::vector<Row> Expected(const SearchCriteria& criteria, std::int64_t limit = 500) {
        const Reference flag = ReferenceConditions(criteria, "p", "s");
        const Reference inner = ReferenceConditions(criteria, "p2", "s2");
        db::Params params = flag.params;
        params.insert(params.end(), inner.params.begin(), inner.params.end());
        params.emplace_back(limit);
        db::Recordset set = look_.Query(
            "SELECT p.PatientID, s.StudyID, CASE WHEN 1" + flag.conditions +
                " THEN 1 ELSE 0 END FROM Patient AS p INNER JOIN Study AS s ON p.PatientID = s.PatientID"
                " WHERE s.SDeleted = 0 AND p.PatientID IN (SELECT DISTINCT p2.PatientID FROM Patient AS p2"
                " INNER JOIN Study AS s2 ON p2.PatientID = s2.PatientID WHERE p2.PDeleted = 0 AND"
                " s2.SDeleted = 0" +
                inner.conditions + ") ORDER BY p.FirstName, p.LastName, p.PatientID, s.StudyID DESC LIMIT ?",
            params);
        std::vector<Row> rows;
        for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
            rows.emplace_back(static_cast<std::int32_t>(db::AsInteger(set.Field(0))),
                              static_cast<std::int32_t>(db::AsInteger(set.Field(1))),
                              static_cast<std::int32_t>(db::AsInteger(set.Field(2))));
        }
        return rows;
    }
    static std::vector<Row> Rows(const std::vector<SearchRow>& found) {
        std::vector<Row> rows;
        for (const SearchRow& r : found) {
            rows.emplace_back(r.PatientID, r.StudyID, r.resultFlag);
        }
        return rows;
    }
    std::int64_t MatchingStudies(const SearchCriteria& criteria) {
        const Reference r = ReferenceConditions(criteria, "p", "s");
        return Count("SELECT count(*) FROM Patient AS p INNER JOIN Study AS s ON p.PatientID = s.PatientID"
                     " WHERE p.PDeleted = 0 AND s.SDeleted = 0" +
                         r.conditions,
                     r.params);
    }
};

SearchCriteria Dates(const DbDateTime& from, const DbDateTime& to) {
    SearchCriteria c;
    c.useDateFrom = c.useDateTo = 1;
    c.dateFrom = from;
    c.dateTo = to;
    return c;
}

TEST_F(StudySearchPlanTest, BothPlansListTheRowsOfTheSortedJoin) {
    const SearchCriteria year = Dates(At(2024, 1, 1), At(2024, 12, 31));
    const SearchCriteria month = Dates(At(2024, 3, 1), At(2024, 3, 31));
    const auto with = [](SearchCriteria c, std::string SearchCriteria::*field, std::string value) {
        c.*field = std::move(value);
        return c;
    };
    struct Case {
        const char* name;
        SearchCriteria criteria;
        bool many; // so many studies match that the patients are walked in list order
    };
    const Case cases[] = {
        {"no criteria", {}, true},
        {"the whole year", year, true},
        {"ten months", Dates(At(2024, 1, 1), At(2024, 10, 31)), true},
        {"a first name in five cases", with(year, &SearchCriteria::FirstName, "anna"), true},
        {"a month", month, false},
        {"six weeks: more than 500 patients", Dates(At(2024, 2, 1), At(2024, 3, 15)), false},
        {"one day", Dates(At(2024, 6, 15, 18, 0, 0), At(2024, 6, 15, 6, 0, 0)), false},
        {"a study number in the other case", with(year, &SearchCriteria::StudyNo, "s43"), false},
        {"a rare last name", with(year, &SearchCriteria::LastName, "LUND9"), false},
        {"a common last name in a month", with(month, &SearchCriteria::LastName, "BERG"), false},
        {"a patient number", with(year, &SearchCriteria::PatientNo, "p17"), false},
        {"a comment", with(month, &SearchCriteria::SComments, "RECALL"), false},
        {"an accession number", with(year, &SearchCriteria::AccessionNo, "a301"), false},
        {"no match", with(year, &SearchCriteria::StudyNo, "S9999"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Far from where the plans meet (about 1,900 studies on 3,000 patients).
        const std::int64_t matches = MatchingStudies(c.criteria);
        if (c.many) {
            ASSERT_GT(matches, 3000);
        } else {
            ASSERT_LT(matches, 1000);
        }
        const std::vector<Row> expected = Expected(c.criteria);
        EXPECT_EQ(Rows(Search(DBREQ_SEARCH_STUDY, c.criteria)), expected);
    }

    // Ties: the whole-year list holds patients of one first name in its five cases.
    const auto rows = Search(DBREQ_SEARCH_STUDY, year);
    ASSERT_EQ(rows.size(), 500u);
    std::set<std::string> spellings;
    for (const SearchRow& r : rows) {
        spellings.insert(FieldToString(r.FirstName));
    }
    EXPECT_EQ(spellings, (std::set<std::string>{"Anna", "anna", "ANNA", "aNNa", "ANNa"}));
    // No deleted patient and no deleted study is listed.
    for (const SearchRow& r : rows) {
        ASSERT_EQ(Count("SELECT PDeleted FROM Patient WHERE PatientID = ?", {std::int64_t{r.PatientID}}), 0);
        ASSERT_EQ(Count("SELECT SDeleted FROM Study WHERE StudyID = ?", {std::int64_t{r.StudyID}}), 0);
    }
    EXPECT_TRUE(reports_.empty());
}

TEST_F(StudySearchPlanTest, TheCutAtFiveHundredFallsInsideAPatientsStudies) {
    // The whole year is walked, a month collected; each time the patient of row 500 gets two more
    // studies in the range, so that the list stops between two of its studies.
    for (const SearchCriteria& c :
         {Dates(At(2024, 1, 1), At(2024, 12, 31)), Dates(At(2024, 3, 1), At(2024, 3, 31))}) {
        SCOPED_TRACE(Text(c.dateTo));
        const std::int32_t patient = std::get<0>(Expected(c).at(499));
        look_.Execute("INSERT INTO Study (PatientID, StudyDate) VALUES (?1, '2024-03-15 10:00:00'),"
                      " (?1, '2024-03-16 10:00:00')",
                      {std::int64_t{patient}});
        const std::vector<Row> longer = Expected(c, 501);
        ASSERT_EQ(longer.size(), 501u);
        ASSERT_EQ(std::get<0>(longer[499]), patient);
        ASSERT_EQ(std::get<0>(longer[500]), patient);
        EXPECT_EQ(Rows(Search(DBREQ_SEARCH_STUDY, c)), Expected(c));
    }
}

TEST_F(StudySearchPlanTest, TodayListsTheRowsOfTheSortedJoin) {
    for (const DbDateTime& day :
         {At(2024, 3, 5, 14, 7, 9), At(2024, 1, 1, 0, 0, 0), At(2025, 6, 1, 9, 0, 0)}) {
        SCOPED_TRACE(Text(day));
        now_ = day;
        DbRequest today{};
        today.type = DBREQ_TODAY;
        today.results = &g_searchResults;
        ASSERT_TRUE(DoDbRequest(today));
        std::vector<Row> rows;
        for (std::uint32_t i = 0; i < g_searchResults.GetCount(); ++i) {
            const SearchRow& r = *g_searchResults.GetRow(static_cast<std::int32_t>(i));
            rows.emplace_back(r.PatientID, r.StudyID, r.resultFlag);
        }
        EXPECT_EQ(rows, Expected(Dates(day, day)));
    }
}

} // namespace
