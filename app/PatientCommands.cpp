#include "app/PatientCommands.h"

#include "app/CMainFrame.h"
#include "browser/ui/CNewStudyDlg.h"
#include "browser/ui/CPatientInfoDlg.h"
#include "browser/ui/CSearchDlg.h"
#include "platform/ui/MessageBoxService.h"
#include "records/DbRequest.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/SearchResultList.h"
#include "services/CommandIds.h"
#include "services/FrameServices.h"
#include "services/PatientPaneService.h"
#include "services/PictureViewService.h"
#include "services/TeethLocationService.h"
#include "settings/Settings.h"

namespace {

void StopAcquisition(FrameServices& frame) {
    if (PictureViewService* view = frame.PictureView())
        view->StopAcquisition();
}

// Reloads the view from g_curPatient; the view's reload sets the menu states. Without a view the
// frame sets them itself.
void ReloadView(FrameServices& frame) {
    if (PictureViewService* view = frame.PictureView())
        view->LoadSeries(&g_curPatient);
    else
        frame.UpdateMenuStates();
}

// The row to show after Edit Patient: the pane's last row while it is still this patient's; when
// the list was refilled since, the current patient's row for its current study, if the new list
// has one. Makes it the pane's row (-1 when there is none) and returns it.
const SearchRow* RowOfCurrentPatient(PatientPaneService& pane) {
    const std::int32_t patientId = g_curPatient.GetPatient().PatientID;
    if (const SearchRow* row = pane.CurRow(); row && row->PatientID == patientId)
        return row;
    const StudyRecord* study = g_curPatient.GetCurrentStudy();
    for (std::uint32_t i = 0; study && i < g_searchResults.GetCount(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const SearchRow* row = g_searchResults.GetRow(index);
        if (row->PatientID == patientId && row->StudyID == study->StudyID && !row->deleted) {
            pane.SetCurRow(index);
            return row;
        }
    }
    pane.SetCurRow(-1);
    return nullptr;
}

} // namespace

std::string ReplacePercent(const std::string& text, const std::string& number) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == '%')
            result += number;
        else
            result += c;
    }
    return result;
}

void OnNewPatient(FrameServices& frame, QWidget* parent) {
    StopAcquisition(frame);
    CNewStudyDlg dialog(frame, parent);
    if (dialog.exec() == QDialog::Accepted)
        ReloadView(frame);
}

void OnEditPatient(FrameServices& frame, QWidget* parent) {
    if (g_curPatient.GetPatient().PatientID == 0)
        return;
    CPatientInfoDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (PatientPaneService* pane = frame.PatientPane()) {
        pane->BuildPatientTree(0);
        pane->ShowPatientInfo(RowOfCurrentPatient(*pane));
    }
}

void OnDeletePatient(FrameServices& frame) {
    const PatientRecord& patient = g_curPatient.GetPatient();
    const std::int32_t patientId = patient.PatientID;
    if (patientId == 0)
        return;
    const std::string language = ReadIniString("Language");
    const std::string question =
        ReplacePercent(LoadUiText(language, "MSG_DELPAT_CONFIRM"), FieldToString(patient.PatientNo));
    if (ui::ShowMessageBox(question, ui::MsgButtons::YesNo) != ui::MsgResult::Yes)
        return;

    // The request goes first: when the database refuses it (and has said why), the tree, the pane,
    // the view and a running acquisition stay as they were.
    DbRequest request{};
    request.type = DBREQ_DELETE_PATIENT;
    request.patient.PatientID = patientId;
    if (!DoDbRequest(request))
        return;

    StopAcquisition(frame);
    g_searchResults.MarkPatientDeleted(patientId);
    if (PatientPaneService* pane = frame.PatientPane()) {
        pane->BuildPatientTree(0);
        pane->SetCurRow(-1);
        pane->ShowPatientInfo(nullptr);
        pane->ShowImageInfo(nullptr);
    }
    // The Teeth Location dialog forgets the deleted patient's picture, so its Save cannot touch it.
    if (TeethLocationService* teeth = frame.TeethLocation())
        teeth->ForgetImage();
    g_curPatient.Clear();
    ReloadView(frame);
    ui::ShowMessageBox(LoadUiText(language, "MSG_DELPAT_COMPLETE"), ui::MsgButtons::Ok);
}

void OnSearch(FrameServices& frame, QWidget* parent) {
    StopAcquisition(frame);
    CSearchDlg dialog(frame, parent);
    dialog.exec(); // the dialog itself opens what the user chose
}

void RegisterPatientCommands(CMainFrame& frame) {
    CMainFrame* window = &frame;
    frame.SetCommandHandler(cmd::kNewPatient, [window] { OnNewPatient(*window, window); });
    frame.SetCommandHandler(cmd::kEditPatient, [window] { OnEditPatient(*window, window); });
    frame.SetCommandHandler(cmd::kDeletePatient, [window] { OnDeletePatient(*window); });
    frame.SetCommandHandler(cmd::kSearch, [window] { OnSearch(*window, window); });
}
