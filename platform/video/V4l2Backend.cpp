/*
 * Finds V4L2 capture devices. It lists the videoN entries of a folder in numeric order, asks the
 * capability query about each one, and keeps those that capture and stream, up to kMaxDevices.
 * Open wraps the chosen node in a V4l2DeviceIo and hands it to V4l2Source. Because the folder and
 * the query are injected, tests can list devices without real nodes.
 */
#include "platform/video/V4l2Backend.h"

#include "platform/video/V4l2DeviceIo.h"
#include "platform/video/V4l2Source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

V4l2Backend::V4l2Backend(std::string deviceDir, CapabilityQuery query)
    : m_deviceDir(std::move(deviceDir)), m_query(std::move(query)) {}

std::vector<VideoDeviceInfo> V4l2Backend::EnumerateDevices() {
    std::vector<VideoDeviceInfo> devices;
    for (const std::string& name : ListVideoNodes(m_deviceDir)) {
        if (devices.size() >= kMaxDevices)
            break;
        const std::string path = (std::filesystem::path(m_deviceDir) / name).string();
        // With no query set, every node counts as having no capabilities and is skipped.
        const std::optional<v4l2_capability> caps = m_query ? m_query(path) : std::nullopt;
        if (!caps || !IsCaptureDevice(*caps))
            continue;
        devices.push_back({CardName(*caps), path, VideoBackendKind::V4l2});
    }
    return devices;
}

std::unique_ptr<VideoSource> V4l2Backend::Open(const VideoDeviceInfo& device) {
    if (device.kind != VideoBackendKind::V4l2)
        return nullptr;
    std::unique_ptr<V4l2DeviceIo> io = V4l2DeviceIo::Open(device.path);
    if (!io)
        return nullptr;
    return V4l2Source::Open(device, std::move(io));
}

std::vector<std::string> V4l2Backend::ListVideoNodes(const std::string& dir) {
    std::vector<std::pair<unsigned long, std::string>> nodes;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec)
        return {};
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        // Accepts "video" followed by 1 to 7 characters, and the check below requires them all to
        // be digits, which keeps stoul far from overflow; video12 passes, while video and videoX
        // do not.
        if (name.size() <= 5 || name.compare(0, 5, "video") != 0 || name.size() > 12)
            continue;
        const std::string digits = name.substr(5);
        if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
            continue;
        nodes.emplace_back(std::stoul(digits), name);
    }
    // Sorting on the number puts video10 after video2, which a sort by name would not.
    std::sort(nodes.begin(), nodes.end());
    std::vector<std::string> names;
    for (auto& node : nodes)
        names.push_back(std::move(node.second));
    return names;
}

bool V4l2Backend::IsCaptureDevice(const v4l2_capability& caps) {
    const std::uint32_t own =
        (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    return (own & V4L2_CAP_VIDEO_CAPTURE) != 0 && (own & V4L2_CAP_STREAMING) != 0;
}

std::optional<v4l2_capability> V4l2Backend::QueryCapability(const std::string& path) {
    struct stat st {};
    // Only character devices are opened, so a plain file named like a node is never opened.
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    v4l2_capability caps{};
    int result;
    // Retries while a signal interrupts the call; the descriptor is closed whatever the result.
    do {
        result = ::ioctl(fd, VIDIOC_QUERYCAP, &caps);
    } while (result < 0 && errno == EINTR);
    ::close(fd);
    if (result < 0)
        return std::nullopt;
    return caps;
}

std::string V4l2Backend::CardName(const v4l2_capability& caps) {
    const char* card = reinterpret_cast<const char*>(caps.card);
    // card need not end with a NUL when it is full, so the length is bounded by the field's size.
    return std::string(card, strnlen(card, sizeof caps.card));
}
