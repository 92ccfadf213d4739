/*
 * Drops from a patient load the images whose files are gone. The images are grouped by study, and
 * each loaded study's folder is settled against its ids. Each id reported missing gets its row
 * marked deleted in a separate request, gets a line on the error stream, and is removed from the
 * returned list.
 */
#include "records/LoadedImageFiles.h"

#include "records/DbMessage.h"
#include "records/DbReply.h"
#include "records/PatientDb.h"

#include "imagestore/ImagePath.h"
#include "imagestore/StoreOutput.h"
#include "imagestore/StoreRecovery.h"

#include "platform/db/DbError.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace {

// Marks the image row deleted in a request of its own; the error's text when that failed.
std::string MarkDeleted(std::int32_t imageId) {
    std::optional<DbMessage> message = DbMessage::ForType(DBREQ_DELETE_IMAGE);
    message->Write<std::int32_t>(DbMessage::kId, imageId);
    std::unique_ptr<DbReply> reply;
    try {
        // A db::DbError from the delete becomes the returned text instead of stopping the
        // settling.
        g_patientDb.HandleRequest(*message, reply);
    } catch (const db::DbError& error) {
        return error.what();
    }
    // HandleRequest leaves the reply unset when it runs nothing, so a missing reply also counts as
    // a failure.
    return reply ? std::string() : std::string("no reply");
}

} // namespace

std::vector<ImageRecord> SettleLoadedImageFiles(std::int32_t patientId,
                                                const std::vector<StudyRecord>& studies,
                                                std::vector<ImageRecord> images) {
    // The ids of each study's images, study by study.
    std::vector<std::pair<std::int32_t, std::uint32_t>> byStudy;
    byStudy.reserve(images.size());
    for (const ImageRecord& image : images)
        byStudy.emplace_back(image.StudyID, static_cast<std::uint32_t>(image.ImageID));
    // Sorting the (study, id) pairs puts each study's images together, so each folder is settled
    // only once.
    std::sort(byStudy.begin(), byStudy.end());

    std::vector<std::int32_t> gone;
    std::vector<std::uint32_t> ids;
    for (auto first = byStudy.begin(); first != byStudy.end();) {
        const std::int32_t studyId = first->first;
        // last is the first pair of another study; e.g. (3,10),(3,12),(5,7) give ids 10 and 12 for
        // study 3.
        const auto last =
            std::find_if(first, byStudy.end(), [&](const auto& entry) { return entry.first != studyId; });
        ids.clear();
        for (auto it = first; it != last; ++it)
            ids.push_back(it->second);
        first = last;
        // Images of a study not among the loaded ones stay in the result untouched.
        if (std::none_of(studies.begin(), studies.end(),
                         [&](const StudyRecord& study) { return study.StudyID == studyId; }))
            continue;
        const auto missing = storerecovery::SettleStudyFolder(static_cast<std::uint32_t>(patientId),
                                                              static_cast<std::uint32_t>(studyId), ids);
        if (!missing)
            continue;
        for (const std::uint32_t id : *missing) {
            const std::string file = GetImageFilePath(static_cast<std::uint32_t>(patientId),
                                                      static_cast<std::uint32_t>(studyId), id);
            const std::string failure = MarkDeleted(static_cast<std::int32_t>(id));
            StorePrint(StoreStream::Err,
                       "Image " + std::to_string(id) + " has no file " + file +
                           (failure.empty() ? ": its row is marked deleted\n"
                                            : ": its row could not be marked deleted: " + failure + "\n"));
            // The id is dropped even when the mark failed, so the context never lists the picture.
            gone.push_back(static_cast<std::int32_t>(id));
        }
    }
    if (!gone.empty())
        std::erase_if(images, [&](const ImageRecord& image) {
            return std::find(gone.begin(), gone.end(), image.ImageID) != gone.end();
        });
    return images;
}
