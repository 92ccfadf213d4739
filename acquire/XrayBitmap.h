#pragma once
// The inverted 8-bit grey bitmap of a corrected X-ray frame, windowed by its histogram.

#include <cstdint>
#include <span>
#include <string>

inline constexpr const char* kXrayBitmapPath = "./vcap_t.bmp";

// Writes the frame whose raw byte count the sensor reported as an 8-bit bottom-up BMP with the
// grey ramp palette: rowWidth (the width rounded down to a multiple of 4) pixels a row, the first
// sensor row as the bitmap's first (bottom) row, the last width - rowWidth samples of each row
// dropped. Returns true only when the whole file was written. On failure (a buffer smaller than
// the frame, a file that cannot be created or written) no file is left at `path`, so that
// nothing half-written is taken for a picture.
bool WriteXrayBitmap(std::span<const std::uint16_t> samples, std::uint32_t rawByteCount,
                     const std::string& path = kXrayBitmapPath);
