/*
 * Implements the picture commands. Each one fetches the view from the frame and does nothing when
 * there is none. Rule helpers turn the view's loaded count, selection and slot count into a plan
 * or a slot. The handlers then check those slots against the view's cells before handing them to a
 * dialog, the export or the selection. Messages are read from the interface texts in the
 * configured language each time one is shown.
 */
#include "app/PictureCommands.h"

#include "app/CMainFrame.h"
#include "browser/PictureCommandRules.h"
#include "browser/PictureExport.h"
#include "browser/ui/CPlayDlg.h"
#include "browser/ui/CTileDlg.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageBoxService.h"
#include "records/PatientContext.h"
#include "services/CommandIds.h"
#include "settings/Settings.h"

#include <QDialog>

#include <filesystem>
#include <system_error>

namespace {

void ShowUiMessage(const char* key) {
    ui::ShowMessageBox(LoadUiText(ReadIniString("Language"), key), ui::MsgButtons::Ok);
}

} // namespace

// The lambdas capture `frame` and `context` by reference, so both must outlive the frame's command
// handlers.
void RegisterPictureCommands(CMainFrame& frame, CPatientContext& context) {
    frame.SetCommandHandler(cmd::kTile, [&frame] { OnTile(frame); });
    frame.SetCommandHandler(cmd::kPlay, [&frame, &context] { OnPlay(frame, context); });
    frame.SetCommandHandler(cmd::kTeethLocation, [&frame, &context] { OnTeethLocation(frame, context); });
    frame.SetCommandHandler(cmd::kExportImage, [&frame] { OnExportImage(frame); });
    frame.SetCommandHandler(cmd::kSelectAll, [&frame] { OnSelectAll(frame); });
}

void OnTile(CMainFrame& frame) {
    PictureViewService* view = frame.PictureView();
    if (!view)
        return;
    // PlanTile decides from the loaded count and the selection; only the Show outcome goes on to
    // the dialog.
    const TilePlan plan = PlanTile(view->LoadedCount(), view->Selection());
    switch (plan.outcome) {
    case TilePlan::Outcome::Nothing:
        return;
    case TilePlan::Outcome::NoneChosen:
        ShowUiMessage(kTileNoneSelectedKey);
        return;
    case TilePlan::Outcome::TooMany:
        ShowUiMessage(kTileTooManyKey);
        return;
    case TilePlan::Outcome::Show:
        break;
    }
    const std::span<const ImageCell> cells = view->Cells();
    std::vector<const ImageCell*> chosen;
    // Slots at or beyond the view's cells are skipped, so the dialog can get fewer pictures than
    // the plan lists.
    for (int slot : plan.slotIndexes) {
        if (static_cast<std::size_t>(slot) < cells.size())
            chosen.push_back(&cells[static_cast<std::size_t>(slot)]);
    }
    CTileDlg dialog(&frame);
    dialog.SetPictures(chosen);
    dialog.exec();
}

void OnPlay(CMainFrame& frame, CPatientContext& context) {
    PictureViewService* view = frame.PictureView();
    if (!view || view->LoadedCount() < 1)
        return;
    view->StopAcquisition();
    // Without a current patient (PatientID 0) the image count is taken as 0, whatever the context
    // holds. PlayPictureCount then combines that count with the view's slot count.
    const std::uint32_t images = context.GetPatient().PatientID != 0 ? context.GetImageCount() : 0;
    CPlayDlg dialog(&frame);
    dialog.SetCells(view->Cells(), PlayPictureCount(images, view->SlotCount()));
    dialog.exec();
}

void OnTeethLocation(CMainFrame& frame, CPatientContext& context) {
    PictureViewService* view = frame.PictureView();
    TeethLocationService* teeth = frame.TeethLocation();
    QDialog* dialog = frame.TeethDialog();
    if (!view || !teeth || !dialog)
        return;
    const int slot = LowestSelectedSlot(view->Selection());
    // A slot without an image record would stand for the study's last picture.
    if (slot < 0 || static_cast<std::uint32_t>(slot) >= context.GetImageCount())
        return;
    const ImageRecord* record = context.GetImage(slot);
    if (!record)
        return;
    teeth->SetImageRecord(*record);
    teeth->ShowImageTeeth();
    // The dialog belongs to the frame and is not run modally. Each call moves it to a fixed screen
    // position and brings it to the front, without blocking the frame.
    dialog->move(kTeethDialogLeft, kTeethDialogTop);
    dialog->show();
    dialog->raise();
}

void OnExportImage(CMainFrame& frame) {
    PictureViewService* view = frame.PictureView();
    if (!view)
        return;
    const int slot = LowestSelectedSlot(view->Selection());
    const std::span<const ImageCell> cells = view->Cells();
    if (slot < 0 || static_cast<std::size_t>(slot) >= cells.size())
        return;

    // The working directory is saved before the save dialog and put back afterwards, because the
    // settings and interface texts are read relative to it. If the directory could not be read,
    // `ec` is set and nothing is put back.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    ui::FileDialogRequest request;
    request.save = true;
    request.defaultExtension = kExportDefaultExtension;
    request.filter = kExportFilter;
    request.confirmOverwrite = true;
    const std::optional<std::string> chosen = ui::RunFileDialog(request);
    if (!ec)
        std::filesystem::current_path(folder, ec);
    if (!chosen)
        return;

    // The target is derived from the chosen file name. Any result other than Written is reported
    // in a message built from the result and the target.
    const ExportTarget target = ExportTargetOf(*chosen);
    const ExportResult result = ExportPicture(cells[static_cast<std::size_t>(slot)].picture, target);
    if (result != ExportResult::Written)
        ui::ShowMessageBox(ExportFailureMessage(result, target), ui::MsgButtons::Ok);
}

void OnSelectAll(CMainFrame& frame) {
    if (PictureViewService* view = frame.PictureView())
        view->SetSelection(SelectAllMask(view->Cells(), view->SlotCount()));
}
