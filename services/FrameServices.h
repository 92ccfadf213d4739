#pragma once
// What the panes, the view and the dialogs ask of the main frame. The main frame (app/CMainFrame)
// implements it; the composition root (app/CDiComApp) hands it to every pane, view and dialog it
// builds, so nothing below app/ includes app/. Plain C++, user-interface thread only.

#include <string>

class PatientPaneService;
class PictureViewService;
class TeethLocationService;

class FrameServices {
public:
    virtual ~FrameServices() = default;

    // The text of status-bar pane 0, redrawn at once.
    virtual void SetStatusText(const std::string& text) = 0;
    // Enables the menu items from the current patient and the picture view's acquisition state.
    virtual void UpdateMenuStates() = 0;
    // Sets or clears the check mark of a main-menu item (the image sources' marks).
    virtual void CheckMenuItem(int command, bool checked) = 0;

    // The patient pane, the picture view and the modeless Teeth Location dialog the frame holds;
    // null while none is plugged in (the frame then shows an empty placeholder).
    virtual PatientPaneService* PatientPane() = 0;
    virtual PictureViewService* PictureView() = 0;
    virtual TeethLocationService* TeethLocation() = 0;

protected:
    FrameServices() = default;
    FrameServices(const FrameServices&) = default;
    FrameServices& operator=(const FrameServices&) = default;
};
