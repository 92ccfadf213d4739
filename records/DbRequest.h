#pragma once
// The request record that callers fill for DoDbRequest. Start from an empty one (DbRequest r{}:
// records zero, date-times zero and valid, criteria empty, no context, no list), fill what the
// type needs, and find the new ids and dates written back after the call.
//
// A load (type 9) brings the patient's 50 newest studies; a study.StudyID other than 0 names the
// study the caller makes current afterwards, which comes along as well when it is older.

#include "records/DbRequestType.h"
#include "records/ImageRecord.h"
#include "records/PatientRecord.h"
#include "records/SearchCriteria.h"
#include "records/StudyRecord.h"

class CPatientContext;
class CSearchResultList;

struct DbRequest {
    DbRequestType type = static_cast<DbRequestType>(0);
    PatientRecord patient{};              // types 1, 4, 7, 9
    StudyRecord study{};                  // types 1, 2, 9
    ImageRecord image{};                  // types 3, 5, 6, 8
    SearchCriteria criteria{};            // types 11, 12
    CPatientContext* context = nullptr;   // types 1, 9: the context to rebuild
    CSearchResultList* results = nullptr; // types 10, 11, 12: the list to fill
};
