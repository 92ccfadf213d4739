#pragma once
// The sensor's correction library: offset, gain and defective-pixel corrections of a raw X-ray
// frame of unsigned 16-bit samples (host byte order, row after row, `width` samples per row).
// Every correction works in place on the image samples. All arguments are 32-bit.
//
// Maths
// - Offset: each sample minus the offset image's sample at the same place, with a floor at 0.
// - Gain: each sample times mean(gain image) / its gain sample, rounded to the nearest integer
//   and capped at 65535. A sample whose gain is 0 is left unchanged, and so is every sample when
//   the whole gain image is 0.
// - Pixel map: each defective pixel becomes the mean (rounded to nearest) of the good pixels
//   within `radius` rows and columns of it (a square of 2 * radius + 1 pixels a side, cut at
//   the frame's edges). A defective pixel with no good pixel in that square keeps its value.
//   Good pixels are never changed, so the result does not depend on the order of the map.
//
// Pixel-map file (all numbers big-endian, no padding):
//   offset 0   4 bytes   signature "SPXM"
//   offset 4   2 bytes   width of the frame it belongs to (1 to 65535)
//   offset 6   2 bytes   height (1 to 65535)
//   offset 8   4 bytes   number of defective pixels N
//   offset 12  4*N bytes one entry per defective pixel: column (2 bytes), row (2 bytes)
// Bytes after the last entry are ignored. Entries may repeat.
//
// In memory, ScReadPixMap leaves the map as N pairs of 16-bit values (column, row), in the
// file's order, and N in the count.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Statuses of ScReadPixMap.
enum ScPixMapStatus : std::int16_t {
    kPixMapOk = 0,
    kPixMapBadArgument = 1, // no path, no buffer, no count or a count below 2
    kPixMapCannotOpen = 2,
    kPixMapBadHeader = 3,  // shorter than the header or without the signature
    kPixMapWrongSize = 4,  // width * height of the file differs from the count on entry
    kPixMapTooLarge = 5,   // more entries than the buffer holds
    kPixMapTruncated = 6,  // fewer entries than the header announces
    kPixMapOutOfRange = 7, // an entry outside the frame
};

// image[i] = max(image[i] - offset[i], 0) for the width * height samples.
void ScOffsetCorrection(std::uint16_t* image, const std::uint16_t* offset, std::int32_t width,
                        std::int32_t height);

// Flat-field correction by the gain image. `mode` is reserved: callers pass 0.
void ScGainCorrection(std::uint16_t* image, const std::uint16_t* gain, std::int32_t width,
                      std::int32_t height, std::int32_t mode);

// The gain correction in two steps: what depends on the gain image alone, made once per calibration
// file, and its application to each frame. ScApplyGain(image, *ScPrepareGain(gain, w, h)) gives
// exactly the samples that ScGainCorrection(image, gain, w, h, 0) gives.
//
// Each sample's factor mean / gain is kept in fixed point (2^-30), as its high and low 16 bits; a sample
// times its factor then rounds as the double computation does, except within the factor's rounding
// error of a half, where the sample is computed in double precision as ScGainCorrection computes it (as
// are samples whose factor is 3.5 or more).
struct ScGainFactors {
    std::size_t count = 0;
    bool unchanged = true; // no frame, or a gain image of zeros only
    double mean = 0;
    // Both halves 0: gain 0 (sample kept) or computed in double precision.
    std::vector<std::uint16_t> factorHigh, factorLow;
    std::vector<std::uint16_t> gain;
};
std::shared_ptr<const ScGainFactors> ScPrepareGain(const std::uint16_t* gain, std::int32_t width,
                                                   std::int32_t height);
// `image` holds factors.count samples.
void ScApplyGain(std::uint16_t* image, const ScGainFactors& factors);

// One frame's calibration in a single pass over it: each step that `steps` names, as the separate calls
// would make it (offset, then gain, then the pixel map), then `raise` added to every sample modulo
// 65536. A pixel map that cannot be read (ScReadPixMap would fail) is skipped. Gain factors made for
// another frame size are not used: the call then returns false and changes nothing.
struct ScFrameSteps {
    const std::uint16_t* offset = nullptr; // width * height offset samples, or null
    const ScGainFactors* gain = nullptr;   // made by ScPrepareGain, or null
    const char* pixelMapPath = nullptr;    // or null
    std::int32_t radius = 0;               // of the pixel-map correction
    std::uint16_t raise = 0;
};
bool ScCorrectFrame(std::uint16_t* image, std::int32_t width, std::int32_t height, const ScFrameSteps& steps);

// The gain and frame passes run AVX2 kernels where the machine has them; tests turn them off to check
// that the plain kernels give the same samples. This is the switch of every vector kernel of the
// workstation (simd::SetAvx2Kernels).
void ScSetAvx2Kernels(bool allowed);

// Reads the pixel-map file at `path` into `map`. On entry `*count` is the size of `map` in 16-bit
// values and must equal the frame's width * height; on success it holds the number of defective
// pixels. Returns kPixMapOk (0) when the map was read; otherwise `map` and `*count` are left
// as they were.
std::int16_t ScReadPixMap(const char* path, std::uint16_t* map, std::int32_t* count);

// Replaces the `count` defective pixels listed in `map` from their good neighbours within
// `radius`. Entries outside the frame are skipped; `count` is bounded by width * height / 2, the
// most a map buffer of one frame can hold.
void ScPixelCorrection(std::uint16_t* image, std::int32_t width, std::int32_t height,
                       const std::uint16_t* map, std::int32_t count, std::int32_t radius);
