#pragma once
// An opened video device: the source of the capture graph, with the grabber and the preview
// downstream of it. Formats and controls are read and set on the caller's thread; frames are
// delivered on the source's own streaming thread between Start and Stop.

#include "platform/video/PreviewBuffer.h"
#include "platform/video/VideoFrame.h"
#include "platform/video/VideoTypes.h"

#include <memory>
#include <optional>
#include <vector>

class VideoSource {
public:
    virtual ~VideoSource() = default;

    virtual const VideoDeviceInfo& Info() const = 0;

    // Format setting: the formats and frame sizes the device offers, the one in use, and a choice
    // among them (refused while streaming: stop first, then start again).
    virtual std::vector<VideoFormat> GetFormats() = 0;
    virtual std::optional<VideoFormat> GetCurrentFormat() = 0;
    virtual bool SetFormat(const VideoFormat& format) = 0;

    // Device setting: the device's controls with their current values.
    virtual std::vector<VideoControl> GetControls() = 0;
    // Sets a control (the value is clamped to what the control accepts); false when the control
    // does not exist, is read-only or the device refuses it.
    virtual bool SetControl(std::uint32_t id, std::int32_t value) = 0;

    // Starts streaming: each frame goes to `onFrame` (the grabber) and then to `preview` (when not
    // null), both on the streaming thread. False when the stream cannot start or already runs.
    virtual bool Start(FrameCallback onFrame, std::shared_ptr<PreviewBuffer> preview) = 0;
    // Stops streaming and joins the streaming thread before it returns: no callback runs after.
    // Does nothing when not streaming.
    virtual void Stop() = 0;
    // True between a successful Start and Stop, false as well once the stream ended by itself
    // (device lost).
    virtual bool IsRunning() const = 0;

    // The connected frame size (0 x 0 when not streaming).
    virtual std::int32_t FrameWidth() const = 0;
    virtual std::int32_t FrameHeight() const = 0;
};
