/*
 * Carries out a DbRequest in three steps. Pack turns the request into a request block, g_patientDb
 * handles it and hands back a reply, and Apply copies the reply's ids, dates, records or rows into
 * the request, its context or its result list. The reporter lives in a function-local static that
 * SetDbErrorReporter and Report share. Failures before a reply exists leave the request untouched,
 * and Apply reads and checks every reply value before writing any.
 */
#include "records/DoDbRequest.h"

#include "records/AccessTime.h"
#include "records/DbMessage.h"
#include "records/DbReply.h"
#include "records/FieldText.h"
#include "records/LoadedImageFiles.h"
#include "records/PatientContext.h"
#include "records/PatientDb.h"
#include "records/SearchResultList.h"

#include "platform/db/DbError.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

DbErrorReporter& Reporter() {
    static DbErrorReporter reporter;
    return reporter;
}

void Report(const std::string& message) {
    // An empty std::function tests false, so clearing the reporter falls back to standard error.
    if (Reporter()) {
        Reporter()(message);
    } else {
        std::cerr << message << std::endl;
    }
}

constexpr std::size_t kRecord = DbMessage::kRecord;

// Copies the named fields of a record into the block's record at `at`.
#define COPY_FIELD(block, at, Record, source, field)                                                         \
    (block).Write<decltype(source.field)>((at) + offsetof(Record, field), source.field)

// The patient's fields a new or edited patient carries, into the block's patient record at `at`.
void PackPatientFields(DbMessage& m, std::size_t at, const PatientRecord& patient) {
    COPY_FIELD(m, at, PatientRecord, patient, FirstName);
    COPY_FIELD(m, at, PatientRecord, patient, LastName);
    COPY_FIELD(m, at, PatientRecord, patient, PatientNo);
    COPY_FIELD(m, at, PatientRecord, patient, PComments);
}

// The study's fields a new study carries, into the block's study record at `at`.
void PackStudyFields(DbMessage& m, std::size_t at, const StudyRecord& study) {
    COPY_FIELD(m, at, StudyRecord, study, StudyNo);
    COPY_FIELD(m, at, StudyRecord, study, AccessionNo);
    COPY_FIELD(m, at, StudyRecord, study, SAlignment);
    COPY_FIELD(m, at, StudyRecord, study, SDescription);
    COPY_FIELD(m, at, StudyRecord, study, SComments);
    COPY_FIELD(m, at, StudyRecord, study, SPhysician);
}

// The search types bypass ForType, which has no fixed size for them. Only the fields a type sends
// are copied, so the new ids and dates that the reply brings back stay zero in the block. A type
// outside 1 to 12 yields nullopt.
std::optional<DbMessage> Pack(const DbRequest& r) {
    const std::int32_t type = r.type;
    if (type == DBREQ_SEARCH_PATIENT || type == DBREQ_SEARCH_STUDY) {
        return DbMessage::ForCriteria(type, r.criteria);
    }
    std::optional<DbMessage> message =
        type == DBREQ_LOAD_PATIENT ? DbMessage::ForLoad(r.study.StudyID) : DbMessage::ForType(type);
    if (!message) {
        return std::nullopt;
    }
    DbMessage& m = *message;
    switch (type) {
    case DBREQ_NEW_PATIENT:
        PackPatientFields(m, kRecord, r.patient);
        PackStudyFields(m, DbMessage::kNewPatientStudy, r.study);
        break;
    case DBREQ_NEW_STUDY:
        // The new study's parent goes in with its texts, and its own id is left zero.
        COPY_FIELD(m, kRecord, StudyRecord, r.study, PatientID);
        PackStudyFields(m, kRecord, r.study);
        break;
    case DBREQ_NEW_IMAGE:
        COPY_FIELD(m, kRecord, ImageRecord, r.image, StudyID);
        COPY_FIELD(m, kRecord, ImageRecord, r.image, ImageType);
        COPY_FIELD(m, kRecord, ImageRecord, r.image, AcquireMode);
        COPY_FIELD(m, kRecord, ImageRecord, r.image, ILocation);
        COPY_FIELD(m, kRecord, ImageRecord, r.image, IComments);
        break;
    case DBREQ_UPDATE_PATIENT:
        COPY_FIELD(m, kRecord, PatientRecord, r.patient, PatientID);
        PackPatientFields(m, kRecord, r.patient);
        break;
    case DBREQ_UPDATE_IMAGE:
        COPY_FIELD(m, kRecord, ImageRecord, r.image, ImageID);
        COPY_FIELD(m, kRecord, ImageRecord, r.image, ImageType);
        COPY_FIELD(m, kRecord, ImageRecord, r.image, ILocation);
        COPY_FIELD(m, kRecord, ImageRecord, r.image, IComments);
        break;
    case DBREQ_TOUCH_IMAGE:
    case DBREQ_DELETE_IMAGE:
        m.Write<std::int32_t>(DbMessage::kId, r.image.ImageID);
        break;
    case DBREQ_DELETE_PATIENT:
        m.Write<std::int32_t>(DbMessage::kId, r.patient.PatientID);
        break;
    case DBREQ_LOAD_PATIENT:
        m.Write<std::int32_t>(DbMessage::kId, r.patient.PatientID);
        // The patient's access time, as ReadAccessTime gives it, travels with the load; Apply then
        // replaces it with the reply's load time.
        m.Write<DbDateTime>(DbMessage::kAccessTime, ReadAccessTime(r.patient.PatientID));
        break;
    default: // DBREQ_TODAY carries nothing
        break;
    }
    return message;
}

#undef COPY_FIELD

// Records `count` records of type T from `at` on; throws when the block does not hold them all.
template <typename T> std::vector<T> ReadRecords(const DbReply& reply, std::size_t at, std::uint32_t count) {
    // The byte count is taken in std::size_t, and the check comes before any record is read, so a
    // short reply throws without leaving partial results.
    if (!reply.Holds(at, sizeof(T) * std::size_t{count})) {
        throw std::out_of_range("the reply holds fewer records than it counts");
    }
    std::vector<T> records(count);
    for (T& record : records) {
        record = reply.Read<T>(at);
        at += sizeof(T);
    }
    return records;
}

// Applies a reply to the request; runs only after the request was committed. Everything is read
// from the reply before anything is changed, so a reply that does not hold what it claims changes
// nothing.
void Apply(DbRequest& r, const DbReply& reply) {
    switch (r.type) {
    case DBREQ_NEW_PATIENT: {
        const auto patientId = reply.Read<std::int32_t>(DbReply::kNewPatientId);
        const auto studyId = reply.Read<std::int32_t>(DbReply::kNewPatientStudyId);
        const auto studyDate = reply.Read<DbDateTime>(DbReply::kNewPatientStudyDate);
        r.patient.PatientID = patientId;
        r.study.PatientID = patientId;
        r.study.StudyID = studyId;
        r.study.StudyDate = studyDate;
        if (r.context) {
            // A new patient's context starts with its one new study and no images.
            r.context->Build(r.patient, 1, &r.study, 0, nullptr);
        }
        break;
    }
    case DBREQ_NEW_STUDY: {
        const auto studyId = reply.Read<std::int32_t>(DbReply::kNewId);
        r.study.StudyDate = reply.Read<DbDateTime>(DbReply::kNewDate);
        r.study.StudyID = studyId;
        break;
    }
    case DBREQ_NEW_IMAGE: {
        const auto imageId = reply.Read<std::int32_t>(DbReply::kNewId);
        const auto imageDate = reply.Read<DbDateTime>(DbReply::kNewDate);
        r.image.ImageID = imageId;
        // A new image's modification date starts equal to its creation date. The access time is
        // keyed by the caller's image.PatientID, which the block never carried.
        r.image.ImageDate = r.image.IModifyDate = imageDate;
        WriteAccessTime(r.image.PatientID, r.image.ImageDate);
        break;
    }
    case DBREQ_TOUCH_IMAGE:
        r.image.IModifyDate = reply.Read<DbDateTime>(DbReply::kTouchDate);
        WriteAccessTime(r.image.PatientID, r.image.IModifyDate);
        break;
    case DBREQ_LOAD_PATIENT: {
        // Images start right after the n studies: n = 2 and m = 3 put them at 52 + 768 = 820,
        // ending at 1924 before the 4 trailing zeros, 1928 bytes in all.
        const auto n = reply.Read<std::uint32_t>(DbReply::kStudyCount);
        const auto m = reply.Read<std::uint32_t>(DbReply::kImageCount);
        const auto loadTime = reply.Read<DbDateTime>(DbReply::kLoadTime);
        std::vector<StudyRecord> studies = ReadRecords<StudyRecord>(reply, DbReply::kStudies, n);
        std::vector<ImageRecord> images =
            ReadRecords<ImageRecord>(reply, DbReply::kStudies + sizeof(StudyRecord) * std::size_t{n}, m);
        // Settling may drop images, so the context gets the count that remains rather than m, and
        // a null array when none remain.
        images = SettleLoadedImageFiles(r.patient.PatientID, studies, std::move(images));
        WriteAccessTime(r.patient.PatientID, loadTime);
        if (r.context) {
            const auto kept = static_cast<std::uint32_t>(images.size());
            r.context->Build(r.patient, n, studies.data(), kept, kept ? images.data() : nullptr);
        }
        break;
    }
    case DBREQ_TODAY:
    case DBREQ_SEARCH_PATIENT:
    case DBREQ_SEARCH_STUDY: {
        const auto count = reply.Read<std::uint32_t>(DbReply::kRowCount);
        std::vector<SearchRow> rows = ReadRecords<SearchRow>(reply, DbReply::kRows, count);
        // Rows are read and checked even without a list to fill, so a short reply still fails the
        // request.
        if (r.results) {
            r.results->SetRows(std::move(rows));
        }
        break;
    }
    default: // 4, 5, 7, 8: nothing comes back
        break;
    }
}

} // namespace

// Replaces the shared reporter for every later failure.
void SetDbErrorReporter(DbErrorReporter reporter) {
    Reporter() = std::move(reporter);
}

bool DoDbRequest(DbRequest& request) {
    bool stored = false;
    try {
        std::optional<DbMessage> message = Pack(request);
        if (!message) {
            return false;
        }
        std::unique_ptr<DbReply> reply;
        g_patientDb.HandleRequest(*message, reply, nullptr);
        // An absent reply is a failure that nothing reports.
        if (!reply) {
            return false;
        }
        // From here on the database holds the change, which selects the second wording of the
        // general failure message.
        stored = true;
        // Inside the guard too: a reply that cannot be applied is reported like any other failure
        // instead of ending the program.
        Apply(request, *reply);
    } catch (const db::DbError& error) {
        Report(std::string("The database could not carry out the request; nothing was changed.\n") +
               error.what());
        return false;
    } catch (const std::exception& error) {
        // A failure in Apply, such as the out_of_range from ReadRecords, arrives here with stored
        // set.
        Report(std::string(stored ? "The database carried out the request, but its result could not be "
                                    "taken over.\n"
                                  : "The database request failed; nothing was changed.\n") +
               error.what());
        return false;
    }
    return true;
}
