#pragma once
// One captured frame as it reaches the consumers of a video source: 24-bit BGR, bottom row first,
// rows padded to a multiple of 4 bytes, so the buffer is laid out exactly as the pixels of a
// 24-bit BMP file of the same width and height.

#include <cstddef>
#include <cstdint>
#include <functional>

struct VideoFrame {
    const std::uint8_t* data = nullptr; // first stored (bottom) row
    std::size_t size = 0;               // stride * height
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t stride = 0;     // bytes per stored row, a multiple of 4
    double sampleTime = 0.0;    // seconds since the stream started
    std::uint64_t sequence = 0; // 0 for the first frame of a stream
};

// Called on the source's streaming thread for every frame; the buffer is valid only during the
// call. The callback must not stop or destroy the source that calls it.
using FrameCallback = std::function<void(const VideoFrame&)>;
