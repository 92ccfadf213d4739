#pragma once
// The simulated camera: a video source whose streaming thread generates the test pattern with a
// frame counter, at a fixed period or only on demand (the test hook DeliverFrame).

#include "platform/video/SimPattern.h"
#include "platform/video/VideoSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class SimVideoSource final : public VideoSource {
public:
    // Control ids of the simulated camera.
    static constexpr std::uint32_t kBrightness = 1;
    static constexpr std::uint32_t kShowCounter = 2;
    static constexpr std::uint32_t kPattern = 3;

    // A period of zero delivers frames only through DeliverFrame.
    SimVideoSource(VideoDeviceInfo info, std::chrono::milliseconds period);
    ~SimVideoSource() override;

    const VideoDeviceInfo& Info() const override { return m_info; }
    std::vector<VideoFormat> GetFormats() override;
    std::optional<VideoFormat> GetCurrentFormat() override;
    bool SetFormat(const VideoFormat& format) override;
    std::vector<VideoControl> GetControls() override;
    bool SetControl(std::uint32_t id, std::int32_t value) override;
    bool Start(FrameCallback onFrame, std::shared_ptr<PreviewBuffer> preview) override;
    void Stop() override;
    bool IsRunning() const override { return m_running.load(); }
    std::int32_t FrameWidth() const override { return m_frameWidth.load(); }
    std::int32_t FrameHeight() const override { return m_frameHeight.load(); }

    // Test hook: has the streaming thread deliver one frame now and returns once its consumers
    // returned. False when not streaming (or when called from a frame callback).
    bool DeliverFrame();
    // Frames delivered since the source was built (all streams).
    std::uint64_t FramesDelivered() const { return m_framesDelivered.load(); }

private:
    void Run(FrameCallback onFrame, std::shared_ptr<PreviewBuffer> preview, VideoFormat format);
    void JoinIfOtherThread();

    const VideoDeviceInfo m_info;
    const std::chrono::milliseconds m_period;
    std::vector<VideoFormat> m_formats;
    std::size_t m_current = 0; // changed only while stopped

    std::atomic<std::int32_t> m_brightness{128};
    std::atomic<bool> m_showCounter{true};
    std::atomic<std::int32_t> m_pattern{0};

    std::atomic<bool> m_running{false};
    std::atomic<std::int32_t> m_frameWidth{0};
    std::atomic<std::int32_t> m_frameHeight{0};
    std::atomic<std::uint64_t> m_framesDelivered{0};

    std::mutex m_mutex;
    std::condition_variable m_wake; // to the streaming thread: stop or a frame on demand
    std::condition_variable m_done; // from the streaming thread: a demanded frame delivered
    bool m_stopRequested = false;
    std::uint64_t m_demanded = 0;     // frames asked for through DeliverFrame
    std::uint64_t m_demandServed = 0; // of those, the ones delivered
    std::thread m_thread;
};
