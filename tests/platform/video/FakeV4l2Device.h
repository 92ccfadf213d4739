#pragma once
// An emulated V4L2 capture device behind V4l2Io: formats with discrete or stepwise sizes, a few
// controls, memory-mapped buffers, and frames pushed by the test (a semaphore eventfd polls
// readable once per pushed frame). Thread-safe: the source's streaming thread dequeues while the
// test pushes and reads controls.

#include "platform/video/V4l2Io.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <linux/videodev2.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FakeV4l2Device final : public V4l2Io {
public:
    struct Format {
        std::uint32_t fourcc;
        std::string description;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes; // discrete sizes
        bool stepwise = false;        // then sizes[0] is the minimum, sizes[1] the maximum, step 16 x 8
        std::uint32_t rowPadding = 0; // bytes added to each row of this format
    };
    struct State {
        std::uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        std::vector<Format> formats;
        std::vector<v4l2_queryctrl> controls;
        std::map<std::uint32_t, std::vector<std::string>> menus; // by control id, "" marks a gap
        bool nextCtrl = true;                                    // V4L2_CTRL_FLAG_NEXT_CTRL supported
        bool refuseFormat = false;
        int dqbufErrno = 0; // DQBUF fails with this once set
        bool flagNextFrameError = false;
    };

    explicit FakeV4l2Device(State state);
    ~FakeV4l2Device() override;

    int Ioctl(unsigned long request, void* arg) override;
    void* Map(std::size_t length, off_t offset) override;
    void Unmap(void* address, std::size_t length) override;
    int PollFd() const override { return m_eventFd; }

    // Fills the next queued buffer through `fill(data, bytesperline, width, height)` and makes it
    // ready for DQBUF; false when no buffer is queued or the device does not stream.
    bool
    PushFrame(const std::function<void(std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t)>& fill);
    void FailDequeue(int error);
    void RefuseFormats(bool refuse);
    void FlagNextFrameError();

    v4l2_pix_format CurrentFormat() const;
    std::int32_t ControlValue(std::uint32_t id) const;
    int StreamOnCount() const;
    int StreamOffCount() const;
    std::size_t MappedBuffers() const;
    bool Streaming() const;

private:
    int DoIoctl(unsigned long request, void* arg);
    const Format* FindFormat(std::uint32_t fourcc) const;
    void FillPix(v4l2_pix_format& pix, const Format& format, std::uint32_t w, std::uint32_t h) const;

    mutable std::mutex m_mutex;
    State m_state;
    v4l2_pix_format m_pix{};
    std::map<std::uint32_t, std::int32_t> m_values;
    std::vector<std::vector<std::uint8_t>> m_buffers;
    std::vector<std::uint32_t> m_bytesUsed;
    std::vector<std::uint32_t> m_flags;
    std::deque<std::uint32_t> m_queued; // owned by the driver, waiting to be filled
    std::deque<std::uint32_t> m_done;   // filled, waiting for DQBUF
    std::size_t m_mapped = 0;
    bool m_streaming = false;
    int m_streamOn = 0;
    int m_streamOff = 0;
    int m_eventFd = -1;
};

// A device with YUYV 640x480/320x240 (discrete), MJPEG stepwise, H264 (not convertible) and the
// controls Brightness (0..255 step 1), Auto White Balance (boolean), Power Line (menu 0..3 with a
// gap at 2), a disabled control and a control class.
FakeV4l2Device::State TypicalWebcam();
