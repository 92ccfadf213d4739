/*
 * Joins several VideoBackend objects into one list. EnumerateDevices concatenates each backend's
 * devices in backend order and stops at kMaxDevices. Open offers the device to each backend in
 * turn and returns the first source that is made.
 */
#include "platform/video/VideoDeviceList.h"

#include "platform/devices/DeviceConfig.h"
#include "platform/video/SimVideoBackend.h"
#include "platform/video/V4l2Backend.h"

VideoDeviceList::VideoDeviceList(std::vector<std::unique_ptr<VideoBackend>> backends)
    : m_backends(std::move(backends)) {}

std::unique_ptr<VideoBackend> VideoDeviceList::FromSettings(const std::string& iniPath) {
    // Only the simulatedCamera setting of the file is used.
    return Create(DeviceConfig::Read(iniPath).simulatedCamera);
}

std::unique_ptr<VideoBackend> VideoDeviceList::Create(bool simulatedCamera) {
    std::vector<std::unique_ptr<VideoBackend>> backends;
    backends.push_back(std::make_unique<V4l2Backend>());
    if (simulatedCamera)
        backends.push_back(std::make_unique<SimVideoBackend>());
    return std::make_unique<VideoDeviceList>(std::move(backends));
}

std::vector<VideoDeviceInfo> VideoDeviceList::EnumerateDevices() {
    std::vector<VideoDeviceInfo> devices;
    for (const auto& backend : m_backends) {
        for (VideoDeviceInfo& device : backend->EnumerateDevices()) {
            // The cap is checked before each device is added, so the first device beyond
            // kMaxDevices ends the listing and later backends are not asked.
            if (devices.size() >= kMaxDevices)
                return devices;
            devices.push_back(std::move(device));
        }
    }
    return devices;
}

std::unique_ptr<VideoSource> VideoDeviceList::Open(const VideoDeviceInfo& device) {
    // The first backend that returns a source wins, so each backend must return null for devices
    // it did not list.
    for (const auto& backend : m_backends)
        if (auto source = backend->Open(device))
            return source;
    return nullptr;
}
