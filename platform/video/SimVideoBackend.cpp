/*
 * Lists one fixed simulated device and opens it as a SimVideoSource using the backend's period;
 * any device whose kind or path differs is refused with null.
 */
#include "platform/video/SimVideoBackend.h"

#include "platform/video/SimVideoSource.h"

SimVideoBackend::SimVideoBackend(std::chrono::milliseconds period) : m_period(period) {}

std::vector<VideoDeviceInfo> SimVideoBackend::EnumerateDevices() {
    return {{kDeviceName, kDevicePath, VideoBackendKind::Simulated}};
}

std::unique_ptr<VideoSource> SimVideoBackend::Open(const VideoDeviceInfo& device) {
    if (device.kind != VideoBackendKind::Simulated || device.path != kDevicePath)
        return nullptr;
    return std::make_unique<SimVideoSource>(device, m_period);
}
