/*
 * Runs CamButtonThread on a std::thread and ends it with a bounded wait. Start creates the stop
 * event, the worker parameters and a Completion, and the thread's lambda holds its own copies of
 * them. Stop signals the event, waits up to kStopBound on the Completion, then joins or detaches
 * and releases its references. The pressed flag is made once in the constructor, so Poll reads the
 * same flag across restarts.
 */
#include "acquire/CamButtonWatcher.h"

#include "platform/cambutton/CamButtonBackends.h"
#include "platform/devices/DeviceConfig.h"

#include <condition_variable>
#include <mutex>
#include <system_error>

// done is set under the mutex before notifying, so a waiter that arrives after Finish still sees
// it through the predicate instead of blocking for the whole bound.
struct CCamButtonWatcher::Completion {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;

    void Finish() {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        ended.notify_all();
    }
    bool WaitFor(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex);
        return ended.wait_for(lock, bound, [this] { return done; });
    }
};

CCamButtonWatcher::CCamButtonWatcher() : CCamButtonWatcher(nullptr) {}

CCamButtonWatcher::CCamButtonWatcher(std::shared_ptr<CamButtonSource> source)
    : m_pressed(std::make_shared<std::atomic<std::int32_t>>(0)), m_source(std::move(source)) {}

CCamButtonWatcher::~CCamButtonWatcher() {
    Stop();
}

void CCamButtonWatcher::Start() {
    // Stopping first means m_thread is never assigned while joinable, which would call
    // std::terminate.
    Stop();
    std::shared_ptr<CamButtonStopEvent> stopEvent = CamButtonStopEvent::Create();
    if (!stopEvent)
        return; // without a stop signal a worker could never be ended: do not start one
    std::shared_ptr<CamButtonSource> source =
        m_source ? m_source : CreateCamButtonSource(DeviceConfig::Read());
    m_stopEvent = stopEvent;
    m_params = CamButtonWorkerParams{m_pressed, m_stopEvent, std::move(source)};
    m_completion = std::make_shared<Completion>();
    try {
        // The worker holds its own references: a late worker uses nothing the watcher frees.
        m_thread = std::thread([params = m_params, completion = m_completion] {
            CamButtonThread(params);
            completion->Finish();
        });
    } catch (const std::system_error&) {
        m_stopEvent.reset();
        m_params = {};
        m_completion.reset();
        return;
    }
    std::this_thread::sleep_for(kStartDelay);
}

void CCamButtonWatcher::Stop() {
    bool ended = m_completion == nullptr;
    if (m_thread.joinable() && m_stopEvent) {
        m_stopEvent->Signal();
        ended = m_completion->WaitFor(kStopBound);
        m_stopEvent.reset();
    }
    if (m_thread.joinable()) {
        // A worker that has not ended within the bound ends later on its own references.
        if (ended)
            m_thread.join();
        else
            m_thread.detach();
    }
    m_params = {};
    m_completion.reset();
}

std::int32_t CCamButtonWatcher::Poll() {
    // exchange reads and clears in one step, so a press stored between a read and a clear is never
    // lost.
    const std::int32_t pressed = m_pressed->exchange(0);
    m_lastState = pressed;
    return pressed;
}
