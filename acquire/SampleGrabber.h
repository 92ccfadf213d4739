#pragma once
// The sample grabber of the video capture: the capture state that the user-interface thread and
// the streaming thread share, and the callback that writes the requested frame to ./vcap_t.bmp.
//
// The state moves idle -> requested on the user-interface thread (a capture is asked for),
// requested -> written on the streaming thread (the next frame is in the file), and written ->
// idle on the user-interface thread (the frame was stored). Only the state crosses the threads;
// the frame crosses as the file, which only the streaming thread writes while the state is
// requested and only the user-interface thread reads while it is written.

#include "platform/video/VideoFrame.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

enum CaptureState : std::int32_t {
    CAPTURE_IDLE = 0,      // no capture pending
    CAPTURE_REQUESTED = 1, // the next frame delivered is to be written
    CAPTURE_WRITTEN = 2,   // the frame is in the file and waits to be stored
};

// The captured frame's file in the program's folder (the working directory).
inline constexpr const char* kCapturedFramePath = "./vcap_t.bmp";

// Writes a frame as a 24-bit BMP: the 14-byte file header (file size: buffer length + 54), the
// 40-byte information header with the frame's own width and height, then the buffer exactly as
// delivered (bottom row first, rows padded to 4 bytes). A stale file is removed first; true only
// when the whole file was written, otherwise no file is left at `path`.
bool WriteCapturedFrame(const VideoFrame& frame, const std::string& path);

class CSampleGrabberCB {
public:
    explicit CSampleGrabberCB(std::string framePath = kCapturedFramePath);
    CSampleGrabberCB(const CSampleGrabberCB&) = delete;
    CSampleGrabberCB& operator=(const CSampleGrabberCB&) = delete;

    // Streaming thread, every frame. Without a registered dialog, without a request, or with an
    // empty frame it does nothing. Otherwise it writes the frame file, sets the state to written
    // and calls the dialog's frame-written notice. A file that cannot be written leaves the state
    // requested, so the next frame tries again. Returns 0.
    std::int32_t BufferCB(double sampleTime, const VideoFrame& frame);

    // Registers the dialog: `frameWritten` runs on the streaming thread after each written frame
    // and must not block (it posts the notice). Unregister waits for a notice in progress, so
    // afterwards the old one is never called again.
    void Register(std::function<void()> frameWritten);
    void Unregister();
    bool IsRegistered() const { return m_registered.load(); }

    CaptureState State() const { return static_cast<CaptureState>(m_state.load()); }
    // idle -> requested; false when a capture is already in flight.
    bool Request();
    // written -> idle, once the frame was stored (or found missing).
    bool Finish();
    // requested -> idle: a request whose frame never came (the stream was joined without one).
    bool Cancel();

    const std::string& FramePath() const { return m_framePath; }
    // Frame files that could not be written (each was retried with the next frame).
    std::uint64_t FailedWrites() const { return m_failedWrites.load(); }

private:
    const std::string m_framePath;
    std::atomic<std::int32_t> m_state{CAPTURE_IDLE};
    std::atomic<bool> m_registered{false};
    std::atomic<std::uint64_t> m_failedWrites{0};
    std::mutex m_notifyMutex;
    std::function<void()> m_frameWritten;
};
