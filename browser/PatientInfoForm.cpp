/*
 * Backs the Patient Info dialog without its widgets. OnInitDialog reads the three text fields of
 * g_curPatient's record. OnOK trims the typed texts and insists on both names. It then sends an
 * update request built from a copy of the current record. Only once the database accepts it are
 * the same texts written into g_curPatient and into that patient's rows of g_searchResults.
 */
#include "browser/PatientInfoForm.h"

#include "browser/TypedText.h"

#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/SearchResultList.h"

using namespace patientinfo;

// Each edit's limit is the full byte size of the record field it fills.
const FieldLimit kPatientInfoLimits[3] = {
    {kLastName, sizeof(PatientRecord::LastName)},
    {kFirstName, sizeof(PatientRecord::FirstName)},
    {kPatientNo, sizeof(PatientRecord::PatientNo)},
};

const ControlTextKey kPatientInfoTexts[6] = {
    {kCaptionId, "NP_PATIENTINFO"}, {1136, "NP_LASTNAME"}, {1137, "NP_FIRSTNAME"},
    {1144, "NP_PATIENTID"},         {kOk, "NP_OK"},        {kCancel, "NP_CANCEL"},
};

namespace {

// OnOK calls this twice, on the request's copy and then on the current record, so both hold
// identical texts.
void WriteFields(PatientRecord& patient, const PatientInfoFields& fields) {
    CopyToField(patient.LastName, fields.lastName);
    CopyToField(patient.FirstName, fields.firstName);
    CopyToField(patient.PatientNo, fields.patientNo);
}

} // namespace

PatientInfoFields PatientInfoForm::OnInitDialog() const {
    const PatientRecord& patient = g_curPatient.GetPatient();
    return {FieldToString(patient.LastName), FieldToString(patient.FirstName),
            FieldToString(patient.PatientNo)};
}

FormOutcome PatientInfoForm::OnOK(const PatientInfoFields& typed) {
    const PatientInfoFields fields{WithoutSurroundingBlanks(typed.lastName),
                                   WithoutSurroundingBlanks(typed.firstName),
                                   WithoutSurroundingBlanks(typed.patientNo)};
    // Checked after trimming, so a name made only of blanks counts as missing.
    if (fields.lastName.empty() || fields.firstName.empty())
        return {FormResult::NamesMissing, LoadDialogText("MSG_FR_LSISNULL")};
    PatientRecord& current = g_curPatient.GetPatient();
    // A PatientID of 0 is treated as no loaded patient, and no request is sent.
    if (current.PatientID == 0)
        return {FormResult::RequestFailed, {}};
    DbRequest request{};
    request.type = DBREQ_UPDATE_PATIENT;
    // The request carries a copy of the whole current record with the new texts, so `current`
    // stays as it was when the request fails.
    request.patient = current;
    WriteFields(request.patient, fields);
    if (!DoDbRequest(request))
        return {FormResult::RequestFailed, {}};
    WriteFields(current, fields);
    g_searchResults.UpdatePatient(current);
    return {FormResult::Created, {}};
}
