#pragma once
// What the picture view (CDiComView) does, without its widget: loading the current study into its
// slots, selecting with the mouse, the double click that edits a picture or acquires a new one
// from the current image source, deleting the selected pictures, reloading, and the four image
// source commands with their check marks and status texts. The widget forwards its events here
// and paints from Cells().
//
// Slot i, cell i and selection bit i stand for picture i of the current study's image list; a
// selection bit is set only for a slot that holds a picture.

#include "browser/ViewCells.h"
#include "services/PictureActions.h"

#include <cstdint>
#include <optional>
#include <string>

class CPatientContext;
class FrameServices;
class PictureViewSurface;

class PictureViewController {
public:
    // The image source is the setting DefaDevice; a value outside 1 to 4 gives the camera.
    PictureViewController(FrameServices& frame, PictureActions& actions, PictureViewSurface& surface,
                          CPatientContext& patient);
    // Ends a running acquisition and closes the X-ray sensor.
    ~PictureViewController();
    PictureViewController(const PictureViewController&) = delete;
    PictureViewController& operator=(const PictureViewController&) = delete;

    // The first update: the check mark of the current source in the main menu.
    void OnInitialUpdate();
    // Releases and reloads every picture of the current study of `context` (null: none), clears
    // the selection, updates the frame's menu states and repaints.
    void LoadSeries(CPatientContext* context);
    // Reloads the current patient from the database, keeping the current study.
    void ReloadPatient();
    // Lays the slots out for the surface's client size (pictures and selection stay).
    void LayoutCells();

    // Mouse, in client coordinates. The release that follows a double click selects nothing.
    void OnLButtonDown();
    void OnLButtonUp(bool ctrl, std::int32_t x, std::int32_t y);
    void OnLButtonDblClk(std::int32_t x, std::int32_t y);
    // Command 32846: asks, then marks the selected pictures deleted and reloads.
    void OnDeleteImages();

    // The image source commands 32778, 32779, 32844, 32845.
    void OnSourceXray();
    void OnSourceCamera();
    void OnSourceImport();
    void OnSourceScanner();
    // Sets the check marks of the four source commands in the main menu.
    void CheckSourceMenu();
    std::uint32_t ImageSource() const { return m_imageSource; }
    // The context menu: the command that carries the check mark (0: none) and whether X-ray,
    // Video and Import are enabled (a patient is current); Scanner is always disabled.
    int CheckedSourceCommand() const;
    bool SourceItemsEnabled() const;

    // Writes the selection (bits 0 to 19) and repaints.
    void SetSelection(std::uint32_t mask);
    const ViewCells& Cells() const { return m_cells; }

    // X-ray acquisition.
    bool IsAcquiring() const;
    bool StopAcquisition();
    void CloseXraySensor();
    // Timer 6: a tick of the X-ray acquisition with this view's slot count, which may ask for the
    // reload of the current patient, stop the timer and name the slot to fill in its blink colour.
    // A tick that comes inside the nested event loop of another (a message box) does nothing.
    void OnTimer();
    // The blinking slot and its colour until the next load or layout repaints the slots.
    const std::optional<XrayBlink>& Blink() const { return m_blink; }

private:
    void ClearSelection();
    void SelectSource(std::uint32_t source);
    void AfterAcquisition();
    std::string Text(const char* key) const;

    FrameServices& m_frame;
    PictureActions& m_actions;
    PictureViewSurface& m_surface;
    CPatientContext& m_patient;
    ViewCells m_cells;
    std::uint32_t m_imageSource = 2;
    bool m_afterDoubleClick = false;
    bool m_inTimer = false;
    std::optional<XrayBlink> m_blink;
};
