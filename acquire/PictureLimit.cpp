/*
 * Passes the current study's SAlignment to StudyPictureLimit; with no study, 0 yields the default.
 */
#include "acquire/PictureLimit.h"

#include "records/PatientContext.h"

std::int32_t CurrentStudyPictureLimit(CPatientContext& context) {
    const StudyRecord* study = context.GetCurrentStudy();
    return StudyPictureLimit(study != nullptr ? study->SAlignment : 0);
}
