#pragma once
// The simulated camera as a device of its own: one listed device that opens as a SimVideoSource.

#include "platform/video/VideoBackend.h"

#include <chrono>

class SimVideoBackend final : public VideoBackend {
public:
    static constexpr const char* kDeviceName = "Simulated Camera";
    static constexpr const char* kDevicePath = "sim:camera";

    // Frames every `period` (zero: only on demand through SimVideoSource::DeliverFrame).
    explicit SimVideoBackend(std::chrono::milliseconds period = std::chrono::milliseconds(66));

    std::vector<VideoDeviceInfo> EnumerateDevices() override;
    std::unique_ptr<VideoSource> Open(const VideoDeviceInfo& device) override;

private:
    std::chrono::milliseconds m_period;
};
