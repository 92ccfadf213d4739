// CPatientDb: loading a patient's 50 newest live studies and their live images into one reply,
// with an older study the caller names.
#include "records/PatientDb.h"

#include "records/DbReply.h"
#include "records/RecordColumns.h"

#include "platform/db/Recordset.h"

#include <algorithm>

using namespace recordcolumns;

namespace {

// The column order here is the order FindStudyColumns resolves and ReadStudy reads, so a column
// added to this list needs a name there and a slot in the nine-entry index array.
constexpr const char* kStudySelect = "SELECT StudyID, PatientID, StudyDate, StudyNo, AccessionNo, SAlignment,"
                                     " SDescription, SComments, SPhysician FROM Study";
constexpr const char* kImageSelect = "SELECT ImageID, StudyID, PatientID, ImageType, AcquireMode, ILocation,"
                                     " IComments, ImageDate, IModifyDate FROM [Image]";

// Resolves each study column's index by name once per row set, so the rows are then read by index;
// Require throws DbError if the query lacks any of the nine.
void FindStudyColumns(const db::Recordset& set, int (&c)[9]) {
    const char* names[9] = {"StudyID",    "PatientID",    "StudyDate", "StudyNo",   "AccessionNo",
                            "SAlignment", "SDescription", "SComments", "SPhysician"};
    for (int i = 0; i < 9; ++i) {
        c[i] = Require(set, names[i]);
    }
}

// Fills one StudyRecord from the set's current row; `c` must come from FindStudyColumns on a set
// made from kStudySelect. The record is value-initialized first, so any field not read stays zero.
StudyRecord ReadStudy(const db::Recordset& set, const int (&c)[9]) {
    StudyRecord study{};
    study.StudyID = ReadInt32(set, c[0]);
    study.PatientID = ReadInt32(set, c[1]);
    study.StudyDate = ReadDate(set, c[2]);
    ReadText(set, c[3], study.StudyNo, sizeof study.StudyNo);
    ReadText(set, c[4], study.AccessionNo, sizeof study.AccessionNo);
    study.SAlignment = ReadInt32(set, c[5]);
    ReadText(set, c[6], study.SDescription, sizeof study.SDescription);
    ReadText(set, c[7], study.SComments, sizeof study.SComments);
    ReadText(set, c[8], study.SPhysician, sizeof study.SPhysician);
    return study;
}

// The image columns are resolved by the caller in kImageSelect order; both dates go through
// ReadDate, so NULL gives a null date and unreadable text an invalid one.
ImageRecord ReadImage(const db::Recordset& set, const int (&c)[9]) {
    ImageRecord image{};
    image.ImageID = ReadInt32(set, c[0]);
    image.StudyID = ReadInt32(set, c[1]);
    image.PatientID = ReadInt32(set, c[2]);
    ReadText(set, c[3], image.ImageType, sizeof image.ImageType);
    image.AcquireMode = ReadInt32(set, c[4]);
    ReadText(set, c[5], image.ILocation, sizeof image.ILocation);
    ReadText(set, c[6], image.IComments, sizeof image.IComments);
    image.ImageDate = ReadDate(set, c[7]);
    image.IModifyDate = ReadDate(set, c[8]);
    return image;
}

} // namespace

DbReply CPatientDb::LoadPatientStudies(std::int32_t patientId, std::size_t* imagesOffset,
                                       std::uint32_t* imageCount, std::int32_t alsoStudyId) {
    // Taken before any query, so the load time written into the reply is no later than any row
    // read.
    const DbDateTime loadTime = Now();

    // The newest 50 live studies, read newest first and stored oldest first.
    const std::uint32_t n = OpenQuery(
        std::string(kStudySelect) + " WHERE PatientID = ? AND SDeleted = 0 ORDER BY StudyID DESC LIMIT ?",
        {Unsigned(patientId), static_cast<std::int64_t>(kMaxLoadedStudies)});
    // Each OpenQuery reassigns m_pRecordset, so this row set is held locally until it is closed.
    const std::shared_ptr<db::Recordset> studies = m_pRecordset;
    int sc[9];
    FindStudyColumns(*studies, sc);
    std::vector<StudyRecord> kept;
    // `n` is the row count OpenQuery reports, at most the limit; the one spare slot is for the
    // older study put at the front.
    kept.reserve(n + 1);
    for (; !studies->IsEOF(); studies->MoveNext()) {
        kept.push_back(ReadStudy(*studies, sc));
    }
    // Rows come newest first; reversing them makes the list ascending, e.g. ids 150, 149, 101
    // become 101, 149, 150, so the front holds the smallest kept id.
    std::reverse(kept.begin(), kept.end());
    studies->Close();
    // The smallest kept id is the lower bound of the image query; with no studies kept it falls
    // back to 1.
    const std::int32_t firstKept = kept.empty() ? 1 : kept.front().StudyID;

    // The caller's live study of the patient, when it is older than those, comes along first, so
    // that the study the user chose can be current.
    std::int32_t older = 0;
    // Only a full list can leave live studies out, and only an id below the oldest kept one is not
    // already listed: with front 101, a chosen 40 is fetched, a chosen 120 is not.
    if (alsoStudyId > 0 && kept.size() == kMaxLoadedStudies && alsoStudyId < firstKept) {
        // Binding PatientID as well keeps another patient's study from being brought into this
        // reply.
        OpenQuery(std::string(kStudySelect) + " WHERE StudyID = ? AND PatientID = ? AND SDeleted = 0",
                  {Unsigned(alsoStudyId), Unsigned(patientId)});
        const std::shared_ptr<db::Recordset> chosen = m_pRecordset;
        if (!chosen->IsEOF()) {
            // A new row set, so its column indexes are resolved again.
            FindStudyColumns(*chosen, sc);
            // Put at the front so the studies stay in ascending StudyID order.
            kept.insert(kept.begin(), ReadStudy(*chosen, sc));
            // `older` stays 0 when the study is missing, deleted or another patient's, and the
            // image query then repeats `firstKept` as its third value.
            older = alsoStudyId;
        }
        chosen->Close();
    }

    // Every live image of the patient from the first of the newest studies on (a bound, not a
    // list), and those of the older study brought along (the bound again when there is none).
    const std::uint32_t m = OpenQuery(
        std::string(kImageSelect) + " WHERE PatientID = ? AND (StudyID >= ? OR StudyID = ?) AND IDeleted = 0"
                                    " ORDER BY ImageID",
        {Unsigned(patientId), Unsigned(firstKept), Unsigned(older ? older : firstKept)});
    const std::shared_ptr<db::Recordset> images = m_pRecordset;
    const int ic[9] = {
        Require(*images, "ImageID"),   Require(*images, "StudyID"),     Require(*images, "PatientID"),
        Require(*images, "ImageType"), Require(*images, "AcquireMode"), Require(*images, "ILocation"),
        Require(*images, "IComments"), Require(*images, "ImageDate"),   Require(*images, "IModifyDate")};

    // The size counts from kPayload: the header fields up to kStudies, one StudyRecord per kept
    // study, then one ImageRecord for each of the `m` rows the image query reported.
    DbReply reply(0, DbReply::kStudies - DbReply::kPayload + sizeof(StudyRecord) * kept.size() +
                         sizeof(ImageRecord) * m);
    reply.Write<std::uint32_t>(DbReply::kStudyCount, static_cast<std::uint32_t>(kept.size()));
    reply.Write<std::uint32_t>(DbReply::kImageCount, m);
    reply.Write<DbDateTime>(DbReply::kLoadTime, loadTime);
    // Studies are written back to back from kStudies, oldest first, and the images follow straight
    // after the last study.
    std::size_t at = DbReply::kStudies;
    for (const StudyRecord& study : kept) {
        reply.Write(at, study);
        at += sizeof(StudyRecord);
    }
    // The offset of the first image is handed back through `imagesOffset`.
    const std::size_t firstImage = at;
    for (; !images->IsEOF(); images->MoveNext()) {
        reply.Write(at, ReadImage(*images, ic));
        at += sizeof(ImageRecord);
    }
    images->Close();
    // Both out-parameters are optional; null ones are skipped.
    if (imagesOffset) {
        *imagesOffset = firstImage;
    }
    if (imageCount) {
        *imageCount = m;
    }
    return reply;
}
