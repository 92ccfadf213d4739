#pragma once
// Button sources for the watcher tests: a scripted list of devices, and a device whose wait can
// be held past the watcher's bound.

#include "platform/cambutton/CamButtonSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A device whose Wait does not return until Release(), whatever the stop event says; after the
// release it reports one press, then honours the stop event.
struct HeldWaitControl {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool inWait = false;
    std::atomic<bool> destroyed{false};

    void Release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    bool InWait() {
        std::lock_guard lock(mutex);
        return inWait;
    }
};

class HeldWaitDevice final : public CamButtonDevice {
public:
    explicit HeldWaitDevice(std::shared_ptr<HeldWaitControl> control) : m_control(std::move(control)) {}
    ~HeldWaitDevice() override { m_control->destroyed = true; }
    bool Register() override { return true; }
    void Unregister() override {}
    CamButtonWait Wait(const CamButtonStopEvent& stop) override {
        std::unique_lock lock(m_control->mutex);
        if (m_pressReported)
            return stop.IsSignalled() ? CamButtonWait::Stopped : CamButtonWait::NoPress;
        m_control->inWait = true;
        m_control->changed.notify_all();
        m_control->changed.wait(lock, [this] { return m_control->released; });
        m_control->inWait = false;
        m_pressReported = true;
        return CamButtonWait::Press;
    }

private:
    std::shared_ptr<HeldWaitControl> m_control;
    bool m_pressReported = false;
};

// Lists the given devices; opens those marked openable (as HeldWaitDevice when a control is set,
// otherwise as a device whose wait ends at once with the given outcome).
class ScriptedSource final : public CamButtonSource {
public:
    struct Entry {
        CamButtonInterface device;
        bool openable = true;
    };

    explicit ScriptedSource(std::vector<Entry> entries, CamButtonWait outcome = CamButtonWait::Stopped)
        : m_entries(std::move(entries)), m_outcome(outcome) {}

    std::shared_ptr<HeldWaitControl> held;
    std::vector<std::string> opened;

    std::vector<CamButtonInterface> EnumerateInterfaces() override {
        std::vector<CamButtonInterface> list;
        for (const Entry& e : m_entries)
            list.push_back(e.device);
        return list;
    }
    std::unique_ptr<CamButtonDevice> Open(const CamButtonInterface& device) override {
        opened.push_back(device.path);
        for (const Entry& e : m_entries) {
            if (e.device.path != device.path || !e.openable)
                continue;
            if (held)
                return std::make_unique<HeldWaitDevice>(held);
            return std::make_unique<OutcomeDevice>(m_outcome);
        }
        return nullptr;
    }

private:
    class OutcomeDevice final : public CamButtonDevice {
    public:
        explicit OutcomeDevice(CamButtonWait outcome) : m_outcome(outcome) {}
        bool Register() override { return true; }
        void Unregister() override {}
        CamButtonWait Wait(const CamButtonStopEvent&) override { return m_outcome; }

    private:
        CamButtonWait m_outcome;
    };

    std::vector<Entry> m_entries;
    CamButtonWait m_outcome;
};

// Waits (bounded) until `done` holds; the test fails by its own checks when it never does.
template <typename Predicate> bool Eventually(Predicate done) {
    for (int i = 0; i < 5000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}
