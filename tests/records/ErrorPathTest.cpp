/*
 * Drives DoDbRequest against a database that has been made unusable, and checks that each failure
 * is reported once and leaves no trace. SetUp stores one patient with one study and one image,
 * loads it as the current patient and lists it in the search results. ExpectEveryRequestRefused
 * breaks the database through a caller-supplied step, sends nine request types, then repairs it
 * through a second step before counting rows. The database is broken by another connection's
 * exclusive lock, by renamed tables, by a trigger that aborts study inserts, or by a closed
 * connection.
 */
#include "RecordsScratch.h"

#include "records/AccessTime.h"

#include <functional>

namespace {

class ErrorPathTest : public RecordsDb {
protected:
    void SetUp() override {
        RecordsDb::SetUp();
        testsupport::WriteFile("orvex.ini", "[Setting]\r\nLanguage=English\r\n");
        patient_ = NewPatient("Jane", "Doe", "1007");
        image_ = NewImage(patient_.patient.PatientID, patient_.study.StudyID);
        DbRequest load{};
        load.type = DBREQ_LOAD_PATIENT;
        load.patient = patient_.patient;
        load.context = &g_curPatient;
        ASSERT_TRUE(DoDbRequest(load));
        // One search row, so each failed request must leave GetCount at exactly 1.
        g_searchResults.AddRow(patient_.patient, patient_.study);
        // ini_ is read back only after the load, so it holds whatever loading left there, and the
        // loop can demand that no failed request touches the file.
        ini_ = testsupport::ReadFile("orvex.ini");
        // Drops the reports made while setting up, so only those of the test itself are counted.
        reports_.clear();
    }

    // Every request fails, and nothing of it is applied anywhere.
    void ExpectEveryRequestRefused(const std::function<void()>& breakDb,
                                   const std::function<void()>& repair) {
        // Row counts are taken while the database still works; they are compared only after
        // repair.
        const std::int64_t patients = Count("SELECT count(*) FROM Patient");
        const std::int64_t studies = Count("SELECT count(*) FROM Study");
        const std::int64_t images = Count("SELECT count(*) FROM Image");
        breakDb();
        // A new clock value makes any date a request stamps differ from the snapshot in before.
        now_ = At(2025, 1, 1, 12, 0, 0);
        for (const DbRequestType type :
             {DBREQ_NEW_PATIENT, DBREQ_NEW_STUDY, DBREQ_NEW_IMAGE, DBREQ_UPDATE_PATIENT, DBREQ_TOUCH_IMAGE,
              DBREQ_DELETE_PATIENT, DBREQ_LOAD_PATIENT, DBREQ_TODAY, DBREQ_SEARCH_PATIENT}) {
            SCOPED_TRACE(type);
            DbRequest r{};
            r.type = type;
            r.patient = patient_.patient;
            r.study = patient_.study;
            r.image = image_.image;
            r.context = &g_curPatient;
            r.results = &g_searchResults;
            // A name that is not in the database, so an update that slipped through shows up in
            // the final query.
            CopyToField(r.patient.FirstName, "Changed");
            const DbRequest before = r;
            reports_.clear();
            EXPECT_FALSE(DoDbRequest(r));
            // Exactly one report per failed request: neither silence nor a cascade.
            ASSERT_EQ(reports_.size(), 1u);
            EXPECT_EQ(std::memcmp(&r.patient, &before.patient, sizeof r.patient), 0);
            EXPECT_EQ(std::memcmp(&r.study, &before.study, sizeof r.study), 0);
            EXPECT_EQ(std::memcmp(&r.image, &before.image, sizeof r.image), 0);
            EXPECT_EQ(g_curPatient.GetPatient().PatientID, patient_.patient.PatientID);
            EXPECT_EQ(FieldToString(g_curPatient.GetPatient().FirstName), "Jane");
            EXPECT_EQ(g_curPatient.GetStudyCount(), 1u);
            EXPECT_EQ(g_curPatient.GetImageCount(), 1u);
            EXPECT_EQ(g_searchResults.GetCount(), 1u);
            EXPECT_EQ(testsupport::ReadFile("orvex.ini"), ini_);
        }
        // Repair comes first because the counting queries need the tables back and the lock
        // released.
        repair();
        EXPECT_EQ(Count("SELECT count(*) FROM Patient"), patients);
        EXPECT_EQ(Count("SELECT count(*) FROM Study"), studies);
        EXPECT_EQ(Count("SELECT count(*) FROM Image"), images);
        EXPECT_EQ(Count("SELECT count(*) FROM Patient WHERE PDeleted = 1 OR FirstName = 'Changed'"), 0);
    }
    DbRequest patient_{};
    DbRequest image_{};
    std::string ini_;
};

TEST_F(ErrorPathTest, LockedDatabaseFailsRequestsWithoutChangingAnything) {
    db::Connection holder;
    holder.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + std::string(kDbFileName));
    // The second connection holds an exclusive transaction, so requests on the program's own
    // connection are refused until ROLLBACK.
    ExpectEveryRequestRefused([&] { holder.Execute("BEGIN EXCLUSIVE"); },
                              [&] { holder.Execute("ROLLBACK"); });
    // Once the lock is gone the same requests work again.
    EXPECT_GT(NewPatient("Ann", "Lee").patient.PatientID, 0);
}

TEST_F(ErrorPathTest, BrokenTablesFailRequestsWithoutChangingAnything) {
    ExpectEveryRequestRefused(
        [&] {
            // All three tables disappear under new names, so every request type fails whichever
            // table it touches first.
            look_.Execute("ALTER TABLE Image RENAME TO Image_gone");
            look_.Execute("ALTER TABLE Study RENAME TO Study_gone");
            look_.Execute("ALTER TABLE Patient RENAME TO Patient_gone");
        },
        [&] {
            look_.Execute("ALTER TABLE Image_gone RENAME TO Image");
            look_.Execute("ALTER TABLE Study_gone RENAME TO Study");
            look_.Execute("ALTER TABLE Patient_gone RENAME TO Patient");
        });
}

TEST_F(ErrorPathTest, NewPatientWhoseStudyCannotBeStoredLeavesNoOrphanPatient) {
    // The trigger lets the patient row in but aborts the study insert with a message the report
    // must carry, so the patient insert has to be undone with it.
    look_.Execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON Study BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    DbRequest r{};
    r.type = DBREQ_NEW_PATIENT;
    CopyToField(r.patient.LastName, "Orphan");
    r.context = &g_curPatient;
    EXPECT_FALSE(DoDbRequest(r));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("disk says no"), std::string::npos);
    // The id stays 0 and the current patient is unchanged: a failed new patient is neither written
    // back into the request nor loaded.
    EXPECT_EQ(r.patient.PatientID, 0);
    EXPECT_EQ(Count("SELECT count(*) FROM Patient WHERE LastName = 'Orphan'"), 0);
    EXPECT_EQ(g_curPatient.GetPatient().PatientID, patient_.patient.PatientID);
}

TEST_F(ErrorPathTest, RequestsWithoutAConnectionFailAndSaySo) {
    g_patientDb.Close();
    DbRequest r{};
    r.type = DBREQ_TODAY;
    r.results = &g_searchResults;
    EXPECT_FALSE(DoDbRequest(r));
    EXPECT_EQ(reports_.size(), 1u);
    // The row added in SetUp survives a failed today query.
    EXPECT_EQ(g_searchResults.GetCount(), 1u);
}

} // namespace
