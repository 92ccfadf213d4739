/*
 * Reads the camera key from a non-blocking input event stream. Register drains the reports queued
 * so far. Wait polls the stop event and the stream together and reads one batch of reports per
 * wake. HoldsPress scans that batch for a key-down of the camera key.
 */
#include "platform/cambutton/EvdevCamButtonDevice.h"

#include <array>
#include <cerrno>
#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kKeyDown = 1; // 0 is key-up, 2 auto-repeat

} // namespace

EvdevCamButtonDevice::EvdevCamButtonDevice(int fd) : m_fd(fd) {}

EvdevCamButtonDevice::~EvdevCamButtonDevice() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool EvdevCamButtonDevice::HoldsPress(std::span<const input_event> events) {
    for (const input_event& e : events)
        if (e.type == EV_KEY && e.code == KEY_CAMERA && e.value == kKeyDown)
            return true;
    return false;
}

bool EvdevCamButtonDevice::Register() {
    if (m_fd < 0)
        return false;
    // Each read takes at most 64 reports, and the loop repeats until EAGAIN, so it empties a queue
    // of any length.
    std::array<input_event, 64> events;
    for (;;) {
        const ssize_t n = ::read(m_fd, events.data(), sizeof events);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        // Drained (EAGAIN); an end of stream or another error means the device is gone.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

CamButtonWait EvdevCamButtonDevice::Wait(const CamButtonStopEvent& stop) {
    for (;;) {
        std::array<pollfd, 2> fds{{{stop.PollFd(), POLLIN, 0}, {m_fd, POLLIN, 0}}};
        // A timeout of -1 waits without limit; a wait broken by a signal (EINTR) starts again.
        const int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return CamButtonWait::Failed;
        }
        // The stop descriptor is checked before the device, so a stop and a press that arrive
        // together give Stopped.
        if (fds[0].revents != 0)
            return CamButtonWait::Stopped;
        if ((fds[1].revents & POLLIN) == 0)
            return CamButtonWait::Failed; // POLLERR, POLLHUP, POLLNVAL: the device went away
        std::array<input_event, 64> events;
        const ssize_t n = ::read(m_fd, events.data(), sizeof events);
        // A wake that finds nothing to read is reported as NoPress, not as a failure, and the
        // worker can simply wait again.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            return CamButtonWait::NoPress;
        if (n <= 0)
            return CamButtonWait::Failed;
        // Counts the whole reports in the bytes read; with 24-byte reports, 96 bytes give 4.
        const std::size_t count = static_cast<std::size_t>(n) / sizeof(input_event);
        return HoldsPress(std::span<const input_event>(events.data(), count)) ? CamButtonWait::Press
                                                                              : CamButtonWait::NoPress;
    }
}
