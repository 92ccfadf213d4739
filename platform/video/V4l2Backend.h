#pragma once
// The V4L2 capture devices of the machine: the nodes /dev/videoN that capture video and stream
// through memory-mapped buffers, listed by their card name in node order.

#include "platform/video/VideoBackend.h"

#include <functional>
#include <linux/videodev2.h>
#include <optional>
#include <string>

class V4l2Backend final : public VideoBackend {
public:
    // The capabilities of a node, none when it is not a V4L2 device or cannot be opened.
    using CapabilityQuery = std::function<std::optional<v4l2_capability>(const std::string& path)>;

    // `deviceDir` holds the nodes; `query` reads their capabilities (tests replace both).
    explicit V4l2Backend(std::string deviceDir = "/dev", CapabilityQuery query = QueryCapability);

    std::vector<VideoDeviceInfo> EnumerateDevices() override;
    std::unique_ptr<VideoSource> Open(const VideoDeviceInfo& device) override;

    // Names "videoN" in `dir`, in the order of N; no folder gives an empty list.
    static std::vector<std::string> ListVideoNodes(const std::string& dir);
    // A device that captures single-planar video and streams (its own capabilities when it states
    // them apart from those of the whole driver).
    static bool IsCaptureDevice(const v4l2_capability& caps);
    // Opens a character device, reads its capabilities and closes it again.
    static std::optional<v4l2_capability> QueryCapability(const std::string& path);
    // The card name of a capability record (at most its field's width, up to the first NUL).
    static std::string CardName(const v4l2_capability& caps);

private:
    std::string m_deviceDir;
    CapabilityQuery m_query;
};
