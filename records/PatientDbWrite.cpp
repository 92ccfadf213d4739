// CPatientDb: inserts, updates and soft deletes. Every value is bound; each insert's new id is
// the row id of that very insert on this connection.
#include "records/PatientDb.h"

#include "records/RecordColumns.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

using namespace recordcolumns;

// PCreatedOn is stamped with the current time rather than taken from the record, and the record's
// PatientID is not bound; the new id is the insert's row id cast to 32 bits.
std::int32_t CPatientDb::InsertPatient(const PatientRecord& patient) {
    ExecuteSql(
        "INSERT INTO Patient (FirstName, LastName, PatientNo, PComments, PCreatedOn) VALUES (?, ?, ?, ?, ?)",
        {PreparedText(patient.FirstName), PreparedText(patient.LastName), PreparedText(patient.PatientNo),
         PreparedText(patient.PComments), DateText(Now())});
    return static_cast<std::int32_t>(Db().LastInsertRowId());
}

// The record's StudyID is not bound; DateText throws DbError for an invalid StudyDate before the
// statement runs.
std::int32_t CPatientDb::InsertStudy(const StudyRecord& study) {
    ExecuteSql(
        "INSERT INTO Study (PatientID, StudyDate, StudyNo, AccessionNo, SAlignment, SDescription, SComments,"
        " SPhysician) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {Unsigned(study.PatientID), DateText(study.StudyDate), PreparedText(study.StudyNo),
         PreparedText(study.AccessionNo), Unsigned(study.SAlignment), PreparedText(study.SDescription),
         PreparedText(study.SComments), PreparedText(study.SPhysician)});
    return static_cast<std::int32_t>(Db().LastInsertRowId());
}

std::int32_t CPatientDb::InsertImage(const ImageRecord& image) {
    // The image's patient is its study's; an unknown study gives patient 0.
    std::int32_t patientId = 0;
    // A count above zero means the study exists, and its PatientID is then read from the current
    // row.
    if (OpenQuery("SELECT PatientID FROM Study WHERE StudyID = ?", {Unsigned(image.StudyID)}) > 0) {
        patientId = ReadInt32(*m_pRecordset, Require(*m_pRecordset, "PatientID"));
    }
    // Closed on both paths, so the lookup's row set is not left open during the insert.
    m_pRecordset->Close();
    // The same text is bound to ImageDate and IModifyDate, so a new image starts with both dates
    // equal.
    const db::DbValue date = DateText(image.ImageDate);
    ExecuteSql(
        "INSERT INTO [Image] (StudyID, PatientID, ImageType, AcquireMode, ILocation, IComments, ImageDate,"
        " IModifyDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {Unsigned(image.StudyID), Unsigned(patientId), PreparedText(image.ImageType),
         Unsigned(image.AcquireMode), PreparedText(image.ILocation), PreparedText(image.IComments), date,
         date});
    // LastInsertRowId must be read straight after ExecuteSql; another insert on this connection in
    // between would change it.
    return static_cast<std::int32_t>(Db().LastInsertRowId());
}

void CPatientDb::UpdatePatient(const PatientRecord& patient) {
    // Only the names, number and comments change; PCreatedOn keeps its value, and an id that
    // matches no row changes nothing.
    ExecuteSql(
        "UPDATE Patient SET LastName = ?, FirstName = ?, PatientNo = ?, PComments = ? WHERE PatientID = ?",
        {PreparedText(patient.LastName), PreparedText(patient.FirstName), PreparedText(patient.PatientNo),
         PreparedText(patient.PComments), Unsigned(patient.PatientID)});
}

// Type, acquire mode, study and ImageDate stay as stored; only location, comments and modify date
// are rewritten.
void CPatientDb::UpdateImage(const ImageRecord& image) {
    ExecuteSql("UPDATE [Image] SET ILocation = ?, IComments = ?, IModifyDate = ? WHERE ImageID = ?",
               {PreparedText(image.ILocation), PreparedText(image.IComments), DateText(image.IModifyDate),
                Unsigned(image.ImageID)});
}

void CPatientDb::TouchImage(std::int32_t imageId, const DbDateTime& modified) {
    ExecuteSql("UPDATE [Image] SET IModifyDate = ? WHERE ImageID = ?",
               {DateText(modified), Unsigned(imageId)});
}

// A soft delete: the row stays and only its flag is set, which the loads and searches filter out
// with PDeleted = 0; the patient's studies and images keep their own flags.
void CPatientDb::DeletePatient(std::int32_t patientId) {
    ExecuteSql("UPDATE Patient SET PDeleted = 1 WHERE PatientID = ?", {Unsigned(patientId)});
}

void CPatientDb::DeleteImage(std::int32_t imageId) {
    ExecuteSql("UPDATE [Image] SET IDeleted = 1 WHERE ImageID = ?", {Unsigned(imageId)});
}
