/*
 * Keeps one copy of the newest frame under m_mutex, stamped with a rising serial so that a
 * consumer can tell whether it has already seen it. The notifier runs under its own mutex only
 * after the frame lock is released, so a notifier that calls TakeNewer does not wait on itself.
 */
#include "platform/video/PreviewBuffer.h"

void PreviewBuffer::Publish(const VideoFrame& frame) {
    if (frame.data == nullptr || frame.width <= 0 || frame.height <= 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_image.pixels.assign(frame.data, frame.data + frame.size);
        m_image.width = frame.width;
        m_image.height = frame.height;
        m_image.stride = frame.stride;
        // Clear does not reset m_published, so a frame published after a clear never repeats a
        // serial a consumer has already seen.
        m_image.serial = ++m_published;
        m_hasImage = true;
    }
    std::lock_guard lock(m_notifyMutex);
    if (m_notify)
        m_notify();
}

std::optional<PreviewImage> PreviewBuffer::TakeNewer(std::uint64_t& seenSerial) const {
    std::lock_guard lock(m_mutex);
    if (!m_hasImage || m_image.serial == seenSerial)
        return std::nullopt;
    seenSerial = m_image.serial;
    return m_image;
}

void PreviewBuffer::Clear() {
    std::lock_guard lock(m_mutex);
    m_hasImage = false;
    m_image.pixels.clear();
}

void PreviewBuffer::SetNotify(std::function<void()> notify) {
    std::lock_guard lock(m_notifyMutex);
    m_notify = std::move(notify);
}
