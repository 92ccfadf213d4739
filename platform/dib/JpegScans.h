#pragma once
// The scans of a JPEG frame, counted before it is decoded. Each scan of a progressive frame can cost
// the decoder a pass over every block of the frame in a few bytes (a run of empty blocks ends in one
// code), so a file of a hundred kilobytes could keep it busy for half a minute. Encoders write 2 to
// about 15 scans a frame; a reader refuses a frame of more than kMaxJpegScans before decoding it. The
// JPEG file loader and the DICOM reader count them here.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace dib {

inline constexpr int kMaxJpegScans = 100;

using JpegBytes = std::span<const std::uint8_t>;

// Gives the bytes of a stream that follow those given so far, a piece at a time (a piece may be
// empty), and nothing after the last.
using NextJpegBytes = std::function<std::optional<JpegBytes>()>;

// The scans of the image whose start-of-image marker begins `first` (the stream going on in the pieces
// that `next` gives, which may be empty), stepped through as the decoder steps through them: marker
// segments over their length (a thumbnail inside an application segment is not the image's),
// entropy-coded data to its next marker, up to the end-of-image marker. The count stops there, at a
// second start of image, at a marker the decoder stops at, or where the data ends; and once it
// passes `limit`, which is all a caller needs to know. 0 for a stream without a start of image.
int JpegScanCount(JpegBytes first, const NextJpegBytes& next, int limit = kMaxJpegScans);

} // namespace dib
