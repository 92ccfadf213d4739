#pragma once
// The live picture of the Video Capture dialog: the newest preview frame stretched onto the video
// area as the renderer's window shows it (the whole frame to the whole area, each pixel of the area
// taking the frame pixel under it). Plain C++, so the painting's cost is measured without a window.

#include "platform/video/PreviewBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class VideoPreviewScaler {
public:
    // Stretches `frame` (BGR24, bottom row first) onto `width` x `height` pixels of 0xFFRRGGBB,
    // top row first, `outStride` pixels a row. Nothing for an empty frame or area.
    void Stretch(const PreviewImage& frame, std::int32_t width, std::int32_t height, std::uint32_t* out,
                 std::size_t outStride);

private:
    // The source byte offset of each destination column, kept while the sizes stay.
    std::vector<std::size_t> m_columns;
    std::int32_t m_frameWidth = 0;
    std::int32_t m_width = 0;
};
