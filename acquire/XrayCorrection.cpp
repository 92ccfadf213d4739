#include "acquire/XrayCorrection.h"

#include "acquire/XrayFrameSize.h"
#include "platform/fileio/InputFile.h"
#include "platform/xraycorr/CorrectionLibrary.h"

#include <cstddef>
#include <memory>
#include <new>

namespace {

// The radius of good neighbours that replace a defective pixel.
constexpr std::int32_t kPixelCorrectionRadius = 2;

bool IsFileNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Reads exactly `count` big-endian samples from the start of `path` into `buffer`, in host order.
// False when the file cannot be opened, is not a regular file or is shorter; the rest of a longer
// file is ignored.
bool ReadCalibrationImage(const std::string& path, std::uint16_t* buffer, std::size_t count) {
    fileio::InputFile file(path);
    const std::size_t bytes = count * 2;
    if (!file.Ok() || file.Read(buffer, bytes) != static_cast<long long>(bytes))
        return false;
    auto* raw = reinterpret_cast<const unsigned char*>(buffer);
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = static_cast<std::uint16_t>((raw[i * 2] << 8) | raw[i * 2 + 1]);
    return true;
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
    const bool offsetOn = switches.offset;
    const bool gainOn = switches.gain;
    const bool pixelOn = switches.pixel;
    if (!offsetOn && !gainOn && !pixelOn)
        return;

    std::unique_ptr<std::uint16_t[]> work(new (std::nothrow) std::uint16_t[kXrayFrameBufferSamples]);
    if (!work)
        return;

    std::uint16_t* image = samples.data();
    if (offsetOn &&
        ReadCalibrationImage(CalibrationFilePath(sensorId, "_Offset Image"), work.get(), frameSamples))
        library.ScOffsetCorrection(image, work.get(), size.width, size.height);
    if (gainOn &&
        ReadCalibrationImage(CalibrationFilePath(sensorId, "_Gain Image"), work.get(), frameSamples))
        library.ScGainCorrection(image, work.get(), size.width, size.height, 0);
    if (pixelOn) {
        const std::string mapPath = CalibrationFilePath(sensorId, "_Pixel Map");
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
