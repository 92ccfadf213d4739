#include "acquire/SampleGrabber.h"

#include "platform/dib/BmpHeaders.h"
#include "platform/fileio/AtomicFile.h"

#include <cerrno>
#include <vector>

#include <unistd.h>

bool WriteCapturedFrame(const VideoFrame& frame, const std::string& path) {
    // A stale frame is never taken for this one: it goes before anything is written.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    if (frame.data == nullptr || frame.width <= 0 || frame.height <= 0 || frame.stride == 0 ||
        frame.size < frame.stride * static_cast<std::size_t>(frame.height))
        return false;
    dib::BmpInfoFields fields;
    fields.width = frame.width;
    fields.height = frame.height;
    fields.bitCount = 24; // compression, image size, resolutions and colours all 0
    const std::vector<std::uint8_t> prefix = dib::BmpFilePrefix(fields, frame.size);
    // A hand-over file, read back at once and stored as a picture: not flushed to the disk.
    fileio::WritePolicy policy;
    policy.durable = false;
    if (fileio::WriteFileAtomically(path, {prefix, fileio::Piece(frame.data, frame.size)}, policy))
        return true;
    ::unlink(path.c_str());
    return false;
}

CSampleGrabberCB::CSampleGrabberCB(std::string framePath) : m_framePath(std::move(framePath)) {}

std::int32_t CSampleGrabberCB::BufferCB(double, const VideoFrame& frame) {
    if (!m_registered.load() || m_state.load() != CAPTURE_REQUESTED || frame.width <= 0 || frame.height <= 0)
        return 0;
    if (!WriteCapturedFrame(frame, m_framePath)) {
        ++m_failedWrites;
        return 0;
    }
    std::int32_t expected = CAPTURE_REQUESTED;
    if (!m_state.compare_exchange_strong(expected, CAPTURE_WRITTEN)) {
        // The request was withdrawn meanwhile: its file must not wait for a store that never comes.
        ::unlink(m_framePath.c_str());
        return 0;
    }
    std::lock_guard lock(m_notifyMutex);
    if (m_frameWritten)
        m_frameWritten();
    return 0;
}

void CSampleGrabberCB::Register(std::function<void()> frameWritten) {
    std::lock_guard lock(m_notifyMutex);
    m_frameWritten = std::move(frameWritten);
    m_registered = true;
}

void CSampleGrabberCB::Unregister() {
    std::lock_guard lock(m_notifyMutex);
    m_registered = false;
    m_frameWritten = nullptr;
}

bool CSampleGrabberCB::Request() {
    std::int32_t expected = CAPTURE_IDLE;
    return m_state.compare_exchange_strong(expected, CAPTURE_REQUESTED);
}

bool CSampleGrabberCB::Finish() {
    std::int32_t expected = CAPTURE_WRITTEN;
    return m_state.compare_exchange_strong(expected, CAPTURE_IDLE);
}

bool CSampleGrabberCB::Cancel() {
    std::int32_t expected = CAPTURE_REQUESTED;
    return m_state.compare_exchange_strong(expected, CAPTURE_IDLE);
}
