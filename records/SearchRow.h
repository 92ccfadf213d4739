#pragma once
// One (patient, study) row of a search reply and of the result lists: 748 bytes, no gaps.
// The first six fields are a PatientRecord; StudyID to SPhysician a StudyRecord without its PatientID.

#include "records/DbDateTime.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct SearchRow {
    std::int32_t PatientID;
    char FirstName[64];
    char LastName[64];
    char PatientNo[16];
    char PComments[200];
    DbDateTime PCreatedOn;
    std::int32_t deleted;
    std::int32_t StudyID;
    DbDateTime StudyDate;
    char StudyNo[16];
    char AccessionNo[16];
    std::int32_t SAlignment;
    char SDescription[64];
    char SComments[200];
    char SPhysician[64];
    std::int32_t resultFlag;
};
#pragma pack(pop)
static_assert(sizeof(SearchRow) == 748);
static_assert(offsetof(SearchRow, PCreatedOn) == 348);
static_assert(offsetof(SearchRow, deleted) == 360);
static_assert(offsetof(SearchRow, StudyID) == 364);
static_assert(offsetof(SearchRow, StudyDate) == 368);
static_assert(offsetof(SearchRow, StudyNo) == 380);
static_assert(offsetof(SearchRow, AccessionNo) == 396);
static_assert(offsetof(SearchRow, SAlignment) == 412);
static_assert(offsetof(SearchRow, SDescription) == 416);
static_assert(offsetof(SearchRow, SComments) == 480);
static_assert(offsetof(SearchRow, SPhysician) == 680);
static_assert(offsetof(SearchRow, resultFlag) == 744);

// The patient's id, names, number and comments from one patient's record to another, a
// PatientRecord or a SearchRow; the creation time is not copied.
template <class To, class From> void CopyPatientFields(To& to, const From& from) {
    to.PatientID = from.PatientID;
    static_assert(sizeof to.FirstName == sizeof from.FirstName &&
                  sizeof to.PComments == sizeof from.PComments);
    std::memcpy(to.FirstName, from.FirstName, sizeof to.FirstName);
    std::memcpy(to.LastName, from.LastName, sizeof to.LastName);
    std::memcpy(to.PatientNo, from.PatientNo, sizeof to.PatientNo);
    std::memcpy(to.PComments, from.PComments, sizeof to.PComments);
}
