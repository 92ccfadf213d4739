/*
 * Binds Delete Images and the four image-source commands straight to the picture view's handlers.
 * The lambdas hold a reference to the view, so it must outlive the frame's handlers.
 */
#include "app/ViewCommands.h"

#include "app/CMainFrame.h"
#include "browser/ui/CDiComView.h"
#include "services/CommandIds.h"

void RegisterPictureViewCommands(CMainFrame& frame, CDiComView& view) {
    frame.SetCommandHandler(cmd::kDeleteImages, [&view] { view.OnDeleteImages(); });
    frame.SetCommandHandler(cmd::kSourceXray, [&view] { view.OnSourceXray(); });
    frame.SetCommandHandler(cmd::kSourceCamera, [&view] { view.OnSourceCamera(); });
    frame.SetCommandHandler(cmd::kSourceImport, [&view] { view.OnSourceImport(); });
    frame.SetCommandHandler(cmd::kSourceScanner, [&view] { view.OnSourceScanner(); });
}
