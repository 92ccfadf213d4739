/*
 * Runs the simulated camera on its own streaming thread, which Start creates and Stop ends. The
 * thread waits on m_wake for the next tick, a demand from DeliverFrame, or a stop. It then draws a
 * frame with DrawSimPattern, hands it to the callback and the preview outside the lock, and
 * reports each served demand on m_done. Controls are atomics read once per frame, so they can
 * change during streaming; the format can change only while stopped.
 */
#include "platform/video/SimVideoSource.h"

#include "platform/video/FrameLayout.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace {
constexpr std::uint32_t kFourccBgr24 = 'B' | ('G' << 8) | ('R' << 16) | ('3' << 24);
}

SimVideoSource::SimVideoSource(VideoDeviceInfo info, std::chrono::milliseconds period)
    : m_info(std::move(info)), m_period(period) {
    // Every format is BGR24, and the first one listed, 640x480, is current after construction.
    for (const auto& [w, h] :
         {std::pair{640, 480}, std::pair{320, 240}, std::pair{1280, 720}, std::pair{2, 2}})
        m_formats.push_back({kFourccBgr24, "Simulated BGR", w, h});
}

SimVideoSource::~SimVideoSource() {
    Stop();
    // A stop requested from a frame callback left the thread to end by itself.
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<VideoFormat> SimVideoSource::GetFormats() {
    return m_formats;
}

std::optional<VideoFormat> SimVideoSource::GetCurrentFormat() {
    return m_formats[m_current];
}

bool SimVideoSource::SetFormat(const VideoFormat& format) {
    if (m_running.load())
        return false;
    const auto it = std::find(m_formats.begin(), m_formats.end(), format);
    if (it == m_formats.end())
        return false;
    m_current = static_cast<std::size_t>(it - m_formats.begin());
    return true;
}

std::vector<VideoControl> SimVideoSource::GetControls() {
    VideoControl brightness{kBrightness, "Brightness", VideoControlType::Integer, 0,  255,
                            1,           128,          m_brightness.load(),       {}, false,
                            false};
    VideoControl counter{kShowCounter,
                         "Frame Counter",
                         VideoControlType::Boolean,
                         0,
                         1,
                         1,
                         1,
                         m_showCounter.load() ? 1 : 0,
                         {},
                         false,
                         false};
    VideoControl pattern{kPattern,
                         "Pattern",
                         VideoControlType::Menu,
                         0,
                         1,
                         1,
                         0,
                         m_pattern.load(),
                         {{0, "Colour Bars"}, {1, "Grey Ramp"}},
                         false,
                         false};
    return {brightness, counter, pattern};
}

bool SimVideoSource::SetControl(std::uint32_t id, std::int32_t value) {
    // Looks the id up in the control list so that the value passes through ClampControlValue with
    // that control's own description; an unknown id changes nothing and returns false.
    for (const VideoControl& control : GetControls()) {
        if (control.id != id)
            continue;
        const std::int32_t v = ClampControlValue(control, value);
        if (id == kBrightness)
            m_brightness = v;
        else if (id == kShowCounter)
            m_showCounter = v != 0;
        else
            m_pattern = v;
        return true;
    }
    return false;
}

bool SimVideoSource::Start(FrameCallback onFrame, std::shared_ptr<PreviewBuffer> preview) {
    if (m_running.load())
        return false;
    // A stream stopped from its own callback leaves a thread that ended by itself but was never
    // joined. It is joined here before a new thread replaces it, because assigning to a joinable
    // std::thread terminates the program.
    JoinIfOtherThread(); // a stream that was stopped from its own callback
    // Still joinable only when Start runs on that streaming thread itself, which cannot join
    // itself.
    if (m_thread.joinable())
        return false;
    const VideoFormat format = m_formats[m_current];
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
        // Resets both demand counters together, so tickets from the previous stream cannot count
        // as served in this one.
        m_demanded = m_demandServed = 0;
    }
    m_frameWidth = format.width;
    m_frameHeight = format.height;
    // Set before the thread exists so that a DeliverFrame right after Start is accepted rather
    // than refused.
    m_running = true;
    try {
        m_thread = std::thread(&SimVideoSource::Run, this, std::move(onFrame), std::move(preview), format);
    } catch (const std::system_error&) {
        m_running = false; // no thread could be made: the camera reports that it did not start
        return false;
    }
    return true;
}

void SimVideoSource::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    // Both variables are woken: m_wake ends the thread's wait, and m_done releases any
    // DeliverFrame caller waiting for a frame that will now never come.
    m_wake.notify_all();
    m_done.notify_all();
    // From a frame callback the thread cannot join itself, so it is left to finish its frame and
    // see m_stopRequested; the destructor or the next Start joins it.
    JoinIfOtherThread();
    m_running = false;
    m_frameWidth = 0;
    m_frameHeight = 0;
}

void SimVideoSource::JoinIfOtherThread() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool SimVideoSource::DeliverFrame() {
    // Refused on the streaming thread itself, because it would wait for a frame that only that
    // same thread could deliver.
    if (!m_running.load() || m_thread.get_id() == std::this_thread::get_id())
        return false;
    std::unique_lock lock(m_mutex);
    if (m_stopRequested)
        return false;
    // Tickets count up: with 2 demands served, the third caller gets ticket 3 and returns true
    // once m_demandServed reaches 3, or false if a stop comes first.
    const std::uint64_t ticket = ++m_demanded;
    m_wake.notify_all();
    m_done.wait(lock, [&] { return m_demandServed >= ticket || m_stopRequested; });
    return m_demandServed >= ticket;
}

void SimVideoSource::Run(FrameCallback onFrame, std::shared_ptr<PreviewBuffer> preview, VideoFormat format) {
    const std::size_t stride = framelayout::DibStride(format.width);
    std::vector<std::uint8_t> buffer(stride * static_cast<std::size_t>(format.height));
    const auto started = std::chrono::steady_clock::now();
    auto nextTick = started + m_period;
    std::uint64_t sequence = 0;

    std::unique_lock lock(m_mutex);
    while (true) {
        const auto ready = [&] { return m_stopRequested || m_demanded > m_demandServed; };
        bool woken;
        // With a positive period the wait also ends at nextTick; with a period of zero, only a
        // demand or a stop wakes the thread.
        if (m_period.count() > 0)
            woken = m_wake.wait_until(lock, nextTick, ready);
        else {
            m_wake.wait(lock, ready);
            woken = true;
        }
        if (m_stopRequested)
            break;
        // wait_until returns false on a timeout, so a timed tick serves no demand. A tick moves
        // nextTick one period on, while a demanded frame leaves the schedule as it is.
        const bool demanded = woken && m_demanded > m_demandServed;
        if (!demanded)
            nextTick += m_period;
        // Drawing and the consumers run without the lock, so Stop and DeliverFrame are not held up
        // for a whole frame, and a callback can itself call Stop.
        lock.unlock();

        // The controls are read once here, so a change takes effect from the next frame drawn.
        const SimPatternParams params{static_cast<SimPatternKind>(m_pattern.load()), m_brightness.load(),
                                      m_showCounter.load()};
        DrawSimPattern(buffer.data(), format.width, format.height, stride, sequence, params);
        VideoFrame frame;
        frame.data = buffer.data();
        frame.size = buffer.size();
        frame.width = format.width;
        frame.height = format.height;
        frame.stride = stride;
        // Seconds since this stream started, on the steady clock.
        frame.sampleTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        frame.sequence = sequence++;
        if (onFrame)
            onFrame(frame);
        if (preview)
            preview->Publish(frame);
        ++m_framesDelivered;

        lock.lock();
        if (demanded) {
            ++m_demandServed;
            m_done.notify_all();
        }
        // A late tick (slow consumer) does not make the stream race to catch up.
        const auto now = std::chrono::steady_clock::now();
        // With a 66 ms period and a frame that took 200 ms, nextTick becomes now + 66 ms, instead
        // of three frames firing back to back.
        if (nextTick < now)
            nextTick = now + m_period;
    }
    m_running = false;
}
