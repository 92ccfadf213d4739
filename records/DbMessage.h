#pragma once
// A request block: type (offset 0), length = block size - 8 (offset 4), then the payload.
//
//  type  size  payload from offset 8
//  1     756   PatientRecord (8), StudyRecord (368), 4 zero bytes
//  2     396   StudyRecord, 4 zero bytes
//  3, 5  380   ImageRecord, 4 zero bytes
//  4     372   PatientRecord, 4 zero bytes
//  6, 8  16    ImageID, 4 zero bytes
//  7     16    PatientID, 4 zero bytes
//  9     28    PatientID (8), last access time (12), 4 zero bytes
//        32    the same, then the StudyID of a study to load with them (24), 4 zero bytes
//  10    8     none
//  11,12 var.  useDateFrom (8), dateFrom (12), useDateTo (24), dateTo (28), then the six texts
//              each ending in a NUL, NULs up to the next multiple of 4

#include "records/ByteBlock.h"
#include "records/DbDateTime.h"
#include "records/DbRequestType.h"
#include "records/PatientRecord.h"
#include "records/SearchCriteria.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class DbMessage : public ByteBlock {
public:
    // The offsets of the block's fields, shared by the request builder and the dispatcher.
    static constexpr std::size_t kType = 0;
    static constexpr std::size_t kLength = 4;
    static constexpr std::size_t kPayload = 8;
    // Types 1 to 5: the record at the payload (type 1: the patient, then the study).
    static constexpr std::size_t kRecord = kPayload;
    static constexpr std::size_t kNewPatientStudy = kPayload + sizeof(PatientRecord);
    // Types 6 to 9: the id at the payload; type 9 follows it with the last access time.
    static constexpr std::size_t kId = kPayload;
    static constexpr std::size_t kAccessTime = kId + 4;
    static constexpr std::size_t kLoadStudy = kAccessTime + sizeof(DbDateTime);
    // Types 11 and 12: the criteria.
    static constexpr std::size_t kUseDateFrom = kPayload;
    static constexpr std::size_t kDateFrom = kUseDateFrom + 4;
    static constexpr std::size_t kUseDateTo = kDateFrom + sizeof(DbDateTime);
    static constexpr std::size_t kDateTo = kUseDateTo + 4;
    static constexpr std::size_t kCriteriaTexts = kDateTo + sizeof(DbDateTime);
    // The zero bytes that end every fixed-size block after its fields.
    static constexpr std::size_t kTrailingZeros = 4;

    // The zero-filled block of a fixed-size type with its type and length set; nullopt for the
    // search types (see ForCriteria) and for types outside 1 to 12.
    static std::optional<DbMessage> ForType(std::int32_t type);
    // The block of type 9 that also names the study `studyId` to load; ForType's block for 0.
    static DbMessage ForLoad(std::int32_t studyId);
    // The block of type 11 or 12 carrying `criteria`.
    static DbMessage ForCriteria(std::int32_t type, const SearchCriteria& criteria);
    // The block size of a fixed-size type, 0 for the others.
    static std::size_t FixedSize(std::int32_t type);
    // A block taken as it stands (for tests and for blocks that come from elsewhere).
    static DbMessage FromBytes(std::vector<std::uint8_t> bytes);

    std::int32_t Type() const { return Size() >= kType + 4 ? Read<std::int32_t>(kType) : 0; }
    std::uint32_t Length() const { return Size() >= kLength + 4 ? Read<std::uint32_t>(kLength) : 0; }
    // Whether the block is as long as its type needs and its length field says.
    bool IsWellFormed() const;

    // The study a type 9 block names to load as well; 0 for none.
    std::int32_t LoadStudy() const;

    // The criteria of a type 11 or 12 block; no text reaches past the length.
    SearchCriteria ReadCriteria() const;

private:
    DbMessage() = default;
};
