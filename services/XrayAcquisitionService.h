#pragma once
// The X-ray acquisition as the picture view drives it: the view keeps timer 6 and paints the
// blinking slot; the sensor and the steps of each tick live behind this interface (acquire/
// XrayAcquisition). A tick reports what the view is to do (stop the timer, reload, fill a slot)
// instead of calling back into it. Plain C++, user-interface thread only.

#include <cstdint>
#include <optional>
#include <string>

// Timer 6 of the picture view drives the X-ray acquisition, one tick every 600 ms.
inline constexpr int kXrayTimerId = 6;
inline constexpr int kXrayTimerPeriodMs = 600;

// One blink step: fill slot `slot` of the view at once with the colour `rgb` (0xRRGGBB).
struct XrayBlink {
    int slot = 0;
    std::uint32_t rgb = 0;

    bool operator==(const XrayBlink&) const = default;
};

// What one tick of timer 6 asks of the view, in this order: reload the current patient and its
// series, stop the timer, fill the blinking slot.
struct XrayTick {
    bool keepTimer = true;          // false: stop timer 6
    std::optional<XrayBlink> blink; // the slot to fill, when there is one
    bool reload = false;            // a picture was stored: ReloadPatient, then LoadSeries
};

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
    // One tick of timer 6 (the view's OnTimer) with the slot count of the view's layout and its
    // current image source: while the acquisition runs with the X-ray source, a poll step and a
    // blink step; otherwise the timer stops, the first empty slot turns grey and a running
    // acquisition ends. A poll that stores a picture asks for the reload.
    virtual XrayTick Tick(std::int32_t slotCount, std::uint32_t imageSource) = 0;
    // The X-ray source command, after the source is set and its menu item checked: a running
    // acquisition ends, otherwise the sensor is opened, and a sensor that stays closed is reported
    // in a message box. The status text to show; empty: the status bar keeps its text.
    virtual std::string OnSourceXray() = 0;

protected:
    XrayAcquisitionService() = default;
    XrayAcquisitionService(const XrayAcquisitionService&) = default;
    XrayAcquisitionService& operator=(const XrayAcquisitionService&) = default;
};
