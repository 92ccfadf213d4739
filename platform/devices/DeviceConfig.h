#pragma once
// Which device backends are active: the [Devices] section of the settings file (profile::kSettingsFile).
//
//   [Devices]
//   SimulatedSensor=1          the simulated X-ray sensor stands in for the sensor library
//   SensorFrames=<folder>      raw big-endian 16-bit frames the simulated sensor delivers in turn
//                              (empty or missing: a generated phantom)
//   SensorID=<text>            the id the simulated sensor reports (missing: its default id)
//   SimulatedCamera=1          a simulated camera is listed after the machine's video devices
//   SimulatedCamButton=1       the camera button and its chip register are simulated
//   CamButtonDevice=<name>     the input device of the camera button: its stable name under
//                              /dev/input/by-id, or a path (missing or empty: the first input
//                              device that reports the camera key)
//   SimulatedScanner=1         a simulated scanner is listed after the machine's SANE scanners
//   ScannerFile=<file.tif>     the TIFF the simulated scanner delivers (empty: a generated page)
//
// A missing file, section or key leaves the simulators off: a plain install shows real devices
// only. Switches take a decimal number, nonzero meaning on. The file is read afresh by each call.

#include "platform/profile/ProgramFiles.h"

#include <string>

struct DeviceConfig {
    static constexpr const char* kDefaultPath = profile::kSettingsFile;
    static constexpr const char* kSection = "Devices";

    bool simulatedSensor = false;
    std::string sensorFrames;
    std::string sensorId;
    bool hasSensorId = false; // SensorID is present (it may be empty)
    bool simulatedCamera = false;
    bool simulatedCamButton = false;
    std::string camButtonDevice;
    bool simulatedScanner = false;
    std::string scannerFile;

    // Reads the [Devices] section of `path`.
    static DeviceConfig Read(const std::string& path = kDefaultPath);
};
