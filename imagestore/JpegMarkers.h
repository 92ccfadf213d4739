#pragma once
// The marker structure of the start of a JPEG stream, checked before the toolkit's decoders see it:
// they step from marker to marker through the header to find the frame's bit depth, and a segment
// they cannot step over (a length that does not move on, a marker without a length where the next
// marker should follow) keeps them at the same place for good.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace jpegmarkers {

// Why the header of the JPEG stream in `data` (start of image up to and including its first scan
// header) must not be decoded; nothing when every marker segment up to the scan lies within `size`
// bytes and leads to the next one, with a frame header before the scan.
std::optional<std::string> HeaderFault(const std::uint8_t* data, std::size_t size);

} // namespace jpegmarkers
