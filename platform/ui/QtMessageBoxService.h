#pragma once
// The message-box service on Qt: a modal QMessageBox over the active window.

#include "platform/ui/MessageBoxService.h"

namespace ui {

class QtMessageBoxService : public MessageBoxService {
public:
    MsgResult Show(const MessageBoxRequest& request) override;
};

// The answer of a box that was closed without a button (Escape, the close box).
MsgResult DismissResult(MsgButtons buttons);

} // namespace ui
