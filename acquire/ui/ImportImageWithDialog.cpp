/*
 * Asks the user for one picture file, then hands its path to ImportImageFile.
 */
#include "acquire/ui/ImportImageWithDialog.h"

#include "acquire/ImportImageFile.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageBoxService.h"

const char* const kImportFileFilter =
    "Image File|*.bmp; *.dib; *.gif; *.jpg; *.jpe; *.jpeg; *.pcx; *.tga; *.tif; *.tiff|Bit Map "
    "(*.bmp;*.dib)|*.bmp; *.dib|GIF File (*.gif)|*.gif|JPEG File (*.jpg;*.jpe;*.jpeg)|*.jpg; *.jpe; "
    "*.jpeg|PCX File (*.pcx)|*.pcx|TGA File (*.tga)|*.tga|TIFF File (*.tif;*.tiff)|*.tif; *.tiff|All Files "
    "(*.*)|*.*|";

bool ImportImageWithDialog() {
    ui::FileDialogRequest request;
    request.save = false;
    request.defaultExtension = "*.bmp";
    request.filter = kImportFileFilter;
    request.confirmOverwrite = true;
    const std::optional<std::string> chosen = ui::RunFileDialog(request);
    // Cancel in the file dialog returns false with no message.
    if (!chosen)
        return false;
    if (ImportImageFile(*chosen))
        return true;
    // Reached only when a file was chosen but ImportImageFile returned false.
    ui::ShowMessageBox(kImportFailedMessage, ui::MsgButtons::Ok);
    return false;
}
