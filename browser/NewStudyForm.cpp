/*
 * Runs the New Study dialog's form. OnInitDialog sets m_newPatient and m_locked, and OnNewPatient
 * and OnOK read both, so it must run first. It starts on a study for the current patient when
 * g_curPatient holds one; otherwise it is fixed to a new patient. OnOK trims the typed fields and
 * checks the names. It then sends one database request: either a new patient with a first study,
 * or a study for g_curPatient. Once the database accepts, the new row goes into g_searchResults at
 * the place PlaceOfNewRow picks, and each of the frame's panes that is present is updated.
 */
#include "browser/NewStudyForm.h"

#include "browser/PatientTree.h"
#include "browser/TypedText.h"

#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/SearchResultList.h"
#include "services/FrameServices.h"
#include "services/PatientPaneService.h"
#include "services/PictureViewService.h"
#include "services/TeethLocationService.h"

using namespace newstudy;

// Each limit is the sizeof of the fixed-width record field that CopyToField later writes the
// edit's text into.
const FieldLimit kNewStudyLimits[6] = {
    {kFirstName, sizeof(PatientRecord::FirstName)},   {kLastName, sizeof(PatientRecord::LastName)},
    {kPatientNo, sizeof(PatientRecord::PatientNo)},   {kStudyNo, sizeof(StudyRecord::StudyNo)},
    {kAccessionNo, sizeof(StudyRecord::AccessionNo)}, {kComments, sizeof(StudyRecord::SComments)},
};

// Fourteen entries for LoadControlTexts; kCaptionId stands for the caption, and bare numbers are
// controls with no named constant.
const ControlTextKey kNewStudyTexts[14] = {
    {kCaptionId, "NP_WINTEXT"}, {1145, "NP_PATIENTINFO"}, {kNewPatient, "NP_NEWPATIENTINFO"},
    {1136, "NP_LASTNAME"},      {1137, "NP_FIRSTNAME"},   {1144, "NP_PATIENTID"},
    {1146, "NP_SELECTSERIE"},   {1147, "NP_CHECKINFO"},   {1141, "NP_STUDYNO"},
    {1142, "NP_LOGIN"},         {1140, "NP_PCOMMNET"},    {kOk, "NP_OK"},
    {kKeyboard, "NP_SOFTKEY"},  {kCancel, "NP_CANCEL"},
};

// Codes 1 to 5 have a name, and any other code gives an empty string, which leaves SDescription
// empty.
std::string GetLayoutName(std::int32_t code) {
    switch (code) {
    case 1:
        return "4 rows, 5 columns";
    case 2:
        return "2 rows, 2 columns";
    case 3:
        return "1 row, 2 columns";
    case 4:
        return "18 pictures";
    case 5:
        return "1 upper, 4 below";
    default:
        return {};
    }
}

namespace {

// The study's fields of the dialog and the layout, into a zeroed record.
void FillStudy(StudyRecord& study, const NewStudyFields& fields, std::int32_t layoutCode) {
    CopyToField(study.StudyNo, fields.studyNo);
    CopyToField(study.AccessionNo, fields.accessionNo);
    CopyToField(study.SComments, fields.comments);
    // The code is stored as is and its name as the description; for example, code 2 stores
    // SAlignment 2 and "2 rows, 2 columns".
    study.SAlignment = layoutCode;
    CopyToField(study.SDescription, GetLayoutName(layoutCode));
}

} // namespace

// Copies the current patient's names and number out of the fixed-width record fields into strings
// for the edits.
PatientFieldsState NewStudyForm::CurrentPatientFields() const {
    const PatientRecord& patient = g_curPatient.GetPatient();
    return {FieldToString(patient.FirstName), FieldToString(patient.LastName),
            FieldToString(patient.PatientNo), true};
}

// A PatientID of 0 means no patient is loaded, so only a new patient can be made and the New
// Patient box is locked on.
PatientFieldsState NewStudyForm::OnInitDialog() {
    if (g_curPatient.GetPatient().PatientID != 0) {
        m_newPatient = false;
        m_locked = false;
        return CurrentPatientFields();
    }
    m_newPatient = true;
    m_locked = true;
    return {};
}

PatientFieldsState NewStudyForm::OnNewPatient(bool checked) {
    // While locked, the box changes nothing and the fields stay empty.
    if (m_locked)
        return {};
    m_newPatient = checked;
    // Checking clears the fields for a new patient; unchecking refills them from g_curPatient.
    return checked ? PatientFieldsState{} : CurrentPatientFields();
}

FormOutcome NewStudyForm::OnOK(const NewStudyFields& typed, std::int32_t layoutCode) {
    // Blanks are dropped before the check, so a name of only spaces counts as missing.
    const NewStudyFields fields{
        WithoutSurroundingBlanks(typed.firstName),   WithoutSurroundingBlanks(typed.lastName),
        WithoutSurroundingBlanks(typed.patientNo),   WithoutSurroundingBlanks(typed.studyNo),
        WithoutSurroundingBlanks(typed.accessionNo), WithoutSurroundingBlanks(typed.comments)};
    if (fields.firstName.empty() || fields.lastName.empty())
        return {FormResult::NamesMissing, LoadDialogText("MSG_FR_LSISNULL")};
    // Unchecked means a study of the current patient; without one only a new patient can be made.
    if (m_newPatient || g_curPatient.GetPatient().PatientID == 0)
        return AddNewPatient(fields, layoutCode);
    return AddNewStudy(fields, layoutCode);
}

// The patient and its first study travel in one request, and request.patient is read back
// afterwards for the search row.
FormOutcome NewStudyForm::AddNewPatient(const NewStudyFields& fields, std::int32_t layoutCode) {
    DbRequest request{};
    request.type = DBREQ_NEW_PATIENT;
    CopyToField(request.patient.FirstName, fields.firstName);
    CopyToField(request.patient.LastName, fields.lastName);
    CopyToField(request.patient.PatientNo, fields.patientNo);
    FillStudy(request.study, fields, layoutCode);
    request.context = &g_curPatient;
    if (!DoDbRequest(request))
        return {FormResult::RequestFailed, {}};
    // InsertRow returns the row index, which the patient pane needs to place the new node.
    const std::int32_t row = g_searchResults.InsertRow(PlaceOfNewRow(g_searchResults, request.patient),
                                                       request.patient, request.study);
    if (PatientPaneService* pane = m_frame.PatientPane())
        pane->InsertNewPatientNode(row);
    if (TeethLocationService* teeth = m_frame.TeethLocation())
        teeth->ForgetImage();
    // The frame reloads the picture view once the dialog has ended.
    return {FormResult::Created, {}};
}

FormOutcome NewStudyForm::AddNewStudy(const NewStudyFields& fields, std::int32_t layoutCode) {
    DbRequest request{};
    request.type = DBREQ_NEW_STUDY;
    // Only the study is sent; the patient record is not changed.
    request.study.PatientID = g_curPatient.GetPatient().PatientID;
    FillStudy(request.study, fields, layoutCode);
    if (!DoDbRequest(request))
        return {FormResult::RequestFailed, {}};
    // The study must be in g_curPatient before SelectStudy picks it and LoadSeries reads from
    // g_curPatient.
    g_curPatient.AddStudy(request.study);
    const std::int32_t row = g_searchResults.InsertRow(
        PlaceOfNewRow(g_searchResults, g_curPatient.GetPatient()), g_curPatient.GetPatient(), request.study);
    if (PatientPaneService* pane = m_frame.PatientPane())
        pane->InsertNewStudyNode(row);
    g_curPatient.SelectStudy(request.study.StudyID);
    if (TeethLocationService* teeth = m_frame.TeethLocation())
        teeth->ForgetImage();
    if (PictureViewService* view = m_frame.PictureView()) {
        // The view resets its selection, then reloads the series of g_curPatient, whose selected
        // study is now the new one.
        view->SetSelection(0);
        view->LoadSeries(&g_curPatient);
    }
    return {FormResult::Created, {}};
}
