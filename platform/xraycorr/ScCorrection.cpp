#include "platform/xraycorr/ScCorrection.h"

#include "platform/fileio/InputFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t kPixMapHeaderBytes = 12;

bool ValidFrame(const void* image, std::int32_t width, std::int32_t height) {
    return image != nullptr && width > 0 && height > 0;
}

std::size_t SampleCount(std::int32_t width, std::int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

std::uint32_t BigEndian16(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}

std::uint32_t BigEndian32(const unsigned char* p) {
    return (BigEndian16(p) << 16) | BigEndian16(p + 2);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::atomic<bool> g_avx2Allowed{true};

} // namespace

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
    const double v = static_cast<double>(sample) * mean / gain + 0.5;
    return v >= 65535.0 ? std::uint16_t{65535} : static_cast<std::uint16_t>(v);
}

// The factor f = high * 2^16 + low in 2^-30. A sample s below 2^16 times f, plus a half, is t * 2^16 + r
// with t = s * high + (s * low >> 16) + 2^13 (below 2^32 for f below 3.5) and r below 2^16, so the
// rounded product is t >> 14 and the rest below the rounding point is (t & 0x3FFF) * 2^16 + r. The
// product then rounds as the double computation does unless that rest lies within the factor's error
// (half a unit) times the sample, 2^15 units, plus the double rounding of the factor, of 0 or 2^30: so
// a rest whose top bits (t & 0x3FFF) are 0 or 0x3FFF is left to the double computation.
constexpr int kFactorBits = 30;
constexpr std::uint32_t kRestMask = 0x3FFF;
constexpr std::size_t kBlock = 64;
constexpr std::size_t kPrefetch = 2048; // samples ahead

#if defined(__x86_64__) && defined(__GNUC__) && defined(__has_attribute) && !defined(__SANITIZE_THREAD__)
#if __has_attribute(target_clones)
#define XRAY_VECTORISED __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef XRAY_VECTORISED
#define XRAY_VECTORISED
#endif

// What the samples of a run go through; each pointer at the run's first sample, null for a step left out.
struct RunSteps {
    const std::uint16_t* offset = nullptr;
    const std::uint16_t* high = nullptr; // with low and gain: the gain step
    const std::uint16_t* low = nullptr;
    const std::uint16_t* gain = nullptr;
    double mean = 0;
    std::uint16_t raise = 0;
};

XRAY_VECTORISED void OffsetBlock(const std::uint16_t* in, const std::uint16_t* offset, std::uint16_t* out,
                                 std::size_t n) {
    for (std::size_t j = 0; j < n; ++j)
        out[j] = static_cast<std::uint16_t>(in[j] > offset[j] ? in[j] - offset[j] : 0);
}

// The fixed-point products of one block in place; true when a sample of the block needs the double
// computation (a factor of 0, or a product near a rounding boundary).
XRAY_VECTORISED bool GainBlock(std::uint16_t* v, const std::uint16_t* high, const std::uint16_t* low,
                               std::size_t n) {
    std::uint32_t doubtful = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint32_t s = v[j];
        const std::uint32_t t = s * high[j] + ((s * low[j]) >> 16) + (1u << 13);
        const std::uint32_t rest = t & kRestMask;
        doubtful |= static_cast<std::uint32_t>((high[j] | low[j]) == 0) |
                    static_cast<std::uint32_t>(rest == 0) | static_cast<std::uint32_t>(rest == kRestMask);
        v[j] = static_cast<std::uint16_t>(std::min<std::uint32_t>(t >> 14, 65535));
    }
    return doubtful != 0;
}

// The samples of one block in the double computation where it decides; `before` holds them as they came
// to the gain step.
void GainByDouble(const std::uint16_t* before, std::uint16_t* v, const RunSteps& steps, std::size_t at,
                  std::size_t n) {
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint16_t g = steps.gain[at + j];
        const std::uint32_t s = before[j];
        const std::uint32_t t = s * steps.high[at + j] + ((s * steps.low[at + j]) >> 16) + (1u << 13);
        const std::uint32_t rest = t & kRestMask;
        if ((steps.high[at + j] | steps.low[at + j]) == 0 || rest == 0 || rest == kRestMask)
            v[j] = g == 0 ? before[j] : GainSample(before[j], g, steps.mean);
    }
}

// Samples [0, n) of `image` through the steps with the plain kernels.
void RunPlain(std::uint16_t* image, std::size_t n, const RunSteps& steps) {
    std::uint16_t before[kBlock], v[kBlock];
    for (std::size_t i = 0; i < n; i += kBlock) {
        const std::size_t m = std::min(kBlock, n - i);
        if (steps.offset != nullptr)
            OffsetBlock(image + i, steps.offset + i, before, m);
        else
            std::copy(image + i, image + i + m, before);
        std::copy(before, before + m, v);
        if (steps.high != nullptr && GainBlock(v, steps.high + i, steps.low + i, m))
            GainByDouble(before, v, steps, i, m);
        for (std::size_t j = 0; j < m; ++j)
            image[i + j] = static_cast<std::uint16_t>(v[j] + steps.raise);
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#pragma GCC push_options
#pragma GCC target("avx2")

// Sixteen samples at a time: the offset as a saturating subtraction, the products in 32-bit halves (the
// unpacks and the pack keep the samples' order). Returns how many samples were done; the rest of the
// run is left to the plain kernel.
std::size_t RunAvx2(std::uint16_t* image, std::size_t n, const RunSteps& steps) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi32(1 << 13);
    const __m256i restMask = _mm256_set1_epi32(static_cast<int>(kRestMask));
    const __m256i raise = _mm256_set1_epi16(static_cast<short>(steps.raise));
    alignas(32) std::uint16_t before[16], v[16];
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // The loop waits on memory otherwise: ask for the samples and the calibration kPrefetch on.
        if ((i & 31) == 0) {
            __builtin_prefetch(image + i + kPrefetch, 1);
            if (steps.offset != nullptr)
                __builtin_prefetch(steps.offset + i + kPrefetch);
            if (steps.high != nullptr) {
                __builtin_prefetch(steps.high + i + kPrefetch);
                __builtin_prefetch(steps.low + i + kPrefetch);
            }
        }
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(image + i));
        if (steps.offset != nullptr)
            s = _mm256_subs_epu16(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps.offset + i)));
        if (steps.high != nullptr) {
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps.high + i));
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps.low + i));
            const __m256i productLow = _mm256_mullo_epi16(s, high), productHigh = _mm256_mulhi_epu16(s, high);
            const __m256i lowPart = _mm256_mulhi_epu16(s, low);
            const __m256i t0 =
                _mm256_add_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(productLow, productHigh),
                                                  _mm256_unpacklo_epi16(lowPart, zero)),
                                 half);
            const __m256i t1 =
                _mm256_add_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(productLow, productHigh),
                                                  _mm256_unpackhi_epi16(lowPart, zero)),
                                 half);
            const __m256i rest0 = _mm256_and_si256(t0, restMask), rest1 = _mm256_and_si256(t1, restMask);
            const __m256i near0 =
                _mm256_or_si256(_mm256_cmpeq_epi32(rest0, zero), _mm256_cmpeq_epi32(rest0, restMask));
            const __m256i near1 =
                _mm256_or_si256(_mm256_cmpeq_epi32(rest1, zero), _mm256_cmpeq_epi32(rest1, restMask));
            const __m256i doubtful = _mm256_or_si256(_mm256_packs_epi32(near0, near1),
                                                     _mm256_cmpeq_epi16(_mm256_or_si256(high, low), zero));
            // Unsigned saturation caps at 65535 (t >> 14 is below 2^18).
            const __m256i product = _mm256_packus_epi32(_mm256_srli_epi32(t0, 14), _mm256_srli_epi32(t1, 14));
            if (_mm256_testz_si256(doubtful, doubtful) == 0) {
                _mm256_store_si256(reinterpret_cast<__m256i*>(before), s);
                _mm256_store_si256(reinterpret_cast<__m256i*>(v), product);
                GainByDouble(before, v, steps, i, 16);
                s = _mm256_load_si256(reinterpret_cast<const __m256i*>(v));
            } else {
                s = product;
            }
        }
        s = _mm256_add_epi16(s, raise);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(image + i), s);
    }
    return i;
}

#pragma GCC pop_options
#define XRAY_HAVE_AVX2 1
#endif

bool MachineHasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

// Samples [0, n) of `image` through the steps.
void Run(std::uint16_t* image, std::size_t n, const RunSteps& steps) {
    std::size_t done = 0;
#ifdef XRAY_HAVE_AVX2
    if (MachineHasAvx2() && g_avx2Allowed.load(std::memory_order_relaxed))
        done = RunAvx2(image, n, steps);
#endif
    RunSteps rest = steps;
    if (rest.offset != nullptr)
        rest.offset += done;
    if (rest.high != nullptr) {
        rest.high += done;
        rest.low += done;
        rest.gain += done;
    }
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
        const std::int32_t x0 = std::max(x - r, 0), x1 = std::min(x + r, width - 1);
        const std::int32_t y0 = std::max(y - r, 0), y1 = std::min(y + r, height - 1);
        std::uint64_t sum = 0;
        std::uint64_t good = 0;
        for (std::int32_t yy = y0; yy <= y1; ++yy) {
            const std::size_t rowStart = static_cast<std::size_t>(yy) * width;
            for (std::int32_t xx = x0; xx <= x1; ++xx) {
                if (!marked(rowStart + xx)) {
                    sum += static_cast<std::uint16_t>(image[rowStart + xx] - raise);
                    ++good;
                }
            }
        }
        if (good != 0)
            image[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint16_t>((sum + good / 2) / good + raise);
    }
    for (std::size_t e = 0; e < entries; ++e) {
        const std::int32_t x = map[e * 2];
        const std::int32_t y = map[e * 2 + 1];
        if (x < width && y < height)
            mark(static_cast<std::size_t>(y) * width + x, false);
    }
}

} // namespace

void ScSetAvx2Kernels(bool allowed) {
    g_avx2Allowed = allowed;
}

std::shared_ptr<const ScGainFactors> ScPrepareGain(const std::uint16_t* gain, std::int32_t width,
                                                   std::int32_t height) {
    auto f = std::make_shared<ScGainFactors>();
    if (!ValidFrame(gain, width, height))
        return f;
    const std::size_t n = SampleCount(width, height);
    f->count = n;
    std::uint64_t sum = 0;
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
    ScApplyGain(image, *ScPrepareGain(gain, width, height));
}

bool ScCorrectFrame(std::uint16_t* image, std::int32_t width, std::int32_t height,
                    const ScFrameSteps& steps) {
    if (!ValidFrame(image, width, height))
        return false;
    const std::size_t n = SampleCount(width, height);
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
    if (width == 0 || height == 0 || std::uint64_t{width} * height != samples)
        return kPixMapWrongSize;
    // Each entry takes two values of a buffer of `samples` values.
    if (entries > samples / 2)
        return kPixMapTooLarge;

    std::vector<unsigned char> bytes(std::size_t{entries} * 4);
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return kPixMapTruncated;
    pairs.resize(std::size_t{entries} * 2);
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

std::int16_t ScReadPixMap(const char* path, std::uint16_t* map, std::int32_t* count) {
    if (path == nullptr || map == nullptr || count == nullptr || *count < 2)
        return kPixMapBadArgument;
    std::vector<std::uint16_t> pairs;
    const std::int16_t status = ReadPixMapEntries(path, static_cast<std::size_t>(*count), pairs);
    if (status != kPixMapOk)
        return status;
    std::copy(pairs.begin(), pairs.end(), map);
    *count = static_cast<std::int32_t>(pairs.size() / 2);
    return kPixMapOk;
}

void ScPixelCorrection(std::uint16_t* image, std::int32_t width, std::int32_t height,
                       const std::uint16_t* map, std::int32_t count, std::int32_t radius) {
    if (!ValidFrame(image, width, height) || map == nullptr || count <= 0)
        return;
    const std::size_t n = SampleCount(width, height);
    const std::size_t entries = std::min(static_cast<std::size_t>(count), n / 2);
    PixelCorrect(image, width, height, map, entries, std::clamp(radius, 0, std::max(width, height)), 0);
}
