/*
 * Builds zero-filled reply blocks and sizes the write replies of types 1 to 8 by their type.
 */
#include "records/DbReply.h"

#include "records/DbRequestType.h"

DbReply::DbReply(std::int32_t type, std::size_t payloadBytes)
    : ByteBlock(kPayload + payloadBytes + kTrailingZeros) {
    // This is block size - 24, so a 56-byte type 1 reply says 32.
    Write<std::uint32_t>(
        kLength, static_cast<std::uint32_t>(Size() - (kLength + 4))); // the bytes after the length field
    Write<std::int32_t>(kType, type);
}

std::size_t DbReply::FixedSize(std::int32_t type) {
    switch (type) {
    case DBREQ_NEW_PATIENT:
        return kNewPatientStudyDate + sizeof(DbDateTime) + kTrailingZeros;
    case DBREQ_NEW_STUDY:
    case DBREQ_NEW_IMAGE:
        return kNewDate + sizeof(DbDateTime) + kTrailingZeros;
    case DBREQ_TOUCH_IMAGE:
        return kTouchDate + sizeof(DbDateTime) + kTrailingZeros;
    case DBREQ_UPDATE_PATIENT:
    case DBREQ_UPDATE_IMAGE:
    case DBREQ_DELETE_PATIENT:
    case DBREQ_DELETE_IMAGE:
        return kPayload + kTrailingZeros;
    default:
        return 0;
    }
}

DbReply DbReply::ForWrite(std::int32_t type) {
    const std::size_t size = FixedSize(type);
    // Any type without a fixed size, the load and search types included, yields a bare 36-byte
    // reply of type 0.
    return DbReply(size != 0 ? type : 0, size != 0 ? size - kPayload - kTrailingZeros : 0);
}
