#pragma once
// The values of the X-ray Settings dialog and their bounds, as they are read from and written to
// [Setting] of the settings file: the threshold level and time-out the sensor is given when it
// opens, the three image corrections and the automatic dark offset, and the id of the sensor
// opened last (shown only; the acquisition writes it).

#include <optional>
#include <string>
#include <string_view>

struct XraySettingsValues {
    int autoDark = 0;     // XrayAutoDark, 0 or 1
    std::string sensorId; // XraySensorID
    int threshold = 1000; // XrayThreslvl
    int timeout = 20;     // XrayTimeout, seconds
    int offsetCorr = 0;   // XrayOffsetCr, 0 or 1
    int gainCorr = 0;     // XrayGainCorr, 0 or 1
    int pixelCorr = 0;    // XrayPixelCorr, 0 or 1
};

// The dialog's message when a settings write fails (no interface text exists for it).
inline constexpr const char* kXraySettingsWriteFailedText =
    "The X-ray settings could not be saved. Check that the settings file can be written.";

// The stored settings as the dialog shows them: a threshold of 0 or above 4095 shows 1000, a
// time-out below 2 or above 50 shows 5, a switch is 1 when its value is not 0.
XraySettingsValues LoadXraySettings();

// The whole number an edit holds, read as the dialog's data exchange reads it: blanks and tabs
// around an optional sign and decimal digits. None for an empty text, other characters, or a
// text that does not begin with "0" but reads as 0 ("-0", "+").
std::optional<int> ParseDialogInteger(std::string_view text);

// The entered threshold as stored: 1 to 4095 as it is, else 1000. The entered time-out: 2 to 50
// as it is, else 20.
int StoredThreshold(int entered);
int StoredTimeout(int entered);

// Writes the threshold and the time-out (bounded as above) and the four switches (1 when on),
// in that order. False at the first write that fails; the later ones are not tried.
bool StoreXraySettings(const XraySettingsValues& values);
