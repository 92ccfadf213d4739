#pragma once
// What the picture view starts in the other subsystems: its double click on a filled slot opens
// the editor, on an empty slot the current image source acquires (X-ray, camera, file import,
// scanner). The composition root (app/CDiComApp) implements it with the dialogs of acquire/ and
// editor/, so the view needs neither. Plain C++, user-interface thread only.

#include <cstdint>
#include <optional>
#include <string>

// The end code of the Video Capture and Scan For Images dialogs when there is no device.
inline constexpr int kNoDeviceResult = 3;

class PictureViewService;

// Timer 6 of the picture view drives the X-ray acquisition, one tick every 600 ms.
inline constexpr int kXrayTimerId = 6;
inline constexpr int kXrayTimerPeriodMs = 600;

// One blink step: fill slot `slot` of the view at once with the colour `rgb` (0xRRGGBB).
struct XrayBlink {
    int slot = 0;
    std::uint32_t rgb = 0;

    bool operator==(const XrayBlink&) const = default;
};

// What one tick of timer 6 asks of the view.
struct XrayTick {
    bool keepTimer = true;          // false: stop timer 6
    std::optional<XrayBlink> blink; // the slot to fill, when there is one
};

// The X-ray acquisition the view drives with its 600 ms timer; the view keeps the timer and paints
// the blinking slot, the steps and the sensor live behind this interface.
class XrayAcquisitionService {
public:
    virtual ~XrayAcquisitionService() = default;

    // Opens and configures the sensor once; nothing when it is open already.
    virtual void OpenXraySensor() = 0;
    virtual bool IsSensorOpen() const = 0;
    // Closes an open sensor, so that the next acquisition opens it with the current settings.
    virtual void CloseXraySensor() = 0;
    // A double click on an empty slot with the X-ray source: acquiring, not armed (a request the
    // sensor still waits on is cancelled), then the sensor is opened (the acquisition runs even
    // when it does not open). The view then starts timer 6, clears the status text and reloads.
    virtual void StartAcquisition() = 0;
    // Ends a running acquisition; true when one was running.
    virtual bool StopAcquisition() = 0;
    virtual bool IsAcquiring() const = 0;
    // One tick of timer 6 (the view's OnTimer) with the view's current image source: while the
    // acquisition runs with the X-ray source, a poll step and a blink step; otherwise the timer
    // stops, the first empty slot turns grey and a running acquisition ends. A poll that stores a
    // picture reloads the view (ReloadPatient, LoadSeries).
    virtual XrayTick Tick(PictureViewService& view, std::uint32_t imageSource) = 0;
    // The X-ray source command, after the source is set and its menu item checked: a running
    // acquisition ends, otherwise the sensor is opened, and a sensor that stays closed is reported
    // in a message box. The status text to show; empty: the status bar keeps its text.
    virtual std::string OnSourceXray() = 0;

protected:
    XrayAcquisitionService() = default;
    XrayAcquisitionService(const XrayAcquisitionService&) = default;
    XrayAcquisitionService& operator=(const XrayAcquisitionService&) = default;
};

class PictureActions {
public:
    virtual ~PictureActions() = default;

    // The Edit Pictures dialog, modal, starting with picture `index` of the current study; when it
    // closes the picture view reloads the current study, so saved edits show and unsaved ones are gone.
    virtual void EditPicture(int index) = 0;
    // The Video Capture dialog, modal; its end code (kNoDeviceResult: no camera).
    virtual int CaptureVideo() = 0;
    // The Scan For Images dialog, modal; its end code (kNoDeviceResult: no scanner).
    virtual int ScanImages() = 0;
    // Lets the user choose one picture file and stores it as a new picture of the current study.
    virtual void ImportImageWithDialog() = 0;
    // The X-ray acquisition.
    virtual XrayAcquisitionService& Xray() = 0;

protected:
    PictureActions() = default;
    PictureActions(const PictureActions&) = default;
    PictureActions& operator=(const PictureActions&) = default;
};
