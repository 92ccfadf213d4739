#pragma once
// The load-patient request (type 9) as its callers send it: the patient's record for the context
// to hold, the study the caller makes current afterwards (brought along when it is older than the
// 50 newest) and the context that the reply rebuilds.

#include "records/DbRequest.h"
#include "records/SearchRow.h"

#include <cstdint>

inline DbRequest LoadPatientRequest(const PatientRecord& patient, std::int32_t studyId,
                                    CPatientContext& context) {
    DbRequest request{};
    request.type = DBREQ_LOAD_PATIENT;
    request.patient = patient;
    request.study.StudyID = studyId;
    request.context = &context;
    return request;
}

// The patient and the study of a search row: its PatientID, names, number and comments (PCreatedOn
// stays empty) and its StudyID.
inline DbRequest LoadPatientRequest(const SearchRow& row, CPatientContext& context) {
    PatientRecord patient{};
    CopyPatientFields(patient, row);
    return LoadPatientRequest(patient, row.StudyID, context);
}
