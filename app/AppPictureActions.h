#pragma once
// The composition root's PictureActions: what the picture view's double click starts, wired to
// the dialogs of acquire/ and editor/. The file import is wired, and the editor opens on the
// picture and reloads the view when it closes; until the others are built their entries do
// nothing: the camera and the scanner answer "no device" and the X-ray sensor never opens.

#include "services/PictureActions.h"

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
    class NoXrayAcquisition final : public XrayAcquisitionService {
    public:
        void OpenXraySensor() override {}
        bool IsSensorOpen() const override { return false; }
        void CloseXraySensor() override {}
        void StartAcquisition() override { m_acquiring = true; }
        bool StopAcquisition() override;
        bool IsAcquiring() const override { return m_acquiring; }
        void PollXrayAcquisition() override {}

    private:
        bool m_acquiring = false;
    };

    NoXrayAcquisition m_xray;
};
