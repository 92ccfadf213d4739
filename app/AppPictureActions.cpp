#include "app/AppPictureActions.h"

#include "acquire/XrayAcquisition.h"
#include "acquire/ui/ImportImageWithDialog.h"
#include "app/CMainFrame.h"
#include "editor/ui/CEditPicDlg.h"
#include "platform/devices/DeviceConfig.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/ModalState.h"
#include "platform/xray/XraySensorFactory.h"
#include "records/PatientContext.h"
#include "services/PictureViewService.h"

AppPictureActions::AppPictureActions()
    : m_xray(std::make_unique<XrayAcquisition>([] { return CreateXraySensor(DeviceConfig::Read()); },
                                               XrayAcquisitionHooks{[] { return ui::AnyModalOpen(); },
                                                                    [](const std::string& text) {
                                                                        ui::ShowMessageBox(
                                                                            text, ui::MsgButtons::Ok);
                                                                    }})) {}

AppPictureActions::~AppPictureActions() = default;

void AppPictureActions::EditPicture(int index) {
    CMainFrame* frame = CMainFrame::GetMainFrame();
    {
        CEditPicDlg dialog(frame);
        dialog.m_initIndex = index;
        dialog.exec();
    }
    // Whatever the dialog's result: saved edits show in the view, unsaved ones are gone.
    if (PictureViewService* view = frame ? frame->PictureView() : nullptr)
        view->LoadSeries(&g_curPatient);
}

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
    return *m_xray;
}
