/*
 * Stretches a bottom-up BGR24 preview frame onto a top-down 0xFFRRGGBB area, each output pixel
 * taking the nearest frame pixel. The byte offsets of the columns are computed once and reused
 * while the frame and area widths stay the same, so most rows cost only lookups.
 */
#include "acquire/VideoPreviewScaler.h"

void VideoPreviewScaler::Stretch(const PreviewImage& frame, std::int32_t width, std::int32_t height,
                                 std::uint32_t* out, std::size_t outStride) {
    // A frame with fewer pixel bytes than stride times height draws nothing.
    if (out == nullptr || width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() < frame.stride * static_cast<std::size_t>(frame.height))
        return;
    if (m_frameWidth != frame.width || m_width != width) {
        m_columns.resize(static_cast<std::size_t>(width));
        for (std::int32_t x = 0; x < width; ++x)
            m_columns[static_cast<std::size_t>(x)] =
                static_cast<std::size_t>(static_cast<std::int64_t>(x) * frame.width / width) * 3;
        m_frameWidth = frame.width;
        m_width = width;
    }
    const std::uint8_t* pixels = frame.pixels.data();
    for (std::int32_t y = 0; y < height; ++y) {
        // Row y from the top is frame row (height - 1 - sy) from the bottom.
        const std::int64_t sy = static_cast<std::int64_t>(y) * frame.height / height;
        const std::uint8_t* row = pixels + static_cast<std::size_t>(frame.height - 1 - sy) * frame.stride;
        std::uint32_t* dst = out + static_cast<std::size_t>(y) * outStride;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + m_columns[static_cast<std::size_t>(x)];
            // The frame stores blue, green, red, so p[2] becomes the red byte; alpha is always
            // opaque.
            dst[x] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        }
    }
}
