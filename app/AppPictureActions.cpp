#include "app/AppPictureActions.h"

#include "acquire/ui/ImportImageWithDialog.h"

AppPictureActions::AppPictureActions() = default;
AppPictureActions::~AppPictureActions() = default;

void AppPictureActions::EditPicture(int) {}

int AppPictureActions::CaptureVideo() {
    return kNoDeviceResult;
}

int AppPictureActions::ScanImages() {
    return kNoDeviceResult;
}

void AppPictureActions::ImportImageWithDialog() {
    ::ImportImageWithDialog();
}

XrayAcquisitionService& AppPictureActions::Xray() {
    return m_xray;
}

bool AppPictureActions::NoXrayAcquisition::StopAcquisition() {
    const bool wasRunning = m_acquiring;
    m_acquiring = false;
    return wasRunning;
}
