#include "records/DoDbRequest.h"

#include "records/AccessTime.h"
#include "records/DbMessage.h"
#include "records/DbReply.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/PatientDb.h"
#include "records/SearchResultList.h"

#include "platform/db/DbError.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

namespace {

DbErrorReporter& Reporter() {
    static DbErrorReporter reporter;
    return reporter;
}

void Report(const std::string& message) {
    if (Reporter()) {
        Reporter()(message);
    } else {
        std::cerr << message << std::endl;
    }
}

constexpr std::size_t kPayload = DbMessage::kPayload;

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

std::optional<DbMessage> Pack(const DbRequest& r) {
    const std::int32_t type = r.type;
    if (type == DBREQ_SEARCH_PATIENT || type == DBREQ_SEARCH_STUDY) {
        return DbMessage::ForCriteria(type, r.criteria);
    }
    std::optional<DbMessage> message = DbMessage::ForType(type);
    if (!message) {
        return std::nullopt;
    }
    DbMessage& m = *message;
    switch (type) {
    case DBREQ_NEW_PATIENT:
        PackPatientFields(m, kPayload, r.patient);
        PackStudyFields(m, kPayload + sizeof(PatientRecord), r.study);
        break;
    case DBREQ_NEW_STUDY:
        COPY_FIELD(m, kPayload, StudyRecord, r.study, PatientID);
        PackStudyFields(m, kPayload, r.study);
        break;
    case DBREQ_NEW_IMAGE:
        COPY_FIELD(m, kPayload, ImageRecord, r.image, StudyID);
        COPY_FIELD(m, kPayload, ImageRecord, r.image, ImageType);
        COPY_FIELD(m, kPayload, ImageRecord, r.image, AcquireMode);
        COPY_FIELD(m, kPayload, ImageRecord, r.image, ILocation);
        COPY_FIELD(m, kPayload, ImageRecord, r.image, IComments);
        break;
    case DBREQ_UPDATE_PATIENT:
        COPY_FIELD(m, kPayload, PatientRecord, r.patient, PatientID);
        PackPatientFields(m, kPayload, r.patient);
        break;
    case DBREQ_UPDATE_IMAGE:
        COPY_FIELD(m, kPayload, ImageRecord, r.image, ImageID);
        COPY_FIELD(m, kPayload, ImageRecord, r.image, ImageType);
        COPY_FIELD(m, kPayload, ImageRecord, r.image, ILocation);
        COPY_FIELD(m, kPayload, ImageRecord, r.image, IComments);
        break;
    case DBREQ_TOUCH_IMAGE:
    case DBREQ_DELETE_IMAGE:
        m.Write<std::int32_t>(kPayload, r.image.ImageID);
        break;
    case DBREQ_DELETE_PATIENT:
        m.Write<std::int32_t>(kPayload, r.patient.PatientID);
        break;
    case DBREQ_LOAD_PATIENT:
        m.Write<std::int32_t>(kPayload, r.patient.PatientID);
        m.Write<DbDateTime>(kPayload + 4, ReadAccessTime(r.patient.PatientID));
        break;
    default: // DBREQ_TODAY carries nothing
        break;
    }
    return message;
}

#undef COPY_FIELD

// Applies a reply to the request; runs only after the request was committed.
void Apply(DbRequest& r, const DbReply& reply) {
    switch (r.type) {
    case DBREQ_NEW_PATIENT: {
        const auto patientId = reply.Read<std::int32_t>(32);
        r.patient.PatientID = patientId;
        r.study.PatientID = patientId;
        r.study.StudyID = reply.Read<std::int32_t>(36);
        r.study.StudyDate = reply.Read<DbDateTime>(40);
        if (r.context) {
            r.context->Build(r.patient, 1, &r.study, 0, nullptr);
        }
        break;
    }
    case DBREQ_NEW_STUDY:
        r.study.StudyID = reply.Read<std::int32_t>(32);
        r.study.StudyDate = reply.Read<DbDateTime>(36);
        break;
    case DBREQ_NEW_IMAGE:
        r.image.ImageID = reply.Read<std::int32_t>(32);
        r.image.ImageDate = r.image.IModifyDate = reply.Read<DbDateTime>(36);
        WriteAccessTime(r.image.PatientID, r.image.ImageDate);
        break;
    case DBREQ_TOUCH_IMAGE:
        r.image.IModifyDate = reply.Read<DbDateTime>(32);
        WriteAccessTime(r.image.PatientID, r.image.IModifyDate);
        break;
    case DBREQ_LOAD_PATIENT: {
        const auto n = reply.Read<std::uint32_t>(32);
        const auto m = reply.Read<std::uint32_t>(36);
        std::vector<StudyRecord> studies(n);
        std::vector<ImageRecord> images(m);
        std::size_t at = 52;
        for (StudyRecord& study : studies) {
            study = reply.Read<StudyRecord>(at);
            at += sizeof(StudyRecord);
        }
        for (ImageRecord& image : images) {
            image = reply.Read<ImageRecord>(at);
            at += sizeof(ImageRecord);
        }
        WriteAccessTime(r.patient.PatientID, reply.Read<DbDateTime>(40));
        if (r.context) {
            r.context->Build(r.patient, n, studies.data(), m, m ? images.data() : nullptr);
        }
        break;
    }
    case DBREQ_TODAY:
    case DBREQ_SEARCH_PATIENT:
    case DBREQ_SEARCH_STUDY: {
        const auto count = reply.Read<std::uint32_t>(32);
        std::vector<SearchRow> rows(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            rows[i] = reply.Read<SearchRow>(36 + sizeof(SearchRow) * i);
        }
        if (r.results) {
            r.results->SetRows(count, rows.data());
        }
        break;
    }
    default: // 4, 5, 7, 8: nothing comes back
        break;
    }
}

} // namespace

void SetDbErrorReporter(DbErrorReporter reporter) {
    Reporter() = std::move(reporter);
}

bool DoDbRequest(DbRequest& request) {
    std::unique_ptr<DbReply> reply;
    try {
        std::optional<DbMessage> message = Pack(request);
        if (!message) {
            return false;
        }
        g_patientDb.HandleRequest(*message, reply, nullptr);
    } catch (const db::DbError& error) {
        Report(std::string("The database could not carry out the request; nothing was changed.\n") +
               error.what());
        return false;
    } catch (const std::exception& error) {
        Report(std::string("The database request failed; nothing was changed.\n") + error.what());
        return false;
    }
    if (!reply) {
        return false;
    }
    Apply(request, *reply);
    return true;
}
