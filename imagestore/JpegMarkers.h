#pragma once
// The start of a JPEG stream, checked before the toolkit's decoders see it. Before decoding, the
// toolkit steps from marker to marker through the first fragment to the frame header to find the
// bit depth, and a marker it does not step over (the temporary marker 01) keeps it at the same place
// for good. The decoder then allocates for the frame header's size, whatever the data set says, so a
// small file claiming a huge frame costs gigabytes before it fails.
#include "platform/dib/JpegScans.h"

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

using Fragment = dib::JpegBytes;

// Gives the fragments that follow the first one, one at a time, and nothing after the last.
using NextFragment = dib::NextJpegBytes;

// What the data set says of the picture that the frame holds, and how many bytes at most its
// compressed data can have (the file's size; no bound when it is not known).
struct ExpectedFrame {
    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    std::uint16_t samples = 1;
    std::uint16_t bitsAllocated = 0; // 0: not known
    std::uint64_t dataBytes = UINT64_MAX;
};

// Why the JPEG frame that starts with fragment `first` (a frame header cut by its end goes on in the
// fragments that `next` gives) must not be decoded for the picture `expected`: a fault of its
// header; a frame header whose height, width or component count differ from the picture's; samples
// of fewer bytes than Bits Allocated gives them (the decoder would fill part of the picture only); or
// a frame that `expected.dataBytes` cannot hold (JpegFloor.h); or a frame of more scans than a frame
// may have (JpegScans.h), counted in the fragments up to the frame's end-of-image marker (those of
// later frames are not the frame's). A height of 0, which a later marker sets, is left to the
// decoder, as is a frame header that the fragments end in.
std::optional<std::string> FrameFault(Fragment first, const NextFragment& next,
                                      const ExpectedFrame& expected);

// The same for a frame in `fragments`, the first fragment first.
std::optional<std::string> FrameFault(std::span<const Fragment> fragments, const ExpectedFrame& expected);

} // namespace jpegmarkers
