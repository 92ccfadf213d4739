/*
 * A simulated scanner session that offers a mode option (Gray or Color) and a resolution option
 * (75 to 600 dpi), keeps the chosen values in its own members and logs each call to a vector it
 * shares with its creator. SetOption checks and stores a value, and ScanToFile then either copies
 * the fixture into place through a hidden temporary or, without a fixture, draws a test chart at
 * the current mode and resolution. The destructor logs CloseSession, so the log keeps the order of
 * calls over the whole session.
 */
#include "platform/scan/SimScanSession.h"

#include "platform/scan/ScanTiffWriter.h"

#include <filesystem>

namespace {
// GetOptions reports these indices and SetOption checks them, so the two must stay in step.
constexpr int kModeOption = 1;
constexpr int kResolutionOption = 2;
} // namespace

SimScanSession::SimScanSession(ScanDeviceInfo device, bool producesFile, std::string fixturePath,
                               std::shared_ptr<std::vector<std::string>> log)
    : m_device(std::move(device)), m_producesFile(producesFile), m_fixture(std::move(fixturePath)),
      m_log(std::move(log)) {}

SimScanSession::~SimScanSession() {
    m_log->push_back("CloseSession");
}

std::vector<ScanOption> SimScanSession::GetOptions() {
    ScanOption mode;
    mode.index = kModeOption;
    mode.name = "mode";
    mode.title = "Scan mode";
    mode.description = "Grey or colour";
    mode.type = ScanOptionType::String;
    mode.constraint = ScanConstraint::StringList;
    mode.strings = {"Gray", "Color"};
    mode.text = m_mode;

    ScanOption resolution;
    resolution.index = kResolutionOption;
    resolution.name = "resolution";
    resolution.title = "Scan resolution";
    resolution.description = "Dots per inch";
    resolution.type = ScanOptionType::Int;
    resolution.unit = ScanOptionUnit::Dpi;
    resolution.constraint = ScanConstraint::Range;
    resolution.minimum = 75;
    resolution.maximum = 600;
    resolution.quantum = 1;
    resolution.values = {static_cast<double>(m_resolution)};
    return {mode, resolution};
}

ScanOptionResult SimScanSession::SetOption(int index, const ScanOptionValue& value) {
    ScanOptionResult result;
    // An unknown index, a mode other than Gray or Color, or a resolution outside 75 to 600 changes
    // nothing and is not logged.
    if (index == kModeOption && (value.text == "Gray" || value.text == "Color")) {
        m_mode = value.text;
        result.ok = true;
        RecordChange("mode", value);
    } else if (index == kResolutionOption && !value.numbers.empty() && value.numbers[0] >= 75 &&
               value.numbers[0] <= 600) {
        m_resolution = static_cast<int>(value.numbers[0]);
        result.ok = true;
        // Fractional resolutions are truncated: 150.7 stores 150 and reports the result as
        // inexact.
        result.inexact = value.numbers[0] != m_resolution;
        RecordChange("resolution", value);
    }
    if (result.ok)
        m_log->push_back("SetOption " + std::string(index == kModeOption ? "mode" : "resolution"));
    return result;
}

ScanOptionResult SimScanSession::SetOptionAuto(int) {
    return {};
}

ScanStatus SimScanSession::ScanToFile(const std::string& path) {
    m_log->push_back("ScanToFile " + path);
    // A device built not to produce a file logs the request and then reports the scan as
    // cancelled.
    if (!m_producesFile)
        return ScanStatus::Cancelled;
    const bool written = m_fixture.empty() ? WriteChart(path) : CopyFixture(path);
    return written ? ScanStatus::Ok : ScanStatus::Failed;
}

bool SimScanSession::CopyFixture(const std::string& path) const {
    const std::filesystem::path target(path);
    // The copy goes first to a hidden file beside the target ("scan.tif" becomes ".scan.tif.sim")
    // and is renamed over the target only once complete, so the target never holds a partial copy.
    std::string hidden(1, '.');
    hidden.append(target.filename().string()).append(".sim");
    const std::filesystem::path temp = target.parent_path() / hidden;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m_fixture, ec) ||
        !std::filesystem::copy_file(m_fixture, temp, std::filesystem::copy_options::overwrite_existing, ec)) {
        // A missing fixture or a failed copy removes any partial temporary, and the error_code
        // overloads keep these calls from throwing.
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return false;
    }
    return true;
}

bool SimScanSession::WriteChart(const std::string& path) const {
    // A chart of 2 x 1.5 inches at the chosen resolution: ramps across, bands down.
    const bool colour = m_mode == "Color";
    ScanImageFormat format;
    format.format = colour ? ScanFrameFormat::Rgb : ScanFrameFormat::Gray;
    format.depth = 8;
    format.width = 2 * m_resolution;
    format.lineBytes = static_cast<std::size_t>(format.width) * (colour ? 3 : 1);
    format.dpi = m_resolution;
    // At 150 dpi the chart is 300 by 225 pixels.
    const int height = 3 * m_resolution / 2;
    auto writer = ScanTiffWriter::Create(path, format);
    if (!writer)
        return false;
    std::vector<std::uint8_t> line(format.lineBytes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < format.width; ++x) {
            // The ramp runs from 0 in the first column to 255 in the last, and the 75-dpi minimum
            // keeps the width at 150 or more, so width - 1 is never zero.
            const auto ramp = static_cast<std::uint8_t>(x * 255 / (format.width - 1));
            // Four bands down the picture: y * 4 / height runs from 0 to 3, which gives 0, 85, 170
            // and 255.
            const auto band = static_cast<std::uint8_t>((y * 4 / height) * 85);
            if (colour) {
                // Red rises across, blue falls across, green steps down.
                line[static_cast<std::size_t>(x) * 3] = ramp;
                line[static_cast<std::size_t>(x) * 3 + 1] = band;
                line[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(255 - ramp);
            } else {
                // Grey mixes ramp and band equally: a ramp of 255 and a band of 85 give 170.
                line[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((ramp + band) / 2);
            }
        }
        if (!writer->WriteLine(line.data()))
            return false;
    }
    return writer->Commit();
}
