/*
 * Shows X-ray Settings only while idle, and closes the sensor after OK.
 */
#include "app/XraySettingsCommand.h"

#include "acquire/ui/CXraySettingsDlg.h"
#include "services/PictureActions.h"

void OnXraySettings(XrayAcquisitionService& xray) {
    if (xray.IsAcquiring())
        return;
    CXraySettingsDlg dialog;
    if (dialog.exec() == QDialog::Accepted)
        xray.CloseXraySensor();
}
