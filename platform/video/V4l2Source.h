#pragma once
// A V4L2 capture device as a video source: formats and frame sizes from the driver, its controls,
// memory-mapped streaming on a thread of its own, and every frame converted by libv4lconvert to
// BGR24 and laid out bottom-up with 4-byte row padding.

#include "platform/video/V4l2Io.h"
#include "platform/video/VideoSource.h"

#include <atomic>
#include <linux/videodev2.h>
#include <memory>
#include <thread>
#include <vector>

struct v4lconvert_data;

class V4l2Source final : public VideoSource {
public:
    // Null when the device does not capture and stream, or offers no format that converts.
    static std::unique_ptr<V4l2Source> Open(VideoDeviceInfo info, std::unique_ptr<V4l2Io> io);
    ~V4l2Source() override;
    V4l2Source(const V4l2Source&) = delete;
    V4l2Source& operator=(const V4l2Source&) = delete;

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

    // Frames dropped since opening because the driver flagged them or they did not convert.
    std::uint64_t FramesDropped() const { return m_dropped.load(); }

private:
    struct MappedBuffer {
        void* address = nullptr;
        std::size_t length = 0;
    };

    V4l2Source(VideoDeviceInfo info, std::unique_ptr<V4l2Io> io, v4lconvert_data* converter);
    std::optional<VideoFormat> ReadDeviceFormat();
    bool Configure(const VideoFormat& format);
    bool MapBuffers();
    void ReleaseBuffers();
    void Run(FrameCallback onFrame, std::shared_ptr<PreviewBuffer> preview);
    // One dequeued buffer converted and handed on; false when it was dropped.
    bool Deliver(const v4l2_buffer& buffer, const FrameCallback& onFrame, PreviewBuffer* preview,
                 std::uint64_t sequence, double sampleTime);

    const VideoDeviceInfo m_info;
    std::unique_ptr<V4l2Io> m_io;
    v4lconvert_data* m_converter;
    v4l2_format m_sourceFormat{}; // as the device accepted it
    v4l2_format m_bgrFormat{};    // what libv4lconvert writes
    std::vector<MappedBuffer> m_buffers;
    std::vector<std::uint8_t> m_packed; // a padded source frame with its padding dropped
    std::vector<std::uint8_t> m_bgr;    // converted frame, top-down, packed rows
    std::vector<std::uint8_t> m_frame;  // the frame handed on, bottom-up, 4-byte rows

    int m_wakeFd = -1;
    std::atomic<bool> m_running{false};
    std::atomic<std::int32_t> m_frameWidth{0};
    std::atomic<std::int32_t> m_frameHeight{0};
    std::atomic<std::uint64_t> m_dropped{0};
    std::thread m_thread;
};
