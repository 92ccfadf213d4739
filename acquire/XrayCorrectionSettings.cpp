/*
 * Reads the sensor id and the three correction switches from the settings afresh on each call; any
 * nonzero switch counts as on.
 */
#include "acquire/XrayCorrectionSettings.h"

#include "settings/Settings.h"

XrayCorrectionSwitches ReadXrayCorrectionSwitches() {
    XrayCorrectionSwitches switches;
    switches.sensorId = ReadIniString("XraySensorID");
    switches.offset = ReadIniInt("XrayOffsetCr") != 0;
    switches.gain = ReadIniInt("XrayGainCorr") != 0;
    switches.pixel = ReadIniInt("XrayPixelCorr") != 0;
    return switches;
}
