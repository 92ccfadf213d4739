/*
 * Implements the picture actions by running each dialog modally over the main frame for the
 * current patient and returning its exec result. The X-ray acquisition object is built once with
 * the actions and lives as long as they do. The sensor factory it receives reads the device
 * settings each time it is called. The chosen scanner is the only state carried from one call to
 * the next.
 */
#include "app/AppPictureActions.h"

#include "acquire/CamButtonWatcher.h"
#include "acquire/XrayAcquisition.h"
#include "acquire/ui/CScanDlg.h"
#include "acquire/ui/CVideoCaptureDlg.h"
#include "acquire/ui/ImportImageWithDialog.h"
#include "app/CMainFrame.h"
#include "editor/ui/CEditPicDlg.h"
#include "platform/cambutton/CamChipRegister.h"
#include "platform/devices/DeviceConfig.h"
#include "platform/scan/CImgScan.h"
#include "platform/scan/ScanBackendList.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/ModalState.h"
#include "platform/video/VideoDeviceList.h"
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
        // The dialog is scoped so it is destroyed before the view reloads.
        CEditPicDlg dialog(frame);
        dialog.m_initIndex = index;
        dialog.exec();
    }
    // Whatever the dialog's result: saved edits show in the view, unsaved ones are gone.
    if (PictureViewService* view = frame ? frame->PictureView() : nullptr)
        view->LoadSeries(&g_curPatient);
}

int AppPictureActions::CaptureVideo() {
    // The devices and the button as the [Devices] settings of the program's folder choose them.
    const std::unique_ptr<VideoBackend> cameras = VideoDeviceList::FromSettings();
    CCamButtonWatcher watcher;
    CVideoCaptureDlg dialog(CMainFrame::GetMainFrame(), *cameras, watcher, CamChipRegister::Active(),
                            g_curPatient);
    return dialog.exec();
}

int AppPictureActions::ScanImages() {
    // The scanner object outlives the dialog, so its selection can still be read once the dialog
    // is gone.
    CImgScan scan(ScanBackendList::FromSettings(), m_selectedScanner);
    int result = kNoDeviceResult;
    {
        CScanDlg dialog(CMainFrame::GetMainFrame(), scan, g_curPatient);
        result = dialog.exec();
    }
    // The scanner chosen in this dialog is the next one's, for as long as the program runs.
    m_selectedScanner = scan.SelectedScanner();
    return result;
}

void AppPictureActions::ImportImageWithDialog() {
    ::ImportImageWithDialog();
}

XrayAcquisitionService& AppPictureActions::Xray() {
    return *m_xray;
}
