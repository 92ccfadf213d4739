#pragma once
// A simulated camera button: one present device that reports the camera key, pressed by
// Press(). Its devices can be made to refuse registration, and the button can be taken away.
// Counters tell tests how a worker used it. Thread-safe.
//
// The workstation's simulated button (SimulatedCamButton=1) is the one Shared() instance, so that
// the running program can be given a press from outside: after InstallPressSignal, the signal
// (SIGUSR1: `kill -USR1 <pid>`) presses it, as a press of the handpiece's button would.

#include "platform/cambutton/CamButtonSource.h"

#include <atomic>
#include <memory>

class SimCamButton final : public CamButtonSource {
public:
    static constexpr const char* kPath = "sim:camera-button";
    static constexpr const char* kName = "Simulated camera button";

    SimCamButton();
    ~SimCamButton() override;
    SimCamButton(const SimCamButton&) = delete;
    SimCamButton& operator=(const SimCamButton&) = delete;

    // One press of the button. A device takes only the presses made since its registration:
    // those made while no worker waited for the button are dropped. Async-signal-safe.
    void Press();

    // The process's simulated button; it lives until the process ends.
    static std::shared_ptr<SimCamButton> Shared();
    // From now on `signalNumber` presses the shared button instead of its default action.
    // False when the handler cannot be installed.
    static bool InstallPressSignal(int signalNumber);
    // Whether the button is listed (present).
    void SetPresent(bool present);
    // Whether the device refuses every registration.
    void SetRegistrationRefused(bool refused);

    int OpenCount() const { return m_state->opened.load(); }
    int OpenDevices() const { return m_state->openNow.load(); }
    int RegisterCount() const { return m_state->registered.load(); }
    int UnregisterCount() const { return m_state->unregistered.load(); }
    // Presses that an open device has taken from the button.
    int PressesSeen() const { return m_state->seen.load(); }

    std::vector<CamButtonInterface> EnumerateInterfaces() override;
    std::unique_ptr<CamButtonDevice> Open(const CamButtonInterface& device) override;

    // Shared with the devices, which may outlive the button.
    struct State {
        int pressFd = -1;
        std::atomic<bool> present{true};
        std::atomic<bool> refuseRegistration{false};
        std::atomic<int> opened{0};
        std::atomic<int> openNow{0};
        std::atomic<int> registered{0};
        std::atomic<int> unregistered{0};
        std::atomic<int> seen{0};
        ~State();
    };

private:
    std::shared_ptr<State> m_state;
};
