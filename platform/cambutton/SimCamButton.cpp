/*
 * Simulates a camera button with a non-blocking eventfd as the press counter: Press adds one,
 * Register on an open device drains it, and Wait polls it beside the stop event and takes every
 * press counted so far. The button and its devices share one State through shared_ptr, and that
 * State holds the counters tests read. A process-wide instance can be pressed by a signal, through
 * a descriptor kept in an atomic.
 */
#include "platform/cambutton/SimCamButton.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

class SimCamButtonDevice final : public CamButtonDevice {
public:
    // Each device counts itself in both totals; openNow goes down again on destruction, so it
    // tells how many devices are open now.
    explicit SimCamButtonDevice(std::shared_ptr<SimCamButton::State> state) : m_state(std::move(state)) {
        ++m_state->opened;
        ++m_state->openNow;
    }
    ~SimCamButtonDevice() override { --m_state->openNow; }
    SimCamButtonDevice(const SimCamButtonDevice&) = delete;
    SimCamButtonDevice& operator=(const SimCamButtonDevice&) = delete;

    bool Register() override {
        // Presses made while nobody waited for the button are dropped, as an input device drops
        // the reports queued before its reader registers.
        std::uint64_t before = 0;
        // Reading an eventfd returns its counter and sets it to zero, so the presses made before
        // this point are dropped; on an empty counter the read fails with EAGAIN and changes
        // nothing.
        [[maybe_unused]] const ssize_t n = ::read(m_state->pressFd, &before, sizeof before);
        ++m_state->registered;
        // The registration is counted even when it is refused.
        return !m_state->refuseRegistration.load();
    }
    void Unregister() override { ++m_state->unregistered; }

    CamButtonWait Wait(const CamButtonStopEvent& stop) override {
        for (;;) {
            std::array<pollfd, 2> fds{{{stop.PollFd(), POLLIN, 0}, {m_state->pressFd, POLLIN, 0}}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return CamButtonWait::Failed;
            }
            // Stop is checked first, so it wins over a press that arrives at the same time.
            if (fds[0].revents != 0)
                return CamButtonWait::Stopped;
            std::uint64_t presses = 0;
            // One read takes every press counted so far: three Press calls before a wake give one
            // Press result and add 3 to seen.
            if (::read(m_state->pressFd, &presses, sizeof presses) != sizeof presses)
                return CamButtonWait::NoPress; // another device took them first
            m_state->seen += static_cast<int>(presses);
            return CamButtonWait::Press;
        }
    }

private:
    std::shared_ptr<SimCamButton::State> m_state;
};

// The shared button's press descriptor for the signal handler, which may touch nothing else.
std::atomic<int> g_sharedPressFd{-1};

void PressFromSignal(int) {
    // The value stays -1 until InstallPressSignal stores the shared button's descriptor; a signal
    // that comes before then does nothing.
    const int fd = g_sharedPressFd.load();
    if (fd < 0)
        return;
    // write may change errno, so it is saved and restored for the code the signal interrupted.
    const int saved = errno;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    errno = saved;
}

} // namespace

SimCamButton::State::~State() {
    if (pressFd >= 0)
        ::close(pressFd);
}

SimCamButton::SimCamButton() : m_state(std::make_shared<State>()) {
    // If eventfd fails, pressFd stays negative, and the button then lists no device and opens
    // none.
    m_state->pressFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

SimCamButton::~SimCamButton() = default;

void SimCamButton::Press() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_state->pressFd, &one, sizeof one);
}

void SimCamButton::SetPresent(bool present) {
    m_state->present = present;
}

void SimCamButton::SetRegistrationRefused(bool refused) {
    m_state->refuseRegistration = refused;
}

std::vector<CamButtonInterface> SimCamButton::EnumerateInterfaces() {
    if (!m_state->present || m_state->pressFd < 0)
        return {};
    return {CamButtonInterface{kPath, kName, true}};
}

std::unique_ptr<CamButtonDevice> SimCamButton::Open(const CamButtonInterface& device) {
    if (!m_state->present || m_state->pressFd < 0 || device.path != kPath)
        return nullptr;
    return std::make_unique<SimCamButtonDevice>(m_state);
}

std::shared_ptr<SimCamButton> SimCamButton::Shared() {
    // Never destroyed: a signal may come at any time until the process has ended.
    static auto* const shared = new std::shared_ptr<SimCamButton>(std::make_shared<SimCamButton>());
    return *shared;
}

bool SimCamButton::InstallPressSignal(int signalNumber) {
    // The descriptor is stored before the handler is installed, so once installed the handler
    // finds it set.
    g_sharedPressFd = Shared()->m_state->pressFd;
    struct sigaction action {};
    action.sa_handler = PressFromSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls that the signal interrupts are resumed wherever the kernel
    // allows it.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}
