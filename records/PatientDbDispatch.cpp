// CPatientDb::HandleRequest: one request block in, one reply block out, one transaction each.
#include "records/PatientDb.h"

#include "records/DbMessage.h"
#include "records/DbReply.h"
#include "records/ImageRecord.h"
#include "records/PatientRecord.h"
#include "records/StudyRecord.h"

#include "imagestore/ImagePath.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

// Relies on the write request types being numbered contiguously from DBREQ_NEW_PATIENT to
// DBREQ_DELETE_IMAGE; every other type gets a read transaction.
bool IsWriteRequest(std::int32_t type) {
    return type >= DBREQ_NEW_PATIENT && type <= DBREQ_DELETE_IMAGE;
}

// Compares two stamps field by field from year down to second; when either does not convert to a
// civil time the answer is false, so such an image never counts as changed.
bool Later(const DbDateTime& a, const DbDateTime& b) {
    const auto ca = ToCivil(a);
    const auto cb = ToCivil(b);
    if (!ca || !cb) {
        return false;
    }
    const auto key = [](const CivilDateTime& c) {
        return std::make_tuple(c.year, c.month, c.day, c.hour, c.minute, c.second);
    };
    return key(*ca) > key(*cb);
}

} // namespace

void CPatientDb::HandleRequest(DbMessage& message, std::unique_ptr<DbReply>& reply, DbFileList* fileList) {
    const std::int32_t type = message.Type();
    // An unknown type or a malformed block returns before any transaction, leaving reply and
    // fileList as they were.
    if (type < DBREQ_NEW_PATIENT || type > DBREQ_SEARCH_STUDY || !message.IsWellFormed()) {
        return;
    }
    // All of a request is stored, or none of it.
    db::Transaction transaction(Db(), IsWriteRequest(type) ? db::Transaction::Kind::Write
                                                           : db::Transaction::Kind::Read);
    // The reply and the list are built in locals and handed out only after Commit, so if
    // RunRequest or Commit throws, the caller's reply and fileList keep their old contents.
    std::unique_ptr<DbReply> result;
    DbFileList list;
    // A list is built only when the caller asked for one.
    RunRequest(message, result, fileList ? &list : nullptr);
    transaction.Commit();
    reply = std::move(result);
    if (fileList) {
        *fileList = std::move(list);
    }
}

void CPatientDb::RunRequest(DbMessage& message, std::unique_ptr<DbReply>& reply, DbFileList* fileList) {
    const std::int32_t type = message.Type();
    // One stamp per request: every date written or returned by this request uses the same now.
    const DbDateTime now = Now();
    switch (type) {
    case DBREQ_NEW_PATIENT: {
        constexpr std::size_t kStudy = DbMessage::kNewPatientStudy;
        const std::int32_t patientId = InsertPatient(message.Read<PatientRecord>(DbMessage::kRecord));
        // The new patient's id and the stamp are patched into the study part of the block before
        // it is read as a record, so the study insert links to the patient just created.
        message.Write<std::int32_t>(kStudy + offsetof(StudyRecord, PatientID), patientId);
        message.Write<DbDateTime>(kStudy + offsetof(StudyRecord, StudyDate), now);
        const std::int32_t studyId = InsertStudy(message.Read<StudyRecord>(kStudy));
        reply = std::make_unique<DbReply>(DbReply::ForWrite(type));
        reply->Write<std::int32_t>(DbReply::kNewPatientId, patientId);
        reply->Write<std::int32_t>(DbReply::kNewPatientStudyId, studyId);
        reply->Write<DbDateTime>(DbReply::kNewPatientStudyDate, now);
        break;
    }
    case DBREQ_NEW_STUDY: {
        // The caller's StudyDate is overwritten; the server's time is the one stored and returned.
        message.Write<DbDateTime>(DbMessage::kRecord + offsetof(StudyRecord, StudyDate), now);
        const std::int32_t studyId = InsertStudy(message.Read<StudyRecord>(DbMessage::kRecord));
        reply = std::make_unique<DbReply>(DbReply::ForWrite(type));
        reply->Write<std::int32_t>(DbReply::kNewId, studyId);
        reply->Write<DbDateTime>(DbReply::kNewDate, now);
        break;
    }
    case DBREQ_NEW_IMAGE: {
        // A new image gets the same stamp as both its creation date and its modification date.
        message.Write<DbDateTime>(DbMessage::kRecord + offsetof(ImageRecord, ImageDate), now);
        message.Write<DbDateTime>(DbMessage::kRecord + offsetof(ImageRecord, IModifyDate), now);
        const std::int32_t imageId = InsertImage(message.Read<ImageRecord>(DbMessage::kRecord));
        reply = std::make_unique<DbReply>(DbReply::ForWrite(type));
        reply->Write<std::int32_t>(DbReply::kNewId, imageId);
        reply->Write<DbDateTime>(DbReply::kNewDate, now);
        break;
    }
    case DBREQ_UPDATE_PATIENT:
        UpdatePatient(message.Read<PatientRecord>(DbMessage::kRecord));
        reply = std::make_unique<DbReply>(DbReply::ForWrite(type));
        break;
    case DBREQ_UPDATE_IMAGE:
        // Only the modify date is refreshed; ImageDate comes from the block as sent.
        message.Write<DbDateTime>(DbMessage::kRecord + offsetof(ImageRecord, IModifyDate), now);
        UpdateImage(message.Read<ImageRecord>(DbMessage::kRecord));
        reply = std::make_unique<DbReply>(DbReply::ForWrite(type));
        break;
    case DBREQ_TOUCH_IMAGE:
        TouchImage(message.Read<std::int32_t>(DbMessage::kId), now);
        reply = std::make_unique<DbReply>(DbReply::ForWrite(type));
        reply->Write<DbDateTime>(DbReply::kTouchDate, now);
        break;
    case DBREQ_DELETE_PATIENT:
        DeletePatient(message.Read<std::int32_t>(DbMessage::kId));
        reply = std::make_unique<DbReply>(DbReply::ForWrite(type));
        break;
    case DBREQ_DELETE_IMAGE:
        DeleteImage(message.Read<std::int32_t>(DbMessage::kId));
        reply = std::make_unique<DbReply>(DbReply::ForWrite(type));
        break;
    case DBREQ_LOAD_PATIENT: {
        std::size_t imagesAt = 0;
        std::uint32_t imageCount = 0;
        // LoadStudy carries the older study to bring along; imagesAt and imageCount locate the
        // image records inside the reply block.
        reply = std::make_unique<DbReply>(LoadPatientStudies(message.Read<std::int32_t>(DbMessage::kId),
                                                             &imagesAt, &imageCount, message.LoadStudy()));
        if (fileList) {
            // The list is reset even when no image qualifies, so a reused list never reports stale
            // paths.
            fileList->count = 0;
            fileList->paths.clear();
            const auto accessTime = message.Read<DbDateTime>(DbMessage::kAccessTime);
            std::vector<ImageRecord> changed;
            for (std::uint32_t i = 0; i < imageCount; ++i) {
                const auto image = reply->Read<ImageRecord>(imagesAt + sizeof(ImageRecord) * i);
                // An image counts as changed when its modify stamp is strictly later than the
                // caller's access time.
                if (Later(image.IModifyDate, accessTime)) {
                    changed.push_back(image);
                }
            }
            if (!changed.empty()) {
                // The flag is raised only when at least one path follows.
                reply->SetFileListFlag(1);
                fileList->count = static_cast<std::uint32_t>(changed.size());
                // Each path takes a fixed, zero-filled slot of kPathBytes; e.g. with 3 changed
                // images, path i starts at byte i * kPathBytes of a buffer of 3 * kPathBytes.
                fileList->paths.assign(changed.size() * DbFileList::kPathBytes, '\0');
                for (std::size_t i = 0; i < changed.size(); ++i) {
                    const std::string path =
                        GetServerImageFilePath(static_cast<std::uint32_t>(changed[i].PatientID),
                                               static_cast<std::uint32_t>(changed[i].StudyID),
                                               static_cast<std::uint32_t>(changed[i].ImageID));
                    // At most kPathBytes - 1 bytes are copied, so every slot keeps a terminating
                    // NUL; a longer path is cut.
                    std::memcpy(fileList->paths.data() + i * DbFileList::kPathBytes, path.data(),
                                std::min(path.size(), DbFileList::kPathBytes - 1));
                }
            }
        }
        break;
    }
    case DBREQ_TODAY: {
        SearchCriteria today;
        // Today's search is a study search with both date bounds set to the same now.
        today.useDateFrom = today.useDateTo = 1;
        today.dateFrom = today.dateTo = now;
        reply = std::make_unique<DbReply>(SearchPatientsAllStudies(today));
        break;
    }
    case DBREQ_SEARCH_PATIENT:
        reply = std::make_unique<DbReply>(SearchPatients(message.ReadCriteria()));
        break;
    case DBREQ_SEARCH_STUDY:
        reply = std::make_unique<DbReply>(SearchPatientsAllStudies(message.ReadCriteria()));
        break;
    // A type with no case produces no reply.
    default:
        break;
    }
}
