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

#include <cstddef>
#include <cstdint>

class DbReply : public ByteBlock {
public:
    static constexpr std::size_t kFileListFlag = 16;
    static constexpr std::size_t kLength = 20;
    static constexpr std::size_t kType = 24;
    static constexpr std::size_t kPayload = 32;

    // A zero-filled reply of `payloadBytes` payload bytes plus the 4 trailing zero bytes.
    DbReply(std::int32_t type, std::size_t payloadBytes);

    std::int32_t Type() const { return Read<std::int32_t>(kType); }
    std::uint32_t Length() const { return Read<std::uint32_t>(kLength); }
    std::uint8_t FileListFlag() const { return Read<std::uint8_t>(kFileListFlag); }
    void SetFileListFlag(std::uint8_t flag) { Write(kFileListFlag, flag); }
};
