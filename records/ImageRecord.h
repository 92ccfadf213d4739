#pragma once
// One image, laid out as the message blocks and lists copy it: 368 bytes, no gaps.

#include "records/DbDateTime.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ImageRecord {
    std::int32_t ImageID;
    std::int32_t StudyID;
    std::int32_t PatientID;
    char ImageType[64];
    std::int32_t AcquireMode; // ImageSource code
    char ILocation[64];       // FDI tooth codes run together
    char IComments[200];
    DbDateTime ImageDate;
    DbDateTime IModifyDate;
};
#pragma pack(pop)
static_assert(sizeof(ImageRecord) == 368);
static_assert(offsetof(ImageRecord, StudyID) == 4);
static_assert(offsetof(ImageRecord, PatientID) == 8);
static_assert(offsetof(ImageRecord, ImageType) == 12);
static_assert(offsetof(ImageRecord, AcquireMode) == 76);
static_assert(offsetof(ImageRecord, ILocation) == 80);
static_assert(offsetof(ImageRecord, IComments) == 144);
static_assert(offsetof(ImageRecord, ImageDate) == 344);
static_assert(offsetof(ImageRecord, IModifyDate) == 356);
