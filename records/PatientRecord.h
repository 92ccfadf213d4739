#pragma once
// One patient, laid out as the message blocks and lists copy it: 360 bytes, no gaps.

#include "records/DbDateTime.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct PatientRecord {
    std::int32_t PatientID;
    char FirstName[64];
    char LastName[64];
    char PatientNo[16];
    char PComments[200];
    DbDateTime PCreatedOn;
};
#pragma pack(pop)
static_assert(sizeof(PatientRecord) == 360);
static_assert(offsetof(PatientRecord, FirstName) == 4);
static_assert(offsetof(PatientRecord, LastName) == 68);
static_assert(offsetof(PatientRecord, PatientNo) == 132);
static_assert(offsetof(PatientRecord, PComments) == 148);
static_assert(offsetof(PatientRecord, PCreatedOn) == 348);
