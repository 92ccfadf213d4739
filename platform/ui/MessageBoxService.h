#pragma once
// Every message box of the program goes through ShowMessageBox: its caption is the application
// title "Dicom", and a box whose caller names no icon shows the exclamation icon. The service
// behind it is replaceable, so tests answer boxes without a screen. No Qt type appears here, so
// plain C++ code can raise a box through the same door. User-interface thread only.

#include "platform/ui/ReplaceableService.h"

#include <memory>
#include <string>

namespace ui {

inline constexpr const char* kMessageBoxCaption = "Dicom";

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgIcon { Default, Exclamation, Information, Question, Error, None };
enum class MsgResult { Ok, Cancel, Yes, No, Retry };

struct MessageBoxRequest {
    std::string caption; // always kMessageBoxCaption
    std::string text;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::Exclamation; // never Default: ShowMessageBox resolves it
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MsgResult Show(const MessageBoxRequest& request) = 0;
};

// Shows a box through the current service. The result of a box closed without choosing a button is
// the answer that means "no": Cancel when there is one, else No, else Ok.
MsgResult ShowMessageBox(const std::string& text, MsgButtons buttons = MsgButtons::Ok,
                         MsgIcon icon = MsgIcon::Default);

// Installs a service and returns the previous one (null when the built-in Qt service was in use).
// Passing null returns to the built-in service.
std::unique_ptr<MessageBoxService> SetMessageBoxService(std::unique_ptr<MessageBoxService> service);

// Installs a service for the lifetime of this object (tests), then puts the previous one back.
using ScopedMessageBoxService = ScopedService<MessageBoxService>;

} // namespace ui
