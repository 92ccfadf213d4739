#pragma once
// Pure choices of the V4L2 backend: which device formats can be converted to BGR24, which frame
// sizes to offer for a range of sizes, and which format to start with.

#include "platform/video/VideoTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace v4l2formats {

// True for the pixel formats that libv4lconvert turns into BGR24.
bool IsConvertible(std::uint32_t pixelFormat);

// Bytes per pixel of a packed single-plane format (one row is width * that), 0 for planar,
// compressed and sub-byte formats.
std::uint32_t PackedBytesPerPixel(std::uint32_t pixelFormat);

// Rank of a pixel format as a default choice: lower is better (formats that need no or cheap
// conversion first, compressed ones later). Formats that cannot be converted rank last.
int Preference(std::uint32_t pixelFormat);

// The sizes offered for a stepwise or continuous range: the common sizes that fall on the grid,
// and the largest size of the range.
std::vector<std::pair<std::int32_t, std::int32_t>> ExpandStepwise(std::int32_t minW, std::int32_t maxW,
                                                                  std::int32_t stepW, std::int32_t minH,
                                                                  std::int32_t maxH, std::int32_t stepH);

// The format to stream with when the user chose none: the device's current format when it is on
// offer, else among the convertible formats those of the current size, else those nearest in
// area to 640 x 480, the best-ranked pixel format first. None when no format is convertible.
std::optional<VideoFormat> ChooseFormat(const std::vector<VideoFormat>& offered,
                                        const std::optional<VideoFormat>& current);

} // namespace v4l2formats
