#pragma once
// What a video source offers: its name in the device list, its formats and frame sizes, and its
// controls (the data behind the device-setting and format-setting dialogs).

#include <cstdint>
#include <string>
#include <vector>

enum class VideoBackendKind { V4l2, Simulated };

struct VideoDeviceInfo {
    std::string name; // the name shown in the device list (may be empty)
    std::string path; // the device node, or the simulator's own name
    VideoBackendKind kind = VideoBackendKind::V4l2;
};

// One pixel format at one frame size. Frames always reach the consumer as BGR24; `pixelFormat`
// names what the device itself delivers before conversion.
struct VideoFormat {
    std::uint32_t pixelFormat = 0; // fourcc
    std::string description;       // the device's own name of the format
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const VideoFormat& o) const {
        return pixelFormat == o.pixelFormat && width == o.width && height == o.height;
    }
};

enum class VideoControlType { Integer, Boolean, Menu, Button };

struct VideoControl {
    std::uint32_t id = 0;
    std::string name;
    VideoControlType type = VideoControlType::Integer;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t step = 1;
    std::int32_t defaultValue = 0;
    std::int32_t value = 0;
    std::vector<std::pair<std::int32_t, std::string>> menu; // Menu: value and label of each entry
    bool readOnly = false;
    bool inactive = false; // currently without effect (for example under an automatic mode)
};

// The value nearest to `value` that the control accepts: inside its range and on its step grid
// counted from the minimum; a menu value must be one of its entries.
std::int32_t ClampControlValue(const VideoControl& control, std::int32_t value);

std::string FourccToString(std::uint32_t fourcc);
