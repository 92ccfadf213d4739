#include "platform/xraycorr/ScCorrection.h"

#include "platform/fileio/InputFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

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

constexpr int kFactorBits = 30;
constexpr std::uint64_t kFactorOne = std::uint64_t{1} << kFactorBits;
// A sample below 2^16 times a factor off by at most half a unit (plus the double rounding of the
// factor and of the reference, far below a unit) is within this many units of the exact product.
constexpr std::uint64_t kMargin = 32768 + 1024;
constexpr std::size_t kBlock = 64;

#if defined(__x86_64__) && defined(__GNUC__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define XRAY_VECTORISED __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef XRAY_VECTORISED
#define XRAY_VECTORISED
#endif

// out[j] for one block: the fixed-point products; true when a sample of the block needs the double
// computation (a factor of 0, or a product within kMargin of a rounding boundary).
XRAY_VECTORISED bool GainBlock(const std::uint16_t* in, const std::uint32_t* factor, std::uint16_t* out,
                               std::size_t n) {
    std::uint32_t doubtful = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint64_t a = static_cast<std::uint64_t>(in[j]) * factor[j] + kFactorOne / 2;
        const std::uint64_t rest = a & (kFactorOne - 1);
        doubtful |= static_cast<std::uint32_t>(factor[j] == 0) | static_cast<std::uint32_t>(rest < kMargin) |
                    static_cast<std::uint32_t>(rest > kFactorOne - kMargin);
        out[j] = static_cast<std::uint16_t>(std::min<std::uint64_t>(a >> kFactorBits, 65535));
    }
    return doubtful != 0;
}

} // namespace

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
    f->factor.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t g = gain[i];
        const double q = g == 0 ? 0.0 : f->mean / g;
        f->factor[i] =
            q > 0.0 && q < 3.5 ? static_cast<std::uint32_t>(std::llround(std::ldexp(q, kFactorBits))) : 0;
    }
    return f;
}

void ScApplyGain(std::uint16_t* image, const ScGainFactors& f) {
    if (f.unchanged || image == nullptr)
        return;
    std::uint16_t out[kBlock];
    for (std::size_t i = 0; i < f.count; i += kBlock) {
        const std::size_t n = std::min(kBlock, f.count - i);
        // The loop waits on memory otherwise: ask for the samples and factors 2048 samples on.
        if (i + 2048 + kBlock <= f.count) {
            for (std::size_t k = 0; k < kBlock; k += 32)
                __builtin_prefetch(image + i + 2048 + k, 1);
            for (std::size_t k = 0; k < kBlock; k += 16)
                __builtin_prefetch(&f.factor[i + 2048 + k]);
        }
        if (GainBlock(image + i, &f.factor[i], out, n)) {
            for (std::size_t j = 0; j < n; ++j) {
                const std::uint16_t g = f.gain[i + j];
                out[j] = g == 0 ? image[i + j] : GainSample(image[i + j], g, f.mean);
            }
        }
        std::copy(out, out + n, image + i);
    }
}

void ScGainCorrection(std::uint16_t* image, const std::uint16_t* gain, std::int32_t width,
                      std::int32_t height, std::int32_t /*mode*/) {
    if (!ValidFrame(image, width, height) || gain == nullptr)
        return;
    ScApplyGain(image, *ScPrepareGain(gain, width, height));
}

std::int16_t ScReadPixMap(const char* path, std::uint16_t* map, std::int32_t* count) {
    if (path == nullptr || map == nullptr || count == nullptr || *count < 2)
        return kPixMapBadArgument;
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
    if (width == 0 || height == 0 || std::uint64_t{width} * height != static_cast<std::uint64_t>(*count))
        return kPixMapWrongSize;
    // Each entry takes two values of the buffer, which holds *count of them.
    if (entries > static_cast<std::uint32_t>(*count) / 2)
        return kPixMapTooLarge;

    std::vector<unsigned char> bytes(std::size_t{entries} * 4);
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return kPixMapTruncated;
    std::vector<std::uint16_t> pairs(std::size_t{entries} * 2);
    for (std::size_t e = 0; e < entries; ++e) {
        const std::uint32_t column = BigEndian16(&bytes[e * 4]);
        const std::uint32_t row = BigEndian16(&bytes[e * 4 + 2]);
        if (column >= width || row >= height)
            return kPixMapOutOfRange;
        pairs[e * 2] = static_cast<std::uint16_t>(column);
        pairs[e * 2 + 1] = static_cast<std::uint16_t>(row);
    }
    std::copy(pairs.begin(), pairs.end(), map);
    *count = static_cast<std::int32_t>(entries);
    return kPixMapOk;
}

void ScPixelCorrection(std::uint16_t* image, std::int32_t width, std::int32_t height,
                       const std::uint16_t* map, std::int32_t count, std::int32_t radius) {
    if (!ValidFrame(image, width, height) || map == nullptr || count <= 0)
        return;
    const std::size_t n = SampleCount(width, height);
    const std::size_t entries = std::min(static_cast<std::size_t>(count), n / 2);
    const std::int32_t r = std::clamp(radius, 0, std::max(width, height));

    // 1 marks a defective pixel; the replacements read good pixels only, which never change. The marks
    // are kept between frames in a zeroed buffer and taken off again at the end, so a frame costs its
    // defects, not its size.
    thread_local std::vector<std::uint8_t> marks;
    if (marks.size() < n)
        marks.assign(n, 0);
    std::uint8_t* defective = marks.data();
    for (std::size_t e = 0; e < entries; ++e) {
        const std::int32_t x = map[e * 2];
        const std::int32_t y = map[e * 2 + 1];
        if (x < width && y < height)
            defective[static_cast<std::size_t>(y) * width + x] = 1;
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
                if (defective[rowStart + xx] == 0) {
                    sum += image[rowStart + xx];
                    ++good;
                }
            }
        }
        if (good != 0)
            image[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint16_t>((sum + good / 2) / good);
    }
    for (std::size_t e = 0; e < entries; ++e) {
        const std::int32_t x = map[e * 2];
        const std::int32_t y = map[e * 2 + 1];
        if (x < width && y < height)
            defective[static_cast<std::size_t>(y) * width + x] = 0;
    }
}
