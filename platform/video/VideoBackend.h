#pragma once
// The capture library as the Video Capture dialog uses it: list the video input devices by name,
// open one of them as a source.

#include "platform/video/VideoSource.h"
#include "platform/video/VideoTypes.h"

#include <memory>
#include <vector>

class VideoBackend {
public:
    static constexpr std::size_t kMaxDevices = 5;

    virtual ~VideoBackend() = default;
    // At most kMaxDevices devices, in enumeration order; no device gives an empty list.
    virtual std::vector<VideoDeviceInfo> EnumerateDevices() = 0;
    // Null when the device cannot be opened.
    virtual std::unique_ptr<VideoSource> Open(const VideoDeviceInfo& device) = 0;
};
