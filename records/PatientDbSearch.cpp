// CPatientDb: the patient-level search (type 11) and the all-studies searches (types 10 and 12).
// Every criterion is a bound value; the replies hold at most 500 rows in statement order.
#include "records/PatientDb.h"

#include "records/DbReply.h"
#include "records/RecordColumns.h"
#include "records/SearchRow.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/db/TextFold.h"

#include <algorithm>
#include <cmath>

using namespace recordcolumns;

namespace {

constexpr std::size_t kRows = DbReply::kRows;
// The balance of walking against collecting, measured on a practice database (bench/).
constexpr double kWalkBalance = 1200.0;

constexpr const char* kRowColumns =
    "p.PatientID AS PatientID, p.FirstName AS FirstName, p.LastName AS LastName, p.PatientNo AS PatientNo,"
    " p.PComments AS PComments, p.PCreatedOn AS PCreatedOn, s.StudyID AS StudyID, s.StudyDate AS StudyDate,"
    " s.StudyNo AS StudyNo, s.AccessionNo AS AccessionNo, s.SAlignment AS SAlignment,"
    " s.SDescription AS SDescription, s.SComments AS SComments, s.SPhysician AS SPhysician";

constexpr const char* kOrder = " ORDER BY p.FirstName, p.LastName, p.PatientID, s.StudyID DESC LIMIT ?";

// The conditions of the criteria on the tables named `p` and `s`, each with its bound value,
// in the order FirstName, LastName, PatientNo, date from, date to, StudyNo, SComments, AccessionNo.
struct Conditions {
    std::string text;
    db::Params params;
};

Conditions CriteriaConditions(const SearchCriteria& criteria, const char* p, const char* s) {
    Conditions result;
    const auto add = [&](const char* table, const char* column, const char* op, db::DbValue value) {
        result.text += std::string(" AND ") + table + "." + column + " " + op + " ?";
        result.params.push_back(std::move(value));
    };
    // The columns' collation ignores the case of ASCII letters and keeps their indexes usable; a
    // text with other letters compares in lower case on both sides, so "öberg" finds "Öberg".
    const auto addText = [&](const char* table, const char* column, const std::string& value) {
        if (value.empty())
            return;
        if (db::IsAscii(value)) {
            add(table, column, "=", value);
            return;
        }
        result.text += std::string(" AND ") + db::kFoldCaseFunction + "(" + table + "." + column +
                       ") = " + db::kFoldCaseFunction + "(?)";
        result.params.push_back(value);
    };
    addText(p, "FirstName", criteria.FirstName);
    addText(p, "LastName", criteria.LastName);
    addText(p, "PatientNo", criteria.PatientNo);
    if (criteria.useDateFrom == 1) {
        const auto from = StartOfDay(criteria.dateFrom);
        if (!from) {
            throw db::DbError(db::DbError::kOwnError, "The first date of the search is not valid");
        }
        add(s, "StudyDate", ">=", DateText(*from));
    }
    if (criteria.useDateTo == 1) {
        const auto to = EndOfDay(criteria.dateTo);
        if (!to) {
            throw db::DbError(db::DbError::kOwnError, "The last date of the search is not valid");
        }
        add(s, "StudyDate", "<=", DateText(*to));
    }
    addText(s, "StudyNo", criteria.StudyNo);
    addText(s, "SComments", criteria.SComments);
    addText(s, "AccessionNo", criteria.AccessionNo);
    return result;
}

// Fills the rows of a search reply from the current row set; `flagColumn` is -1 when the flag is
// set by the caller.
DbReply ReadRows(db::Recordset& set, int flagColumn) {
    const std::size_t r = set.RowCount();
    DbReply reply(0, kRows - DbReply::kPayload + sizeof(SearchRow) * r);
    reply.Write<std::uint32_t>(DbReply::kRowCount, static_cast<std::uint32_t>(r));
    const int c[14] = {Require(set, "PatientID"),   Require(set, "FirstName"),  Require(set, "LastName"),
                       Require(set, "PatientNo"),   Require(set, "PComments"),  Require(set, "PCreatedOn"),
                       Require(set, "StudyID"),     Require(set, "StudyDate"),  Require(set, "StudyNo"),
                       Require(set, "AccessionNo"), Require(set, "SAlignment"), Require(set, "SDescription"),
                       Require(set, "SComments"),   Require(set, "SPhysician")};
    std::size_t at = kRows;
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
        SearchRow row{};
        row.PatientID = ReadInt32(set, c[0]);
        ReadText(set, c[1], row.FirstName, sizeof row.FirstName);
        ReadText(set, c[2], row.LastName, sizeof row.LastName);
        ReadText(set, c[3], row.PatientNo, sizeof row.PatientNo);
        ReadText(set, c[4], row.PComments, sizeof row.PComments);
        row.PCreatedOn = ReadDate(set, c[5]);
        row.deleted = 0;
        row.StudyID = ReadInt32(set, c[6]);
        row.StudyDate = ReadDate(set, c[7]);
        ReadText(set, c[8], row.StudyNo, sizeof row.StudyNo);
        ReadText(set, c[9], row.AccessionNo, sizeof row.AccessionNo);
        row.SAlignment = ReadInt32(set, c[10]);
        ReadText(set, c[11], row.SDescription, sizeof row.SDescription);
        ReadText(set, c[12], row.SComments, sizeof row.SComments);
        ReadText(set, c[13], row.SPhysician, sizeof row.SPhysician);
        row.resultFlag = flagColumn >= 0 ? (ReadInt32(set, flagColumn) != 0 ? 1 : 0) : 0;
        reply.Write(at, row);
        at += sizeof(SearchRow);
    }
    set.Close();
    return reply;
}

} // namespace

bool CPatientDb::ManyStudiesMatch(const SearchCriteria& criteria) {
    // Walking costs about the patients passed before 500 rows are listed, which falls as the
    // share of matching patients grows; collecting costs about the matching studies. The two
    // meet near the root of a multiple of the patient count. Counting stops at that point.
    OpenQuery("SELECT max(PatientID) AS Patients FROM Patient");
    const double patients = std::max(0.0, static_cast<double>(db::AsInteger(m_pRecordset->Field(0))));
    m_pRecordset->Close();
    const auto threshold = static_cast<std::int64_t>(std::sqrt(kWalkBalance * patients)) + 1;
    Conditions match = CriteriaConditions(criteria, "p", "s");
    match.params.emplace_back(threshold);
    OpenQuery("SELECT count(*) AS Matches FROM (SELECT 1 FROM Patient AS p INNER JOIN Study AS s"
              " ON p.PatientID = s.PatientID WHERE p.PDeleted = 0 AND s.SDeleted = 0" +
                  match.text + " LIMIT ?)",
              match.params);
    const std::int64_t matches = db::AsInteger(m_pRecordset->Field(0));
    m_pRecordset->Close();
    return matches >= threshold;
}

DbReply CPatientDb::SearchPatients(const SearchCriteria& criteria) {
    Conditions conditions = CriteriaConditions(criteria, "p", "s");
    conditions.params.emplace_back(static_cast<std::int64_t>(kMaxSearchRows));
    OpenQuery(std::string("SELECT ") + kRowColumns +
                  " FROM Patient AS p INNER JOIN Study AS s ON p.PatientID = s.PatientID"
                  " WHERE p.PDeleted = 0 AND s.SDeleted = 0" +
                  conditions.text + kOrder,
              conditions.params);
    DbReply reply = ReadRows(*m_pRecordset, -1);
    // The first row of each patient, its newest study, is the flagged one.
    const std::uint32_t r = reply.Read<std::uint32_t>(DbReply::kRowCount);
    std::int32_t previous = 0;
    for (std::uint32_t i = 0; i < r; ++i) {
        const std::size_t at = kRows + sizeof(SearchRow) * i;
        const auto id = reply.Read<std::int32_t>(at + offsetof(SearchRow, PatientID));
        reply.Write<std::int32_t>(at + offsetof(SearchRow, resultFlag), id != previous ? 1 : 0);
        previous = id;
    }
    return reply;
}

DbReply CPatientDb::SearchPatientsAllStudies(const SearchCriteria& criteria) {
    // Every live study of each live patient that has at least one matching live study; the flag
    // marks the matching studies. Only the first 500 rows in list order are wanted, and two plans
    // find them without ordering every matching row: when matches are many, walk the patients in
    // list order and stop at the limit; when they are few, collect the matching patients, keep the
    // first 500 of them in list order and list their studies. Both give the same rows.
    // A deleted study is left out here too: no load delivers it, so the tree must not offer it.
    const Conditions flag = CriteriaConditions(criteria, "p", "s");
    db::Params params = flag.params;
    std::string from;
    if (ManyStudiesMatch(criteria)) {
        // The names index holds the list order (FirstName, LastName, then PatientID) and the
        // studies index each patient's studies by id: no row is sorted. The indexes are named
        // because the engine has no statistics to prefer this plan for a wide match.
        const Conditions match = CriteriaConditions(criteria, "p", "s2");
        from = " FROM Patient AS p INDEXED BY PatientByFirstName"
               " CROSS JOIN Study AS s INDEXED BY StudyByPatient ON s.PatientID = p.PatientID"
               " WHERE p.PDeleted = 0 AND s.SDeleted = 0 AND EXISTS (SELECT 1 FROM Study AS s2"
               " INDEXED BY StudyByPatient WHERE s2.PatientID = p.PatientID AND s2.SDeleted = 0" +
               match.text + ")";
        params.insert(params.end(), match.params.begin(), match.params.end());
    } else {
        // Every matching patient has a listed row, so the first 500 of them hold the first 500 rows.
        const Conditions match = CriteriaConditions(criteria, "p2", "s2");
        from = " FROM (SELECT DISTINCT p2.PatientID AS MatchID, p2.FirstName, p2.LastName FROM Patient AS p2"
               " INNER JOIN Study AS s2 ON p2.PatientID = s2.PatientID WHERE p2.PDeleted = 0 AND s2.SDeleted "
               "= 0" +
               match.text +
               " ORDER BY p2.FirstName, p2.LastName, p2.PatientID LIMIT ?) AS m"
               " CROSS JOIN Patient AS p ON p.PatientID = m.MatchID"
               " CROSS JOIN Study AS s ON s.PatientID = p.PatientID WHERE s.SDeleted = 0";
        params.insert(params.end(), match.params.begin(), match.params.end());
        params.emplace_back(static_cast<std::int64_t>(kMaxSearchRows));
    }
    params.emplace_back(static_cast<std::int64_t>(kMaxSearchRows));
    OpenQuery(std::string("SELECT ") + kRowColumns + ", CASE WHEN 1" + flag.text +
                  " THEN 1 ELSE 0 END AS resultFlag" + from + kOrder,
              params);
    return ReadRows(*m_pRecordset, Require(*m_pRecordset, "resultFlag"));
}
