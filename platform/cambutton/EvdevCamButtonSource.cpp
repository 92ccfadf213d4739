/*
 * Finds camera-button devices under an input folder: either the one named device, or every eventN
 * node in numeric order. Each one is opened briefly to read its capability bits and name, then
 * closed. Problems with opening, and a named device without the camera key, go to standard error
 * through ReportOnce. Open reopens the chosen path non-blocking and hands the descriptor to an
 * EvdevCamButtonDevice.
 */
#include "platform/cambutton/EvdevCamButtonSource.h"

#include "platform/cambutton/EvdevCamButtonDevice.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <mutex>
#include <set>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr std::string_view kEventPrefix = "event";

// The N of "eventN", or -1 when the name is not of that form.
long EventNumber(std::string_view name) {
    // Refuses names without the prefix, and the bare prefix itself, so "event" alone gives -1.
    if (name.substr(0, kEventPrefix.size()) != kEventPrefix || name.size() == kEventPrefix.size())
        return -1;
    const std::string_view digits = name.substr(kEventPrefix.size());
    long n = -1;
    // from_chars must use up every remaining character: "event12" gives 12, "event12a" fails the
    // end check, and a number too large for long fails the error check.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return -1;
    return n;
}

// Reads the device's capabilities; false when the node is not an input device.
bool ReportsCameraKey(int fd) {
    // EVIOCGBIT with type 0 fills one bit per event type; a node with no key events cannot report
    // the camera key.
    std::array<std::uint8_t, EV_MAX / 8 + 1> types{};
    if (::ioctl(fd, EVIOCGBIT(0, types.size()), types.data()) < 0)
        return false;
    if (!EvdevCamButtonSource::HasBit(types, EV_KEY))
        return false;
    // Sized so that bit KEY_MAX fits, so HasBit can test any key code.
    std::array<std::uint8_t, KEY_MAX / 8 + 1> keys{};
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, keys.size()), keys.data()) < 0)
        return false;
    return EvdevCamButtonSource::HasBit(keys, KEY_CAMERA);
}

std::string DeviceName(int fd) {
    std::array<char, 256> name{};
    // One byte is held back and the array starts zeroed, so the name stays terminated even when
    // the device fills the buffer.
    if (::ioctl(fd, EVIOCGNAME(name.size() - 1), name.data()) < 0)
        return {};
    return std::string(name.data());
}

// One line on standard error per problem and node, however often the devices are listed (each
// start of the button's worker lists them).
void ReportOnce(const std::string& path, const std::string& problem) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    // The key joins path and problem with a newline, so one node can report two different
    // problems, each once.
    if (!reported.insert(path + '\n' + problem).second)
        return;
    std::fprintf(stderr, "orvex: camera button: %s %s\n", path.c_str(), problem.c_str());
    std::fflush(stderr);
}

std::string CannotOpen(int error) {
    return std::string("cannot be opened: ") + std::strerror(error);
}

} // namespace

EvdevCamButtonSource::EvdevCamButtonSource(std::string folder, std::string namedDevice)
    : m_folder(std::move(folder)) {
    // A value that holds a slash is taken as a path; any other is looked up under the folder's
    // by-id directory, so "cam" becomes "/dev/input/by-id/cam" with the default folder.
    if (!namedDevice.empty())
        m_named =
            namedDevice.find('/') != std::string::npos ? namedDevice : m_folder + "/by-id/" + namedDevice;
}

bool EvdevCamButtonSource::HasBit(std::span<const std::uint8_t> bits, unsigned code) {
    const std::size_t byte = code / 8;
    // Bit `code` is bit code % 8 of byte code / 8; for example, code 212 is bit 4 of byte 26. A
    // code beyond the mask reads as unset.
    return byte < bits.size() && (bits[byte] >> (code % 8) & 1u) != 0;
}

std::vector<std::string> EvdevCamButtonSource::ListEventNodes(const std::string& folder) {
    std::vector<std::pair<long, std::string>> nodes;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            // Entries that are not eventN, "." and ".." among them, give -1 and are skipped.
            const long n = EventNumber(entry->d_name);
            if (n >= 0)
                nodes.emplace_back(n, entry->d_name);
        }
        ::closedir(dir);
    }
    // Pairs sort by number first, so event10 comes after event9 and not after event1.
    std::sort(nodes.begin(), nodes.end());
    std::vector<std::string> names;
    names.reserve(nodes.size());
    for (auto& node : nodes)
        names.push_back(std::move(node.second));
    return names;
}

std::vector<CamButtonInterface> EvdevCamButtonSource::EnumerateNamed() {
    const int fd = ::open(m_named.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // The problems of the named device name the setting, so the message points to where the
        // device was chosen.
        ReportOnce(m_named, "(CamButtonDevice) " + CannotOpen(errno));
        return {};
    }
    CamButtonInterface device;
    device.path = m_named;
    device.reportsCameraKey = ReportsCameraKey(fd);
    device.name = DeviceName(fd);
    ::close(fd);
    // A named device without the camera key is still returned, with reportsCameraKey false; only
    // the message marks it.
    if (!device.reportsCameraKey)
        ReportOnce(m_named, "(CamButtonDevice) does not report the camera key");
    return {device};
}

std::vector<CamButtonInterface> EvdevCamButtonSource::EnumerateInterfaces() {
    // A named device replaces the scan of the folder entirely.
    if (!m_named.empty())
        return EnumerateNamed();
    std::vector<CamButtonInterface> interfaces;
    // Every node that opens is listed, whether or not it reports the camera key; a node that does
    // not open is skipped and reported.
    for (const std::string& node : ListEventNodes(m_folder)) {
        const std::string path = m_folder + "/" + node;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            ReportOnce(path, CannotOpen(errno));
            continue;
        }
        CamButtonInterface device;
        device.path = path;
        device.reportsCameraKey = ReportsCameraKey(fd);
        device.name = DeviceName(fd);
        ::close(fd);
        interfaces.push_back(std::move(device));
    }
    return interfaces;
}

std::unique_ptr<CamButtonDevice> EvdevCamButtonSource::Open(const CamButtonInterface& device) {
    // The path is opened again, not kept from enumeration, so this gives null if the node has gone
    // away since.
    const int fd = ::open(device.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<EvdevCamButtonDevice>(fd);
}
