/*
 * Builds and reads request blocks. Fixed-size types get a zero-filled block of the size FixedSize
 * gives, type 9 may grow by a study id, and the search types get a variable block of criteria.
 * Builders set type and length first, and callers then write fields at the header's offsets, so
 * any field left unwritten reads as zero. Blocks taken whole through FromBytes are unchecked until
 * IsWellFormed runs.
 */
#include "records/DbMessage.h"

#include "records/ImageRecord.h"
#include "records/PatientRecord.h"
#include "records/StudyRecord.h"

#include <algorithm>
#include <cstring>
#include <string>

// Sizes follow the header table: type 9 is 12 + 12 + 4 = 28, and type 10 is the bare 8-byte
// header.
std::size_t DbMessage::FixedSize(std::int32_t type) {
    switch (type) {
    case DBREQ_NEW_PATIENT:
        return kNewPatientStudy + sizeof(StudyRecord) + kTrailingZeros;
    case DBREQ_NEW_STUDY:
        return kRecord + sizeof(StudyRecord) + kTrailingZeros;
    case DBREQ_NEW_IMAGE:
    case DBREQ_UPDATE_IMAGE:
        return kRecord + sizeof(ImageRecord) + kTrailingZeros;
    case DBREQ_UPDATE_PATIENT:
        return kRecord + sizeof(PatientRecord) + kTrailingZeros;
    case DBREQ_TOUCH_IMAGE:
    case DBREQ_DELETE_PATIENT:
    case DBREQ_DELETE_IMAGE:
        return kId + 4 + kTrailingZeros;
    case DBREQ_LOAD_PATIENT:
        return kAccessTime + sizeof(DbDateTime) + kTrailingZeros;
    case DBREQ_TODAY:
        return kPayload;
    default:
        return 0;
    }
}

// Length excludes the 8 header bytes, so a 28-byte type 9 block says 20.
std::optional<DbMessage> DbMessage::ForType(std::int32_t type) {
    const std::size_t size = FixedSize(type);
    if (size == 0) {
        return std::nullopt;
    }
    DbMessage message;
    message.m_bytes.assign(size, 0);
    message.Write<std::int32_t>(kType, type);
    message.Write<std::uint32_t>(kLength, static_cast<std::uint32_t>(size - kPayload));
    return message;
}

// FixedSize is nonzero for type 9, so the dereference holds. Growing 28 to 32 bytes lets the id
// overwrite the old trailing zeros at 24, leaves the new bytes 28 to 31 zero, and makes the length
// 24.
DbMessage DbMessage::ForLoad(std::int32_t studyId) {
    DbMessage message = *ForType(DBREQ_LOAD_PATIENT);
    if (studyId != 0) {
        message.m_bytes.resize(message.Size() + 4, 0);
        message.Write<std::uint32_t>(kLength, static_cast<std::uint32_t>(message.Size() - kPayload));
        message.Write<std::int32_t>(kLoadStudy, studyId);
    }
    return message;
}

// Only a type 9 block of exactly 32 bytes names a study; any other size or type gives 0.
std::int32_t DbMessage::LoadStudy() const {
    const std::size_t plain = FixedSize(DBREQ_LOAD_PATIENT);
    return Type() == DBREQ_LOAD_PATIENT && Size() == plain + 4 ? Read<std::int32_t>(kLoadStudy) : 0;
}

DbMessage DbMessage::ForCriteria(std::int32_t type, const SearchCriteria& criteria) {
    // A text holding a NUL would end early anyway: only its part up to the NUL is carried.
    const std::string* texts[] = {&criteria.FirstName, &criteria.LastName,  &criteria.PatientNo,
                                  &criteria.StudyNo,   &criteria.SComments, &criteria.AccessionNo};
    // Each text counts its bytes plus one NUL.
    std::size_t textBytes = 0;
    for (const std::string* text : texts) {
        textBytes += std::strlen(text->c_str()) + 1;
    }
    // Rounds the 32 fixed payload bytes plus the texts up to a multiple of 4. Six empty texts give
    // 38, so length 40 and a 48-byte block; a three-letter first name gives 41, so 44.
    const std::size_t length = (kCriteriaTexts - kPayload + textBytes + 3) / 4 * 4;
    DbMessage message;
    message.m_bytes.assign(kPayload + length, 0);
    message.Write<std::int32_t>(kType, type);
    message.Write<std::uint32_t>(kLength, static_cast<std::uint32_t>(length));
    message.Write<std::int32_t>(kUseDateFrom, criteria.useDateFrom);
    message.Write<DbDateTime>(kDateFrom, criteria.dateFrom);
    message.Write<std::int32_t>(kUseDateTo, criteria.useDateTo);
    message.Write<DbDateTime>(kDateTo, criteria.dateTo);
    std::size_t at = kCriteriaTexts;
    for (const std::string* text : texts) {
        const std::size_t n = std::strlen(text->c_str());
        // Only the characters are copied; the NUL after each one is the block's zero fill.
        std::memcpy(message.m_bytes.data() + at, text->data(), n);
        at += n + 1;
    }
    return message;
}

DbMessage DbMessage::FromBytes(std::vector<std::uint8_t> bytes) {
    DbMessage message;
    message.m_bytes = std::move(bytes);
    return message;
}

// Search blocks need only their dates, since their texts vary. Type 9 may be 4 bytes longer.
// Unknown types fail because FixedSize gives 0.
bool DbMessage::IsWellFormed() const {
    if (Size() < kPayload || Length() != Size() - kPayload) {
        return false;
    }
    const std::int32_t type = Type();
    if (type == DBREQ_SEARCH_PATIENT || type == DBREQ_SEARCH_STUDY) {
        return Size() >= kCriteriaTexts;
    }
    if (type == DBREQ_LOAD_PATIENT && Size() == FixedSize(type) + 4) {
        return true; // the load that names a study as well
    }
    return FixedSize(type) != 0 && Size() == FixedSize(type);
}

SearchCriteria DbMessage::ReadCriteria() const {
    SearchCriteria criteria;
    if (Size() < kCriteriaTexts) {
        return criteria;
    }
    criteria.useDateFrom = Read<std::int32_t>(kUseDateFrom);
    criteria.dateFrom = Read<DbDateTime>(kDateFrom);
    criteria.useDateTo = Read<std::int32_t>(kUseDateTo);
    criteria.dateTo = Read<DbDateTime>(kDateTo);
    std::string* texts[] = {&criteria.FirstName, &criteria.LastName,  &criteria.PatientNo,
                            &criteria.StudyNo,   &criteria.SComments, &criteria.AccessionNo};
    // Texts stop at the block's end or at the end its length field gives, whichever comes first;
    // texts that would start beyond it keep their default value.
    const std::size_t end = std::min<std::size_t>(Size(), kPayload + static_cast<std::size_t>(Length()));
    std::size_t at = kCriteriaTexts;
    for (std::string* text : texts) {
        if (at >= end) {
            break;
        }
        const auto* start = reinterpret_cast<const char*>(m_bytes.data() + at);
        const void* nul = std::memchr(start, '\0', end - at);
        const std::size_t n =
            nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : end - at;
        text->assign(start, n);
        at += n + 1;
    }
    return criteria;
}
