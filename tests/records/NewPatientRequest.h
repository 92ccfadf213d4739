#pragma once
// The request that registers a patient with a first study, as the New Study dialog sends it.

#include "records/DbRequest.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"

#include <cstdint>
#include <string_view>

// A New Patient request: the patient with a first study of `layout` (a series-layout code); with a
// `context`, the new patient becomes its current one.
inline DbRequest NewPatientRequest(std::string_view first, std::string_view last, std::int32_t layout,
                                   CPatientContext* context = nullptr) {
    DbRequest request{};
    request.type = DBREQ_NEW_PATIENT;
    CopyToField(request.patient.FirstName, first);
    CopyToField(request.patient.LastName, last);
    request.study.SAlignment = layout;
    request.context = context;
    return request;
}
