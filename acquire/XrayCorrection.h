#pragma once
// Calibration of a raw X-ray frame by the sensor's offset, gain and pixel-map files, as the
// X-ray settings switch them on. The caller reads the switches (ReadXrayCorrectionSwitches in
// acquire/XrayCorrectionSettings.h); the correction itself reads no settings.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CorrectionLibrary;

// Which calibrations run, and the sensor whose calibration files they read.
struct XrayCorrectionSwitches {
    std::string sensorId; // XraySensorID
    bool offset = false;  // XrayOffsetCr
    bool gain = false;    // XrayGainCorr
    bool pixel = false;   // XrayPixelCorr
};

// The sensor id with every character other than a letter, a digit, '-' and '_' removed, so that
// it can name a file in the program's folder and nowhere else.
std::string SensorIdForFileName(std::string_view sensorId);

// "./" + the cleaned sensor id + `ending` ("_Offset Image", "_Gain Image", "_Pixel Map").
std::string CalibrationFilePath(std::string_view sensorId, std::string_view ending);

// Corrects in place the frame in `samples` (host byte order) whose raw byte count the sensor
// reported. With any switch on: offset, then gain, then pixel map, each from its calibration file
// and skipped silently when its file is missing or short, then 100 is added (modulo 65536) to each
// of the frame's width x height samples. With every switch off the frame is left as it is.
// A buffer that cannot hold the frame is left untouched.
void CorrectXrayImage(std::span<std::uint16_t> samples, std::uint32_t rawByteCount,
                      const XrayCorrectionSwitches& switches, CorrectionLibrary& library);
// The same with the built-in correction library.
void CorrectXrayImage(std::span<std::uint16_t> samples, std::uint32_t rawByteCount,
                      const XrayCorrectionSwitches& switches);
