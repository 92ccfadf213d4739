#pragma once
// The start of a JPEG stream, checked before the toolkit's decoders see it. Before decoding, the
// toolkit steps from marker to marker through the first fragment to the frame header to find the
// bit depth, and a marker it does not step over (the temporary marker 01) keeps it at the same place
// for good. The decoder then allocates for the frame header's size, whatever the data set says, so a
// small file claiming a huge frame costs gigabytes before it fails.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace jpegmarkers {

// Why the toolkit must not walk the first fragment `data` to its frame header: a marker it would not
// step over or that no decoder takes before a frame header, a segment that does not lead to the next
// marker, or no frame header within the fragment. Nothing when the walk reaches a frame header; what
// follows it is left to the decoder.
std::optional<std::string> HeaderFault(const std::uint8_t* data, std::size_t size);

using Fragment = std::span<const std::uint8_t>;

// The frame header's fixed part: marker, length, precision, height, width and component count.
inline constexpr std::size_t kFrameHeaderBytes = 10;

struct PictureSize {
    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    std::uint16_t samples = 1;
};

// Why the JPEG frame in `fragments` (its first fragment, then the ones after it, from which only the
// rest of a frame header cut by the fragment's end is taken) must not be decoded for a picture of
// `size`: a fault of its header, or a frame header whose height, width or component count differ from
// the picture's. A height of 0, which a later marker sets, is left to the decoder, as is a frame
// header that the fragments end in.
std::optional<std::string> FrameFault(std::span<const Fragment> fragments, PictureSize size);

} // namespace jpegmarkers
