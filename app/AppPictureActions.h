#pragma once
// The composition root's PictureActions: what the picture view's double click starts, wired to
// the dialogs of acquire/ and editor/. The file import, the X-ray acquisition, the Video Capture
// and Scan For Images dialogs on the devices the [Devices] settings choose, and the editor are
// wired; the editor reloads the view when it closes.
//
// The X-ray sensor is the one the [Devices] settings choose (CreateXraySensor), made when it is
// first opened, once the program's folder is the working directory.

#include "services/PictureActions.h"

#include <memory>
#include <string>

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
    // The scanner chosen last in a Scan For Images dialog (empty: the first one listed).
    std::string m_selectedScanner;
};
