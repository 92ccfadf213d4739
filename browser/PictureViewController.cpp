#include "browser/PictureViewController.h"

#include "browser/PictureViewSurface.h"
#include "browser/SeriesLayout.h"
#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/LoadPatientRequest.h"
#include "records/PatientContext.h"
#include "services/FrameServices.h"
#include "services/ImageSource.h"
#include "services/PatientPaneService.h"
#include "services/PictureActions.h"
#include "services/TeethLocationService.h"
#include "settings/Settings.h"

namespace {

constexpr const char* kDefaultDeviceKey = "DefaDevice";

constexpr const char* kCameraReadyText = " Ready to grab pictures from intraoral camera.";
constexpr const char* kImportReadyText = " Ready to import pictures from external files.";

std::uint32_t SourceFromSetting() {
    const int value = ReadIniInt(kDefaultDeviceKey);
    return value >= static_cast<int>(SRC_XRAY) && value <= static_cast<int>(SRC_SCANNER)
               ? static_cast<std::uint32_t>(value)
               : SRC_INTRACAMERA;
}

} // namespace

PictureViewController::PictureViewController(FrameServices& frame, PictureActions& actions,
                                             PictureViewSurface& surface, CPatientContext& patient)
    : m_frame(frame), m_actions(actions), m_surface(surface), m_patient(patient),
      m_imageSource(SourceFromSetting()) {}

PictureViewController::~PictureViewController() {
    StopAcquisition();
    CloseXraySensor();
}

std::string PictureViewController::Text(const char* key) const {
    return LoadUiText(ReadIniString("Language"), key);
}

void PictureViewController::OnInitialUpdate() {
    CheckSourceMenu();
}

void PictureViewController::LoadSeries(CPatientContext* context) {
    m_blink.reset();
    m_frame.UpdateMenuStates();
    m_cells.Load(context, m_surface.ClientRect());
    m_surface.RepaintAll();
}

void PictureViewController::LayoutCells() {
    m_blink.reset();
    m_cells.Layout(m_surface.ClientRect());
}

void PictureViewController::ReloadPatient() {
    if (m_patient.GetPatient().PatientID == 0)
        return;
    const StudyRecord* study = m_patient.GetCurrentStudy();
    const std::int32_t studyId = study ? study->StudyID : 0;
    // The current study comes along also when it is older than the 50 newest.
    DbRequest request = LoadPatientRequest(m_patient.GetPatient(), studyId, m_patient);
    // A failed load leaves the context as it was; the request builder has told the user.
    DoDbRequest(request);
    m_patient.SelectStudy(studyId);
}

void PictureViewController::ClearSelection() {
    for (int i = 0; i < kCellCount; ++i) {
        if (m_cells.IsSelected(i))
            m_surface.RepaintCellFrame(m_cells.CellRect(i));
    }
    m_cells.SetSelection(0);
}

void PictureViewController::SetSelection(std::uint32_t mask) {
    m_cells.SetSelection(mask);
    m_surface.RepaintAll();
}

void PictureViewController::OnLButtonDown() {
    m_afterDoubleClick = false;
}

void PictureViewController::OnLButtonUp(bool ctrl, std::int32_t x, std::int32_t y) {
    if (m_afterDoubleClick) {
        m_afterDoubleClick = false;
        return;
    }
    if (!ctrl)
        ClearSelection();
    const int slot = m_cells.HitTestCell(x, y);
    if (slot < 0) {
        ClearSelection();
        return;
    }
    if (!m_cells.HasPicture(slot))
        return;
    m_cells.ToggleSelection(slot);
    m_surface.RepaintCellFrame(m_cells.CellRect(slot));
    // The record of the picture in that slot, when the study still lists one there.
    const ImageRecord* record =
        static_cast<std::uint32_t>(slot) < m_patient.GetImageCount() ? m_patient.GetImage(slot) : nullptr;
    if (record == nullptr)
        return;
    if (PatientPaneService* pane = m_frame.PatientPane())
        pane->ShowImageInfo(record);
    if (TeethLocationService* teeth = m_frame.TeethLocation()) {
        teeth->SetImageRecord(*record);
        teeth->ShowImageTeeth();
    }
}

void PictureViewController::OnLButtonDblClk(std::int32_t x, std::int32_t y) {
    m_afterDoubleClick = true;
    if (m_patient.GetPatient().PatientID == 0)
        return;
    ClearSelection();
    const int slot = m_cells.HitTestCell(x, y);
    if (slot < 0)
        return;
    if (m_cells.HasPicture(slot)) {
        // The editor reloads this view when it closes: saved edits show, unsaved ones are gone.
        m_actions.EditPicture(slot);
        return;
    }
    // A slot left empty by a file that could not be read, in a study whose image list already
    // fills its layout: a new picture would have no slot to show it.
    const StudyRecord* study = m_patient.GetCurrentStudy();
    if (study == nullptr ||
        m_patient.GetImageCount() >= static_cast<std::uint32_t>(LayoutPictureLimit(study->SAlignment))) {
        m_surface.ShowMessage(Text("MSG_MAX_PICNUM"));
        return;
    }
    switch (m_imageSource) {
    case SRC_XRAY:
        m_actions.Xray().StartAcquisition();
        m_surface.StartAcquisitionTimer();
        m_frame.SetStatusText("");
        break;
    case SRC_INTRACAMERA:
        if (m_actions.CaptureVideo() == kNoDeviceResult)
            return;
        break;
    case SRC_IMPORT:
        m_actions.ImportImageWithDialog();
        break;
    case SRC_SCANNER:
        if (m_actions.ScanImages() == kNoDeviceResult)
            return;
        break;
    default:
        break;
    }
    AfterAcquisition();
}

void PictureViewController::AfterAcquisition() {
    ReloadPatient();
    LoadSeries(&m_patient);
}

void PictureViewController::OnDeleteImages() {
    if (!m_surface.AskYesNo(Text("MSG_DELETE_STRING")))
        return;
    const StudyRecord* study = m_patient.GetCurrentStudy();
    const std::uint32_t count = m_patient.GetImageCount();
    for (int i = 0; study != nullptr && i < kCellCount; ++i) {
        // A selected slot without an image record is skipped (the index is never clamped).
        if (!m_cells.IsSelected(i) || static_cast<std::uint32_t>(i) >= count)
            continue;
        DbRequest request{};
        request.type = DBREQ_DELETE_IMAGE;
        request.image.ImageID = m_patient.GetImage(i)->ImageID;
        request.image.StudyID = study->StudyID;
        request.image.PatientID = m_patient.GetPatient().PatientID;
        // The first refused request ends the deletion: the user has been told once.
        if (!DoDbRequest(request))
            break;
        if (TeethLocationService* teeth = m_frame.TeethLocation())
            teeth->OnImageDeleted(request.image.ImageID);
    }
    AfterAcquisition();
}

void PictureViewController::CheckSourceMenu() {
    const int checked = CheckedSourceCommand();
    for (const int command : kSourceCommands)
        m_frame.CheckMenuItem(command, command == checked);
}

int PictureViewController::CheckedSourceCommand() const {
    return SourceCommand(m_imageSource);
}

bool PictureViewController::SourceItemsEnabled() const {
    return m_patient.GetPatient().PatientID != 0;
}

void PictureViewController::SelectSource(std::uint32_t source) {
    m_imageSource = source;
    if (source != SRC_IMPORT)
        WriteIniInt(kDefaultDeviceKey, source);
    CheckSourceMenu();
}

void PictureViewController::OnSourceXray() {
    SelectSource(SRC_XRAY);
    // A running acquisition ends; otherwise the sensor opens, or a box says that it did not.
    const std::string status = m_actions.Xray().OnSourceXray();
    if (!status.empty())
        m_frame.SetStatusText(status);
}

void PictureViewController::OnSourceCamera() {
    SelectSource(SRC_INTRACAMERA);
    StopAcquisition();
    m_frame.SetStatusText(kCameraReadyText);
}

void PictureViewController::OnSourceImport() {
    SelectSource(SRC_IMPORT);
    StopAcquisition();
    m_frame.SetStatusText(kImportReadyText);
}

void PictureViewController::OnSourceScanner() {
    SelectSource(SRC_SCANNER);
    StopAcquisition();
}

bool PictureViewController::IsAcquiring() const {
    return m_actions.Xray().IsAcquiring();
}

bool PictureViewController::StopAcquisition() {
    return m_actions.Xray().StopAcquisition();
}

void PictureViewController::CloseXraySensor() {
    m_actions.Xray().CloseXraySensor();
}

void PictureViewController::OnTimer() {
    if (m_inTimer)
        return; // the timer fired inside a message box of this very tick or of its reload
    m_inTimer = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inTimer};

    const XrayTick tick = m_actions.Xray().Tick(m_cells.SlotCount(), m_imageSource);
    if (tick.reload)
        AfterAcquisition(); // the new picture comes into its slot
    if (!tick.keepTimer)
        m_surface.StopAcquisitionTimer();
    if (!tick.blink || tick.blink->slot < 0 || tick.blink->slot >= m_cells.SlotCount())
        return;
    m_blink = tick.blink;
    m_surface.RepaintSlot(m_cells.CellRect(tick.blink->slot));
}
