#include "platform/devices/DeviceConfig.h"

#include "platform/profile/PrivateProfile.h"

#include <cctype>
#include <cstddef>
#include <string_view>

namespace {

// Paths and ids are short; a longer value is cut rather than trusted.
constexpr std::size_t kMaxValueBytes = 1024;

// A switch is on when its value starts with a nonzero decimal number (optional sign), as the
// settings' integer reads take it; anything else is off.
bool ReadSwitch(const std::string& path, std::string_view key) {
    const std::string value = profile::ReadString(path, DeviceConfig::kSection, key, "0", 32);
    std::size_t i = 0;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        ++i;
    bool nonzero = false;
    bool digits = false;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        digits = true;
        nonzero = nonzero || value[i] != '0';
    }
    return digits && nonzero;
}

std::string ReadText(const std::string& path, std::string_view key) {
    return profile::ReadString(path, DeviceConfig::kSection, key, "", kMaxValueBytes);
}

} // namespace

DeviceConfig DeviceConfig::Read(const std::string& path) {
    DeviceConfig config;
    config.simulatedSensor = ReadSwitch(path, "SimulatedSensor");
    config.sensorFrames = ReadText(path, "SensorFrames");
    // A default that no real value can take tells a missing key from an empty one.
    static constexpr std::string_view kMissing = "\n";
    const std::string id = profile::ReadString(path, kSection, "SensorID", kMissing, 64);
    config.hasSensorId = id != kMissing;
    if (config.hasSensorId)
        config.sensorId = id;
    config.simulatedCamera = ReadSwitch(path, "SimulatedCamera");
    config.simulatedCamButton = ReadSwitch(path, "SimulatedCamButton");
    config.camButtonDevice = ReadText(path, "CamButtonDevice");
    config.simulatedScanner = ReadSwitch(path, "SimulatedScanner");
    config.scannerFile = ReadText(path, "ScannerFile");
    return config;
}
