#pragma once
// A reply block: zero (0-15), fileListFlag (16), zero (17-19), length = block size - 24 (20),
// type (24; the request type for 1 to 8, 0 for 9 to 12), zero (28), payload from 32. The last 4
// bytes are zero and belong to no field.
//
//  type        size                 payload from offset 32
//  1           56                   PatientID (32), StudyID (36), StudyDate (40)
//  2           52                   StudyID (32), StudyDate (36)
//  3           52                   ImageID (32), ImageDate (36)
//  4, 5, 7, 8  36                   none
//  6           48                   IModifyDate (32)
//  9           56 + 384n + 368m     n (32), m (36), load time (40), n studies (52), m images
//  10, 11, 12  40 + 748r            r (32), r SearchRows (36)

#include "records/ByteBlock.h"
#include "records/DbDateTime.h"

#include <cstddef>
#include <cstdint>

class DbReply : public ByteBlock {
public:
    // The offsets of the block's fields, shared by the dispatcher and the request builder.
    static constexpr std::size_t kFileListFlag = 16;
    static constexpr std::size_t kLength = 20;
    static constexpr std::size_t kType = 24;
    static constexpr std::size_t kPayload = 32;
    static constexpr std::size_t kTrailingZeros = 4;
    // Type 1: the new patient's id, its first study's id and that study's date.
    static constexpr std::size_t kNewPatientId = kPayload;
    static constexpr std::size_t kNewPatientStudyId = kNewPatientId + 4;
    static constexpr std::size_t kNewPatientStudyDate = kNewPatientStudyId + 4;
    // Types 2 and 3: the new row's id and its date; type 6: the new modification date.
    static constexpr std::size_t kNewId = kPayload;
    static constexpr std::size_t kNewDate = kNewId + 4;
    static constexpr std::size_t kTouchDate = kPayload;
    // Type 9: the counts, the time of the load, the studies, then the images.
    static constexpr std::size_t kStudyCount = kPayload;
    static constexpr std::size_t kImageCount = kStudyCount + 4;
    static constexpr std::size_t kLoadTime = kImageCount + 4;
    static constexpr std::size_t kStudies = kLoadTime + sizeof(DbDateTime);
    // Types 10 to 12: the row count, then the rows.
    static constexpr std::size_t kRowCount = kPayload;
    static constexpr std::size_t kRows = kRowCount + 4;

    // A zero-filled reply of `payloadBytes` payload bytes plus the 4 trailing zero bytes.
    DbReply(std::int32_t type, std::size_t payloadBytes);

    // The zero-filled reply of one of the types 1 to 8, whose size is fixed by the type.
    static DbReply ForWrite(std::int32_t type);
    // The block size of a type 1 to 8 reply, 0 for the others.
    static std::size_t FixedSize(std::int32_t type);

    std::int32_t Type() const { return Read<std::int32_t>(kType); }
    std::uint32_t Length() const { return Read<std::uint32_t>(kLength); }
    std::uint8_t FileListFlag() const { return Read<std::uint8_t>(kFileListFlag); }
    void SetFileListFlag(std::uint8_t flag) { Write(kFileListFlag, flag); }
};
