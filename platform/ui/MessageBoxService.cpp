/*
 * Builds each message box request with the fixed caption and turns a Default icon into
 * Exclamation. It then shows the box through the current service while a ModalScope counts it as
 * open.
 */
#include "platform/ui/MessageBoxService.h"

#include "platform/ui/ModalState.h"
#include "platform/ui/QtMessageBoxService.h"

namespace ui {

MsgResult ShowMessageBox(const std::string& text, MsgButtons buttons, MsgIcon icon) {
    MessageBoxRequest request;
    request.caption = kMessageBoxCaption;
    request.text = text;
    request.buttons = buttons;
    request.icon = icon == MsgIcon::Default ? MsgIcon::Exclamation : icon;
    const ModalScope open;
    return ReplaceableService<MessageBoxService>::Current<QtMessageBoxService>().Show(request);
}

std::unique_ptr<MessageBoxService> SetMessageBoxService(std::unique_ptr<MessageBoxService> service) {
    return ReplaceableService<MessageBoxService>::Set(std::move(service));
}

} // namespace ui
