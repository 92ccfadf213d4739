/*
 * Opens picture 0 for editing, but only when a patient with pictures is current.
 */
#include "app/EditImagesCommand.h"

#include "records/PatientContext.h"
#include "services/PictureActions.h"

void OnEditImages(PictureActions& actions) {
    if (g_curPatient.GetPatient().PatientID == 0 || g_curPatient.GetImageCount() == 0)
        return;
    actions.EditPicture(0);
}
