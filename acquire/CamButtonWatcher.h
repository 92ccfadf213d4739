#pragma once
// CCamButtonWatcher: watches the camera's handpiece button on a worker thread and keeps a
// pressed flag that the Video Capture dialog polls on its timer. Start, Stop and Poll are called
// from the user-interface thread only.

#include "acquire/CamButtonThread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

class CCamButtonWatcher {
public:
    // How long Start gives the worker to find and register the button.
    static constexpr std::chrono::milliseconds kStartDelay{200};
    // How long Stop waits for the worker to end; a later worker is left to end on its own.
    static constexpr std::chrono::milliseconds kStopBound{400};

    // The button devices are those the [Devices] settings select, looked up at each Start.
    CCamButtonWatcher();
    explicit CCamButtonWatcher(std::shared_ptr<CamButtonSource> source);
    virtual ~CCamButtonWatcher();
    CCamButtonWatcher(const CCamButtonWatcher&) = delete;
    CCamButtonWatcher& operator=(const CCamButtonWatcher&) = delete;

    // Stops a running worker, then starts a new one and gives it kStartDelay.
    void Start();
    // Signals the worker to end and waits for it at most kStopBound. Harmless when idle.
    void Stop();
    // The pressed flag (0 or 1), cleared; also kept as the last state.
    std::int32_t Poll();

    bool IsWatching() const { return m_thread.joinable(); }
    std::int32_t LastState() const { return m_lastState; }

private:
    // The worker's end, which Stop waits for with a bound.
    struct Completion;

    std::int32_t m_lastState = 0;
    std::shared_ptr<std::atomic<std::int32_t>> m_pressed;
    std::thread m_thread;
    std::shared_ptr<CamButtonStopEvent> m_stopEvent;
    CamButtonWorkerParams m_params;
    std::shared_ptr<Completion> m_completion;
    std::shared_ptr<CamButtonSource> m_source; // null: chosen from the settings at each Start
};
