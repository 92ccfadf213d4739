#pragma once
// Whether a modal window of the program is open. Qt's timers keep firing inside the nested event
// loop of a modal dialog or a message box, so work that must not run under one (an X-ray exposure)
// asks AnyModalOpen first. It counts the message boxes and file dialogs of the ui services while
// they run (scripted ones in tests too) and every modal Qt window. User-interface thread only.

namespace ui {

bool AnyModalOpen();

// Counts as an open modal window for its lifetime; ShowMessageBox and RunFileDialog hold one
// while their service runs.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

} // namespace ui
