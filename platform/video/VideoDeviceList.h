#pragma once
// The video devices the workstation offers: the machine's V4L2 capture devices, followed by the
// simulated camera when the [Devices] settings turn it on; at most five in all.

#include "platform/profile/ProgramFiles.h"
#include "platform/video/VideoBackend.h"

#include <memory>
#include <string>
#include <vector>

class VideoDeviceList final : public VideoBackend {
public:
    // The backends in listing order; each opens the devices it listed.
    explicit VideoDeviceList(std::vector<std::unique_ptr<VideoBackend>> backends);

    // V4L2, and the simulated camera when the settings file at `iniPath` turns it on.
    static std::unique_ptr<VideoBackend> FromSettings(const std::string& iniPath = profile::kSettingsFile);
    // V4L2 always; the simulated camera when `simulatedCamera` is set.
    static std::unique_ptr<VideoBackend> Create(bool simulatedCamera);

    std::vector<VideoDeviceInfo> EnumerateDevices() override;
    std::unique_ptr<VideoSource> Open(const VideoDeviceInfo& device) override;

private:
    std::vector<std::unique_ptr<VideoBackend>> m_backends;
};
