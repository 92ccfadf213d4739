#pragma once
// The file-dialog service on Qt's file dialogs, owned by the active window.

#include "platform/ui/FileDialogService.h"

namespace ui {

class QtFileDialogService : public FileDialogService {
public:
    std::optional<std::string> Run(const FileDialogRequest& request) override;
};

} // namespace ui
