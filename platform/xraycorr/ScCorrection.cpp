/*
 * Applies offset, gain and defective-pixel corrections in place to frames of 16-bit samples. The
 * gain correction is split in two. ScPrepareGain turns a gain image into per-sample fixed-point
 * factors once, and ScApplyGain or ScCorrectFrame then pass them to Run, optionally with an offset
 * image and a raise value. Run hands as many samples as it can to the AVX2 kernel and the
 * remainder to RunPlain, which works in 64-sample blocks. Both kernels send a sample whose
 * fixed-point product lands near a rounding boundary, or whose factor is zero, to GainByDouble, so
 * the results match the double computation. ScCorrectFrame applies the pixel map last, reading it
 * with ReadPixMapEntries and applying it with PixelCorrect to samples that already include the
 * raise.
 */
#include "platform/xraycorr/ScCorrection.h"

#include "platform/fileio/InputFile.h"
#include "platform/simd/VectorKernels.h"
#include "platform/xraycorr/ScCorrectionKernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

using xraycorr::kRestMask;
using xraycorr::RunSteps;

namespace {

// Signature (4 bytes), width and height (2 each) and entry count (4): the bytes read before the
// first entry.
constexpr std::size_t kPixMapHeaderBytes = 12;

// Rejects a null buffer and a zero or negative dimension, so SampleCount never converts a negative
// int32 to size_t.
bool ValidFrame(const void* image, std::int32_t width, std::int32_t height) {
    return image != nullptr && width > 0 && height > 0;
}

// Both factors are widened before multiplying, so a 65535 x 65535 frame does not overflow a 32-bit
// product.
std::size_t SampleCount(std::int32_t width, std::int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Most significant byte first: the bytes 0x01 0x02 give 258.
std::uint32_t BigEndian16(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}

std::uint32_t BigEndian32(const unsigned char* p) {
    return (BigEndian16(p) << 16) | BigEndian16(p + 2);
}

// Deleter for unique_ptr, so the map file is closed on every early return of ReadPixMapEntries.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

// Offset step as a plain loop outside the vector kernels; the comparison gives the floor, so
// sample 100 with offset 130 becomes 0 instead of wrapping to 65506.
void ScOffsetCorrection(std::uint16_t* image, const std::uint16_t* offset, std::int32_t width,
                        std::int32_t height) {
    if (!ValidFrame(image, width, height) || offset == nullptr)
        return;
    const std::size_t n = SampleCount(width, height);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t s = image[i];
        const std::uint16_t o = offset[i];
        image[i] = static_cast<std::uint16_t>(s > o ? s - o : 0);
    }
}

namespace {

// The double computation that defines the correction, for one sample of nonzero gain.
std::uint16_t GainSample(std::uint16_t sample, std::uint16_t gain, double mean) {
    // Adding 0.5 and then truncating rounds half up for this nonnegative value: sample 1001, mean
    // 1500 and gain 1000 give 1502.0, stored as 1502.
    const double v = static_cast<double>(sample) * mean / gain + 0.5;
    // The cap is applied before the cast, because converting a double of 65536 or more to uint16
    // is undefined.
    return v >= 65535.0 ? std::uint16_t{65535} : static_cast<std::uint16_t>(v);
}

// The gain factors in 2^-30, split in 16-bit halves (ScCorrectionKernels.h).
constexpr int kFactorBits = 30;
// Samples per block of the plain kernel, and the size of its two stack buffers.
constexpr std::size_t kBlock = 64;

// Writes to a separate buffer rather than in place, so the pre-gain value is still there for
// GainByDouble.
ORVEX_VECTORISED void OffsetBlock(const std::uint16_t* in, const std::uint16_t* offset, std::uint16_t* out,
                                  std::size_t n) {
    for (std::size_t j = 0; j < n; ++j)
        out[j] = static_cast<std::uint16_t>(in[j] > offset[j] ? in[j] - offset[j] : 0);
}

// The fixed-point products of one block in place; true when a sample of the block needs the double
// computation (a factor of 0, or a product near a rounding boundary).
ORVEX_VECTORISED bool GainBlock(std::uint16_t* v, const std::uint16_t* high, const std::uint16_t* low,
                                std::size_t n) {
    // The flags are ORed over the whole block instead of returning early, so every product of the
    // block is still written.
    std::uint32_t doubtful = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint32_t s = v[j];
        // With factor 1.5 (high 0x6000, low 0) and sample 1001, t = 24608768 and t >> 14 = 1502
        // with rest 0, so this exact half is flagged for the double path.
        const std::uint32_t t = s * high[j] + ((s * low[j]) >> 16) + (1u << 13);
        const std::uint32_t rest = t & kRestMask;
        doubtful |= static_cast<std::uint32_t>((high[j] | low[j]) == 0) |
                    static_cast<std::uint32_t>(rest == 0) | static_cast<std::uint32_t>(rest == kRestMask);
        // t >> 14 stays below 2^18, so this min is what caps a product above 65535.
        v[j] = static_cast<std::uint16_t>(std::min<std::uint32_t>(t >> 14, 65535));
    }
    return doubtful != 0;
}

} // namespace

// Recomputes only the samples that meet GainBlock's test, starting from their pre-gain value in
// `before`; every other entry of `v` keeps its fixed-point product. A zero gain keeps the sample
// as it arrived, while a zero factor with a nonzero gain (quotient 3.5 or more) gets the double
// result.
void xraycorr::GainByDouble(const std::uint16_t* before, std::uint16_t* v, const RunSteps& steps,
                            std::size_t at, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j) {
        // `at` indexes the run-wide calibration arrays, while `before` and `v` are indexed from
        // the block's start.
        const std::uint16_t g = steps.gain[at + j];
        const std::uint32_t s = before[j];
        const std::uint32_t t = s * steps.high[at + j] + ((s * steps.low[at + j]) >> 16) + (1u << 13);
        const std::uint32_t rest = t & kRestMask;
        if ((steps.high[at + j] | steps.low[at + j]) == 0 || rest == 0 || rest == kRestMask)
            v[j] = g == 0 ? before[j] : GainSample(before[j], g, steps.mean);
    }
}

namespace {

// Samples [0, n) of `image` through the steps with the plain kernels.
void RunPlain(std::uint16_t* image, std::size_t n, const RunSteps& steps) {
    // `before` keeps the offset-corrected samples, and `v` is the working copy that the gain step
    // overwrites.
    std::uint16_t before[kBlock], v[kBlock];
    for (std::size_t i = 0; i < n; i += kBlock) {
        // The last block may be short: n = 100 gives blocks of 64 and 36.
        const std::size_t m = std::min(kBlock, n - i);
        if (steps.offset != nullptr)
            OffsetBlock(image + i, steps.offset + i, before, m);
        else
            std::copy(image + i, image + i + m, before);
        std::copy(before, before + m, v);
        // A non-null high means the gain step is on; the double pass runs only when GainBlock
        // flagged some sample of the block.
        if (steps.high != nullptr && GainBlock(v, steps.high + i, steps.low + i, m))
            GainByDouble(before, v, steps, i, m);
        for (std::size_t j = 0; j < m; ++j)
            image[i + j] = static_cast<std::uint16_t>(v[j] + steps.raise);
    }
}

// Samples [0, n) of `image` through the steps.
void Run(std::uint16_t* image, std::size_t n, const RunSteps& steps) {
    // Stays 0 when the AVX2 kernel is unavailable or switched off, so RunPlain then takes the
    // whole run.
    std::size_t done = 0;
#ifdef ORVEX_AVX2_KERNELS
    if (simd::UseAvx2Kernels())
        done = xraycorr::RunAvx2(image, n, steps);
#endif
    // Each pointer addresses the run's first sample, so the copy is advanced past the samples the
    // vector kernel already did.
    RunSteps rest = steps;
    if (rest.offset != nullptr)
        rest.offset += done;
    if (rest.high != nullptr) {
        rest.high += done;
        rest.low += done;
        rest.gain += done;
    }
    // RunAvx2 stops at a multiple of 16, so this covers the last 0 to 15 samples, or the whole
    // run.
    RunPlain(image + done, n - done, rest);
}

// The map's entries as (column, row) pairs, by ScReadPixMap's rules for a frame of `samples` samples.
std::int16_t ReadPixMapEntries(const char* path, std::size_t samples, std::vector<std::uint16_t>& pairs);

// Replaces the listed defects from their good neighbours. The image holds each sample plus `raise`
// (modulo 65536), as the replacements are then written too.
void PixelCorrect(std::uint16_t* image, std::int32_t width, std::int32_t height, const std::uint16_t* map,
                  std::size_t entries, std::int32_t r, std::uint16_t raise) {
    const std::size_t n = SampleCount(width, height);
    // A set bit marks a defective pixel; the replacements read good pixels only, which never change. The
    // marks (one bit a pixel, so that they stay in the cache) are kept between frames in a zeroed buffer
    // and taken off again at the end, so a frame costs its defects, not its size.
    thread_local std::vector<std::uint64_t> marks;
    // One bit per sample plus a spare word. The buffer only grows, and it must be all zero on
    // entry, which the third loop restores.
    if (marks.size() < n / 64 + 1)
        marks.assign(n / 64 + 1, 0);
    std::uint64_t* defective = marks.data();
    auto mark = [defective](std::size_t i, bool on) {
        if (on)
            defective[i / 64] |= std::uint64_t{1} << (i % 64);
        else
            defective[i / 64] &= ~(std::uint64_t{1} << (i % 64));
    };
    auto marked = [defective](std::size_t i) { return ((defective[i / 64] >> (i % 64)) & 1) != 0; };
    // Every in-frame entry is marked before any replacement, so no defect serves as a neighbour of
    // another; a duplicate entry sets the same bit. Coordinates are uint16, so only the upper
    // bounds need checking.
    for (std::size_t e = 0; e < entries; ++e) {
        const std::int32_t x = map[e * 2];
        const std::int32_t y = map[e * 2 + 1];
        if (x < width && y < height)
            mark(static_cast<std::size_t>(y) * width + x, true);
    }
    for (std::size_t e = 0; e < entries; ++e) {
        const std::int32_t x = map[e * 2];
        const std::int32_t y = map[e * 2 + 1];
        if (x >= width || y >= height)
            continue;
        // The window is clipped to the frame: radius 2 around column 1 in a frame 10 wide spans
        // columns 0 to 3.
        const std::int32_t x0 = std::max(x - r, 0), x1 = std::min(x + r, width - 1);
        const std::int32_t y0 = std::max(y - r, 0), y1 = std::min(y + r, height - 1);
        std::uint64_t sum = 0;
        std::uint64_t good = 0;
        for (std::int32_t yy = y0; yy <= y1; ++yy) {
            const std::size_t rowStart = static_cast<std::size_t>(yy) * width;
            for (std::int32_t xx = x0; xx <= x1; ++xx) {
                if (!marked(rowStart + xx)) {
                    // The raise is taken off before summing, so the mean is of the corrected
                    // values; the uint16 cast undoes the modulo wrap.
                    sum += static_cast<std::uint16_t>(image[rowStart + xx] - raise);
                    ++good;
                }
            }
        }
        // A window with no good pixel leaves the defect unchanged. Otherwise the rounded mean is
        // stored with the raise added back, so a sum of 7 over 2 good pixels gives (7 + 1) / 2 =
        // 4.
        if (good != 0)
            image[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint16_t>((sum + good / 2) / good + raise);
    }
    // Clears exactly the bits set in the first loop, leaving the thread's buffer zeroed for the
    // next frame.
    for (std::size_t e = 0; e < entries; ++e) {
        const std::int32_t x = map[e * 2];
        const std::int32_t y = map[e * 2 + 1];
        if (x < width && y < height)
            mark(static_cast<std::size_t>(y) * width + x, false);
    }
}

} // namespace

void ScSetAvx2Kernels(bool allowed) {
    simd::SetAvx2Kernels(allowed);
}

// An invalid frame or an all-zero gain image returns factors left marked unchanged, which
// ScApplyGain and ScCorrectFrame treat as no gain step.
std::shared_ptr<const ScGainFactors> ScPrepareGain(const std::uint16_t* gain, std::int32_t width,
                                                   std::int32_t height) {
    auto f = std::make_shared<ScGainFactors>();
    if (!ValidFrame(gain, width, height))
        return f;
    const std::size_t n = SampleCount(width, height);
    f->count = n;
    std::uint64_t sum = 0;
    // The mean is taken over all samples, zeros included.
    for (std::size_t i = 0; i < n; ++i)
        sum += gain[i];
    if (sum == 0)
        return f;
    f->unchanged = false;
    f->mean = static_cast<double>(sum) / static_cast<double>(n);
    f->gain.assign(gain, gain + n);
    f->factorHigh.resize(n);
    f->factorLow.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t g = gain[i];
        // Mean 1500 and gain 1000 give q = 1.5, stored as 1.5 * 2^30 = 0x60000000, that is, high
        // 0x6000 and low 0.
        const double q = g == 0 ? 0.0 : f->mean / g;
        const auto factor =
            q > 0.0 && q < 3.5 ? static_cast<std::uint32_t>(std::llround(std::ldexp(q, kFactorBits))) : 0;
        f->factorHigh[i] = static_cast<std::uint16_t>(factor >> 16);
        f->factorLow[i] = static_cast<std::uint16_t>(factor & 0xFFFF);
    }
    return f;
}

void ScApplyGain(std::uint16_t* image, const ScGainFactors& f) {
    if (f.unchanged || image == nullptr)
        return;
    // Only the gain step is set: no offset and a raise of 0.
    RunSteps steps;
    steps.high = f.factorHigh.data();
    steps.low = f.factorLow.data();
    steps.gain = f.gain.data();
    steps.mean = f.mean;
    Run(image, f.count, steps);
}

void ScGainCorrection(std::uint16_t* image, const std::uint16_t* gain, std::int32_t width,
                      std::int32_t height, std::int32_t /*mode*/) {
    if (!ValidFrame(image, width, height) || gain == nullptr)
        return;
    // The factors are built afresh on every call and freed when it returns.
    ScApplyGain(image, *ScPrepareGain(gain, width, height));
}

bool ScCorrectFrame(std::uint16_t* image, std::int32_t width, std::int32_t height,
                    const ScFrameSteps& steps) {
    if (!ValidFrame(image, width, height))
        return false;
    const std::size_t n = SampleCount(width, height);
    // Factors made for another size are rejected before any sample changes.
    if (steps.gain != nullptr && !steps.gain->unchanged && steps.gain->count != n)
        return false;
    RunSteps run;
    run.offset = steps.offset;
    if (steps.gain != nullptr && !steps.gain->unchanged) {
        run.high = steps.gain->factorHigh.data();
        run.low = steps.gain->factorLow.data();
        run.gain = steps.gain->gain.data();
        run.mean = steps.gain->mean;
    }
    run.raise = steps.raise;
    Run(image, n, run);

    if (steps.pixelMapPath != nullptr) {
        thread_local std::vector<std::uint16_t> pairs;
        // The pairs buffer is reused by the thread across frames. A failed read, or a map with no
        // entries, skips the defect step, and the call still returns true for the other steps.
        if (ReadPixMapEntries(steps.pixelMapPath, n, pairs) == kPixMapOk && !pairs.empty())
            PixelCorrect(image, width, height, pairs.data(), std::min(pairs.size() / 2, n / 2),
                         std::clamp(steps.radius, 0, std::max(width, height)), steps.raise);
    }
    return true;
}

namespace {

std::int16_t ReadPixMapEntries(const char* path, std::size_t samples, std::vector<std::uint16_t>& pairs) {
    // Only a regular file is read: a named pipe or a device in its place is never waited on.
    std::unique_ptr<std::FILE, FileCloser> file(fileio::InputFile(path).ReleaseAsStream());
    if (!file)
        return kPixMapCannotOpen;

    unsigned char header[kPixMapHeaderBytes];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header ||
        !std::equal(header, header + 4, "SPXM"))
        return kPixMapBadHeader;
    const std::uint32_t width = BigEndian16(header + 4);
    const std::uint32_t height = BigEndian16(header + 6);
    const std::uint32_t entries = BigEndian32(header + 8);
    // The file's frame must match the caller's sample count: a 1024 x 768 map needs samples =
    // 786432.
    if (width == 0 || height == 0 || std::uint64_t{width} * height != samples)
        return kPixMapWrongSize;
    // Each entry takes two values of a buffer of `samples` values.
    if (entries > samples / 2)
        return kPixMapTooLarge;

    // Every entry is read in one call, so a file shorter than 4 * entries bytes after the header
    // fails the whole read.
    std::vector<unsigned char> bytes(std::size_t{entries} * 4);
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return kPixMapTruncated;
    pairs.resize(std::size_t{entries} * 2);
    // One entry outside the header's frame fails the read, leaving pairs only partly filled; both
    // callers use pairs only on kPixMapOk.
    for (std::size_t e = 0; e < entries; ++e) {
        const std::uint32_t column = BigEndian16(&bytes[e * 4]);
        const std::uint32_t row = BigEndian16(&bytes[e * 4 + 2]);
        if (column >= width || row >= height)
            return kPixMapOutOfRange;
        pairs[e * 2] = static_cast<std::uint16_t>(column);
        pairs[e * 2 + 1] = static_cast<std::uint16_t>(row);
    }
    return kPixMapOk;
}

} // namespace

// The count is both the buffer size and the frame's sample count; below 2 the buffer cannot hold a
// single pair.
std::int16_t ScReadPixMap(const char* path, std::uint16_t* map, std::int32_t* count) {
    if (path == nullptr || map == nullptr || count == nullptr || *count < 2)
        return kPixMapBadArgument;
    std::vector<std::uint16_t> pairs;
    const std::int16_t status = ReadPixMapEntries(path, static_cast<std::size_t>(*count), pairs);
    if (status != kPixMapOk)
        return status;
    // The copy happens only on success, so map and *count stay untouched on any failure.
    std::copy(pairs.begin(), pairs.end(), map);
    *count = static_cast<std::int32_t>(pairs.size() / 2);
    return kPixMapOk;
}

void ScPixelCorrection(std::uint16_t* image, std::int32_t width, std::int32_t height,
                       const std::uint16_t* map, std::int32_t count, std::int32_t radius) {
    if (!ValidFrame(image, width, height) || map == nullptr || count <= 0)
        return;
    const std::size_t n = SampleCount(width, height);
    // Entries are bounded by n / 2 as in ScCorrectFrame, and the raise is 0 because this image
    // carries none.
    const std::size_t entries = std::min(static_cast<std::size_t>(count), n / 2);
    PixelCorrect(image, width, height, map, entries, std::clamp(radius, 0, std::max(width, height)), 0);
}
