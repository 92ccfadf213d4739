/*
 * Backs the stop event with a non-blocking eventfd: Signal adds to its counter, IsSignalled checks
 * it without waiting, and a worker puts PollFd in its own poll set beside its device.
 */
#include "platform/cambutton/CamButtonStopEvent.h"

#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

std::unique_ptr<CamButtonStopEvent> CamButtonStopEvent::Create() {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<CamButtonStopEvent>(new CamButtonStopEvent(fd));
}

CamButtonStopEvent::~CamButtonStopEvent() {
    ::close(m_fd);
}

void CamButtonStopEvent::Signal() {
    // The counter is never read back, so the event stays readable: manual reset.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
}

bool CamButtonStopEvent::IsSignalled() const {
    pollfd fd{m_fd, POLLIN, 0};
    // A zero timeout makes this a check, not a wait; a poll that fails counts as not signalled.
    return ::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;
}
