#pragma once
// The composition root's PictureActions: what the picture view's double click starts, wired to
// the dialogs of acquire/ and editor/. The file import and the X-ray acquisition are wired, and
// the editor opens on the picture and reloads the view when it closes; until the others are built
// their entries do nothing: the camera and the scanner answer "no device".
//
// The X-ray sensor is the one the [Devices] settings choose (CreateXraySensor), made when it is
// first opened, once the program's folder is the working directory.

#include "services/PictureActions.h"

#include <memory>

class XrayAcquisition;

class AppPictureActions final : public PictureActions {
public:
    AppPictureActions();
    ~AppPictureActions() override;

    void EditPicture(int index) override;
    int CaptureVideo() override;
    int ScanImages() override;
    void ImportImageWithDialog() override;
    XrayAcquisitionService& Xray() override;

private:
    std::unique_ptr<XrayAcquisition> m_xray;
};
