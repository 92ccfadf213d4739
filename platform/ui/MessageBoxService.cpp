#include "platform/ui/MessageBoxService.h"

#include "platform/ui/ModalState.h"
#include "platform/ui/QtMessageBoxService.h"

namespace ui {
namespace {

std::unique_ptr<MessageBoxService>& InstalledService() {
    static std::unique_ptr<MessageBoxService> service;
    return service;
}

MessageBoxService& CurrentService() {
    static QtMessageBoxService builtIn;
    auto& installed = InstalledService();
    return installed ? *installed : builtIn;
}

} // namespace

MsgResult ShowMessageBox(const std::string& text, MsgButtons buttons, MsgIcon icon) {
    MessageBoxRequest request;
    request.caption = kMessageBoxCaption;
    request.text = text;
    request.buttons = buttons;
    request.icon = icon == MsgIcon::Default ? MsgIcon::Exclamation : icon;
    const ModalScope open;
    return CurrentService().Show(request);
}

std::unique_ptr<MessageBoxService> SetMessageBoxService(std::unique_ptr<MessageBoxService> service) {
    auto previous = std::move(InstalledService());
    InstalledService() = std::move(service);
    return previous;
}

ScopedMessageBoxService::ScopedMessageBoxService(std::unique_ptr<MessageBoxService> service)
    : previous_(SetMessageBoxService(std::move(service))) {}

ScopedMessageBoxService::~ScopedMessageBoxService() {
    SetMessageBoxService(std::move(previous_));
}

} // namespace ui
