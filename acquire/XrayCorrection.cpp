#include "acquire/XrayCorrection.h"

#include "acquire/XrayFrameSize.h"
#include "platform/fileio/InputFile.h"
#include "platform/xraycorr/CorrectionLibrary.h"
#include "platform/xraycorr/ScCorrection.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <sys/stat.h>
#include <time.h>

namespace {

// The radius of good neighbours that replace a defective pixel.
constexpr std::int32_t kPixelCorrectionRadius = 2;

bool IsFileNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A calibration file as read last: its samples in host order, kept while the file stays the same one
// (device, inode, size and modification time), so a frame does not read and byte-swap it again. The
// file is still opened at every frame, so a file that is gone or no longer regular is skipped.
struct CachedCalibration {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0; // nanoseconds
    std::string path;
    std::size_t count = 0;
    bool settled = false; // modified long enough before it was read that a rewrite would show
    std::vector<std::uint16_t> samples;
    std::shared_ptr<const ScGainFactors> gain; // made on first use, for the gain file
};

// File times advance in coarse steps, so a file rewritten just after it was read can keep its
// modification time; a file modified this recently is read again at every frame.
constexpr std::int64_t kSettledNanoseconds = 2'000'000'000;

std::int64_t NanosecondsOf(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::mutex g_cacheMutex; // the cache serves one correction at a time
CachedCalibration g_offsetFile, g_gainFile;

// The first `count` big-endian samples of `path` in host order, from `slot` when the file is the one it
// holds; null when the file cannot be opened, is not a regular file or is shorter (the rest of a
// longer file is ignored).
CachedCalibration* Calibration(CachedCalibration& slot, const std::string& path, std::size_t count) {
    fileio::InputFile file(path);
    struct stat st {};
    if (!file.Ok() || ::fstat(file.Descriptor(), &st) != 0)
        return nullptr;
    const std::int64_t modified = NanosecondsOf(st.st_mtim);
    if (slot.settled && slot.path == path && slot.count == count && slot.device == st.st_dev &&
        slot.inode == st.st_ino && slot.size == st.st_size && slot.modified == modified)
        return &slot;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    slot = CachedCalibration();
    std::vector<std::uint16_t> samples(count);
    const std::size_t bytes = count * 2;
    if (file.Read(samples.data(), bytes) != static_cast<long long>(bytes))
        return nullptr;
    auto* raw = reinterpret_cast<const unsigned char*>(samples.data());
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::uint16_t>((raw[i * 2] << 8) | raw[i * 2 + 1]);
    slot.device = st.st_dev;
    slot.inode = st.st_ino;
    slot.size = st.st_size;
    slot.modified = modified;
    slot.settled = NanosecondsOf(now) - modified >= kSettledNanoseconds;
    slot.path = path;
    slot.count = count;
    slot.samples = std::move(samples);
    return &slot;
}

} // namespace

std::string SensorIdForFileName(std::string_view sensorId) {
    std::string cleaned;
    for (char c : sensorId)
        if (IsFileNameChar(c))
            cleaned += c;
    return cleaned;
}

std::string CalibrationFilePath(std::string_view sensorId, std::string_view ending) {
    std::string path = "./";
    path += SensorIdForFileName(sensorId);
    path += ending;
    return path;
}

void CorrectXrayImage(std::span<std::uint16_t> samples, std::uint32_t rawByteCount,
                      const XrayCorrectionSwitches& switches, CorrectionLibrary& library) {
    const XrayFrameSize size = GetSensorImageSize(rawByteCount);
    const std::size_t frameSamples = size.SampleCount();
    if (samples.size() < frameSamples)
        return;

    const std::string& sensorId = switches.sensorId;
    if (!switches.offset && !switches.gain && !switches.pixel)
        return;

    std::uint16_t* image = samples.data();
    const std::lock_guard lock(g_cacheMutex);
    const CachedCalibration* offset =
        switches.offset
            ? Calibration(g_offsetFile, CalibrationFilePath(sensorId, "_Offset Image"), frameSamples)
            : nullptr;
    CachedCalibration* gain =
        switches.gain ? Calibration(g_gainFile, CalibrationFilePath(sensorId, "_Gain Image"), frameSamples)
                      : nullptr;
    if (gain != nullptr && !gain->gain)
        gain->gain = ScPrepareGain(gain->samples.data(), size.width, size.height);
    const std::string mapPath = CalibrationFilePath(sensorId, "_Pixel Map");

    // One pass over the frame where the library makes it, the +100 included.
    ScFrameSteps steps;
    steps.offset = offset != nullptr ? offset->samples.data() : nullptr;
    steps.gain = gain != nullptr ? gain->gain.get() : nullptr;
    steps.pixelMapPath = switches.pixel ? mapPath.c_str() : nullptr;
    steps.radius = kPixelCorrectionRadius;
    steps.raise = 100;
    if (library.ScCorrectFrame(image, size.width, size.height, steps))
        return;

    std::unique_ptr<std::uint16_t[]> work(new (std::nothrow) std::uint16_t[kXrayFrameBufferSamples]);
    if (!work)
        return;
    // Each calibration's samples go into the one work buffer, as the library expects them.
    if (offset != nullptr) {
        std::copy(offset->samples.begin(), offset->samples.end(), work.get());
        library.ScOffsetCorrection(image, work.get(), size.width, size.height);
    }
    if (gain != nullptr) {
        std::copy(gain->samples.begin(), gain->samples.end(), work.get());
        library.ScGainCorrectionPrepared(image, work.get(), size.width, size.height, 0, *gain->gain);
    }
    if (switches.pixel) {
        auto count = static_cast<std::int32_t>(frameSamples);
        if (library.ScReadPixMap(mapPath.c_str(), work.get(), &count) == 0)
            library.ScPixelCorrection(image, size.width, size.height, work.get(), count,
                                      kPixelCorrectionRadius);
    }
    // Over the whole frame: the map read may leave its own entry count in `count`.
    for (std::size_t i = 0; i < frameSamples; ++i)
        image[i] = static_cast<std::uint16_t>(image[i] + 100);
}

void CorrectXrayImage(std::span<std::uint16_t> samples, std::uint32_t rawByteCount,
                      const XrayCorrectionSwitches& switches) {
    CorrectXrayImage(samples, rawByteCount, switches, CorrectionLibrary::BuiltIn());
}
