#pragma once
// The live preview downstream of the grabber: the streaming thread publishes every frame, the
// preview consumer (the video window, on the user-interface thread) takes the newest one when it
// repaints. Frames are copied in and out, so neither side holds the other's buffer.

#include "platform/video/VideoFrame.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

struct PreviewImage {
    std::vector<std::uint8_t> pixels; // BGR24, bottom row first, `stride` bytes per row
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t stride = 0;
    std::uint64_t serial = 0; // counts the frames published into this buffer, from 1
};

class PreviewBuffer {
public:
    // Streaming thread: keeps a copy of the frame, then calls the notifier.
    void Publish(const VideoFrame& frame);
    // Consumer: the newest frame when it is newer than `seenSerial` (which is advanced), else none.
    std::optional<PreviewImage> TakeNewer(std::uint64_t& seenSerial) const;
    // Forgets the frame held (after a stop, so an old picture is not shown as live).
    void Clear();
    // Called on the streaming thread after every publish, for example to post a repaint event; it
    // must not block. Replacing or clearing it waits for a call in progress to end, so after
    // SetNotify({}) returns the old notifier is never called again.
    void SetNotify(std::function<void()> notify);

private:
    mutable std::mutex m_mutex;
    PreviewImage m_image;
    bool m_hasImage = false;
    std::uint64_t m_published = 0;

    std::mutex m_notifyMutex;
    std::function<void()> m_notify;
};
