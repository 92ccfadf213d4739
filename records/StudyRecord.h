/*
 * Fixes the byte image of a study record: packing to one byte removes padding, and the static
 * asserts make any change of size or field offset a compile error.
 */
#pragma once
// One study, laid out as the message blocks and lists copy it: 384 bytes, no gaps.

#include "records/DbDateTime.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct StudyRecord {
    std::int32_t StudyID;
    std::int32_t PatientID;
    DbDateTime StudyDate;
    char StudyNo[16];
    char AccessionNo[16];
    std::int32_t SAlignment; // SeriesLayout code
    char SDescription[64];
    char SComments[200];
    char SPhysician[64];
};
#pragma pack(pop)
// The offsets follow from the field sizes: StudyDate starts at 8 and StudyNo at 20, so DbDateTime
// is 12 bytes.
static_assert(sizeof(StudyRecord) == 384);
static_assert(offsetof(StudyRecord, PatientID) == 4);
static_assert(offsetof(StudyRecord, StudyDate) == 8);
static_assert(offsetof(StudyRecord, StudyNo) == 20);
static_assert(offsetof(StudyRecord, AccessionNo) == 36);
static_assert(offsetof(StudyRecord, SAlignment) == 52);
static_assert(offsetof(StudyRecord, SDescription) == 56);
static_assert(offsetof(StudyRecord, SComments) == 120);
static_assert(offsetof(StudyRecord, SPhysician) == 320);
