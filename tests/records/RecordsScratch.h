/*
 * Fixtures and helpers shared by the records tests. RecordsDb::SetUp builds the database file,
 * points g_patientDb's clock at now_ and then connects, so each request stamps whatever now_ holds
 * when it runs. TearDown undoes each global change it made, so the next test starts from empty
 * globals and the 2000 busy timeout. The request helpers fill a DbRequest, run it through
 * DoDbRequest under EXPECT_TRUE and return the request itself, because the ids and dates the
 * handler writes back are read from it.
 */
#pragma once
// Fixtures of the records tests: a fresh temporary working folder per test, holding an empty
// "orvex.mdb" made from the project's schema, with g_patientDb connected to it, a fixed clock,
// a captured error reporter and a connection of the test's own for looking at the tables.

#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/PatientDb.h"
#include "records/SearchResultList.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/DbError.h"

#include "tests/records/NewPatientRequest.h"
#include "tests/support/ScratchDirTest.h"

#include <cstring>
#include <string>
#include <vector>

// MakeDateTime's result is dereferenced without a check, so callers pass only real calendar dates.
inline DbDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return *MakeDateTime(CivilDateTime{y, mo, d, h, mi, s});
}

// A value FormatDateTime cannot format compares as the text "invalid", so a bad date shows up in
// the failing expectation instead of aborting the test.
inline std::string Text(const DbDateTime& value) {
    return FormatDateTime(value).value_or("invalid");
}

// Only a temporary folder; no database.
class RecordsScratch : public testsupport::ScratchDirTest {
protected:
    static void MakeDatabase(const std::string& path = kDbFileName) {
        db::CreateDatabaseFile(path,
                               testsupport::ReadFile(std::string(ORVEX_SOURCE_DIR) + "/res/schema.sql"));
    }
};

// A connected g_patientDb on a fresh database.
class RecordsDb : public RecordsScratch {
protected:
    void SetUp() override {
        RecordsScratch::SetUp();
        MakeDatabase();
        g_patientDb.SetBusyTimeout(0);
        now_ = At(2024, 3, 5, 14, 7, 9);
        // The lambda reads now_ on every call, so changing now_ between requests gives each record
        // a different stamp. The starting value, 2024-03-05 14:07:09, is the stamp the tests
        // expect for records made without setting now_.
        g_patientDb.SetClock([this] { return now_; });
        ASSERT_TRUE(g_patientDb.Connect());
        g_curPatient.Clear();
        g_searchResults.Clear();
        SetDbErrorReporter([this](const std::string& message) { reports_.push_back(message); });
        // A second connection to the same file, which tests use to read columns and to change rows
        // directly, bypassing g_patientDb.
        look_.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + std::string(kDbFileName));
    }
    void TearDown() override {
        look_.Close();
        g_patientDb.Close();
        g_patientDb.SetClock({});
        g_patientDb.SetBusyTimeout(2000);
        g_curPatient.Clear();
        g_searchResults.Clear();
        SetDbErrorReporter({});
        RecordsScratch::TearDown();
    }

    // Both read only the first field of the first row, so queries are written to return a single
    // value.
    std::int64_t Count(const std::string& sql, const db::Params& params = {}) {
        return db::AsInteger(look_.Query(sql, params).Field(0));
    }
    std::string Column(const std::string& sql, const db::Params& params = {}) {
        return db::AsText(look_.Query(sql, params).Field(0));
    }

    // A new patient with its first study, through the request builder.
    DbRequest NewPatient(const std::string& first, const std::string& last, const std::string& number = "",
                         const std::string& studyNo = "") {
        // Layout 1 and g_curPatient as context, so the new patient becomes current; the numbers
        // stay empty unless given.
        DbRequest r = NewPatientRequest(first, last, 1, &g_curPatient);
        CopyToField(r.patient.PatientNo, number);
        CopyToField(r.study.StudyNo, studyNo);
        EXPECT_TRUE(DoDbRequest(r));
        return r;
    }
    DbRequest NewStudy(std::int32_t patientId, const std::string& studyNo = "") {
        DbRequest r{};
        r.type = DBREQ_NEW_STUDY;
        r.study.PatientID = patientId;
        CopyToField(r.study.StudyNo, studyNo);
        EXPECT_TRUE(DoDbRequest(r));
        return r;
    }
    DbRequest NewImage(std::int32_t patientId, std::int32_t studyId, const std::string& type = "X-ray") {
        DbRequest r{};
        r.type = DBREQ_NEW_IMAGE;
        r.image.PatientID = patientId;
        r.image.StudyID = studyId;
        r.image.AcquireMode = 1;
        CopyToField(r.image.ImageType, type);
        EXPECT_TRUE(DoDbRequest(r));
        return r;
    }
    DbRequest Load(std::int32_t patientId, CPatientContext& context = g_curPatient) {
        DbRequest r{};
        r.type = DBREQ_LOAD_PATIENT;
        r.patient.PatientID = patientId;
        r.context = &context;
        EXPECT_TRUE(DoDbRequest(r));
        return r;
    }
    std::vector<SearchRow> Search(DbRequestType type, const SearchCriteria& criteria = {}) {
        CSearchResultList list;
        DbRequest r{};
        r.type = type;
        r.criteria = criteria;
        r.results = &list;
        EXPECT_TRUE(DoDbRequest(r));
        std::vector<SearchRow> rows;
        // The rows are copied out because `list` is destroyed on return.
        for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
            rows.push_back(*list.GetRow(static_cast<std::int32_t>(i)));
        }
        return rows;
    }

    DbDateTime now_{};
    std::vector<std::string> reports_;
    db::Connection look_;
};
