#include "acquire/StoreNewImage.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"
#include "platform/dib/Dib.h"
#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/LoadPatientRequest.h"
#include "records/PatientContext.h"
#include "services/ImageSource.h"

#include <string>

namespace {

// Marks the row of a picture whose file could not be written as deleted, then reloads the patient
// so that the context holds what the database holds. When the row cannot be marked, the context is
// left as it was: a reload would list the row, a picture without a file.
void UndoNewImage(const ImageRecord& image, CPatientContext& context) {
    DbRequest remove{};
    remove.type = DBREQ_DELETE_IMAGE;
    remove.image.ImageID = image.ImageID;
    remove.image.StudyID = image.StudyID;
    remove.image.PatientID = image.PatientID;
    if (!DoDbRequest(remove))
        return;

    DbRequest reload = LoadPatientRequest(context.GetPatient(), image.StudyID, context);
    if (DoDbRequest(reload))
        context.SelectStudy(image.StudyID);
}

} // namespace

bool StoreNewImage(const CDib& picture, std::uint32_t kind) {
    return StoreNewImage(picture, kind, g_curPatient);
}

bool StoreNewImage(const CDib& picture, std::uint32_t kind, CPatientContext& context) {
    const StudyRecord* study = context.GetCurrentStudy();
    const std::int32_t patientId = context.GetPatient().PatientID;
    if (patientId == 0 || study == nullptr || picture.IsEmpty())
        return false;

    DbRequest request{};
    request.type = DBREQ_NEW_IMAGE;
    request.image.StudyID = study->StudyID;
    request.image.PatientID = patientId;
    CopyToField(request.image.ImageType, ImageTypeText(kind));
    request.image.AcquireMode = static_cast<std::int32_t>(kind);
    if (!DoDbRequest(request))
        return false;
    const ImageRecord& image = request.image;

    const std::string path = GetImageFilePath(static_cast<std::uint32_t>(image.PatientID),
                                              static_cast<std::uint32_t>(image.StudyID),
                                              static_cast<std::uint32_t>(image.ImageID));
    CDcmConverter converter;
    if (converter.convertCdib2Dcm(&picture, path, static_cast<std::uint32_t>(image.StudyID),
                                  static_cast<std::uint32_t>(image.ImageID),
                                  static_cast<std::uint32_t>(image.PatientID), 0, "aa", "bb",
                                  "cc") != STORE_OK) {
        UndoNewImage(image, context);
        return false;
    }
    // Filed only once its file exists, so no failure leaves the context listing a picture without one.
    context.AddImage(image);
    return true;
}
