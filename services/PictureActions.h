#pragma once
// What the picture view starts in the other subsystems: its double click on a filled slot opens
// the editor, on an empty slot the current image source acquires (X-ray, camera, file import,
// scanner). The composition root (app/CDiComApp) implements it with the dialogs of acquire/ and
// editor/, so the view needs neither. Plain C++, user-interface thread only.

#include "services/XrayAcquisitionService.h"

// The end code of the Video Capture and Scan For Images dialogs when there is no device.
inline constexpr int kNoDeviceResult = 3;

class PictureActions {
public:
    virtual ~PictureActions() = default;

    // The Edit Pictures dialog, modal, starting with picture `index` of the current study; when it
    // closes the picture view reloads the current study, so saved edits show and unsaved ones are gone.
    virtual void EditPicture(int index) = 0;
    // The Video Capture dialog, modal; its end code (kNoDeviceResult: no camera).
    virtual int CaptureVideo() = 0;
    // The Scan For Images dialog, modal; its end code (kNoDeviceResult: no scanner).
    virtual int ScanImages() = 0;
    // Lets the user choose one picture file and stores it as a new picture of the current study.
    virtual void ImportImageWithDialog() = 0;
    // The X-ray acquisition.
    virtual XrayAcquisitionService& Xray() = 0;

protected:
    PictureActions() = default;
    PictureActions(const PictureActions&) = default;
    PictureActions& operator=(const PictureActions&) = default;
};
