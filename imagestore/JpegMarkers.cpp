#include "imagestore/JpegMarkers.h"

#include "platform/dib/JpegFloor.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace jpegmarkers {
namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

// Start-of-frame markers: C0 to CF but for C4 (Huffman tables), C8 (reserved) and CC (arithmetic
// conditioning), each of which has a length too.
bool IsStartOfFrame(std::uint8_t code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

bool IsRestart(std::uint8_t code) {
    return code >= 0xD0 && code <= 0xD7;
}

// The offset of the frame header's marker in the first fragment, or why it is not reached. The walk
// takes the toolkit's steps; where the toolkit would go on past a marker that the decoder refuses
// anyway (a reserved one, a second start of image, a scan or end of image before the frame), the walk
// stops with the reason.
std::variant<std::size_t, std::string> FindFrameHeader(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != kStartOfImage)
        return "no start-of-image marker";
    std::size_t at = 2;
    for (;;) {
        if (at >= size)
            return "no frame header within the fragment";
        if (data[at] != 0xFF)
            return "bytes between marker segments";
        while (at < size && data[at] == 0xFF) // fill bytes may precede a marker
            ++at;
        if (at >= size)
            return "no frame header within the fragment";
        const std::uint8_t code = data[at];
        if (IsRestart(code)) { // no length, and nothing to skip
            ++at;
            continue;
        }
        if (code == kEndOfImage)
            return "end of image before its frame header";
        if (code == kStartOfScan)
            return "scan before its frame header";
        // A second start of image, the temporary marker 01 and the reserved markers 02 to BF have no
        // length: the toolkit would not step over 01, and the decoder stops at the others.
        if (code < 0xC0 || code == kStartOfImage)
            return "marker without a segment in the header";
        if (size - at < 3)
            return "marker segment runs past the fragment";
        const std::size_t length = std::size_t{data[at + 1]} << 8 | data[at + 2];
        if (length < 2)
            return "marker segment length that does not move on";
        if (IsStartOfFrame(code)) {
            // The toolkit takes the bit depth, the byte after the length, from this fragment; the
            // decoder reads the rest of the header wherever it lies.
            if (size - at < 4)
                return "frame header runs past the fragment";
            return at - 1;
        }
        if (length > size - at - 1)
            return "marker segment runs past the fragment";
        at += 1 + length;
    }
}

} // namespace

std::optional<std::string> HeaderFault(const std::uint8_t* data, std::size_t size) {
    const auto found = FindFrameHeader(data, size);
    if (const std::string* fault = std::get_if<std::string>(&found))
        return *fault;
    return std::nullopt;
}

std::optional<std::string> FrameFault(Fragment first, const NextFragment& next,
                                      const ExpectedFrame& expected) {
    const auto found = FindFrameHeader(first.data(), first.size());
    if (const std::string* fault = std::get_if<std::string>(&found))
        return *fault;
    // The frame header read on from its marker, into the next fragments where the first one ends.
    std::vector<std::uint8_t> header;
    std::vector<Fragment> taken; // for the count of scans, which walks the frame from its start
    Fragment rest = first.subspan(std::get<std::size_t>(found));
    const auto readTo = [&](std::size_t size) {
        while (header.size() < size) {
            if (rest.empty()) {
                const std::optional<Fragment> more = next ? next() : std::nullopt;
                if (!more)
                    return false;
                rest = *more;
                taken.push_back(rest);
                continue;
            }
            const std::size_t n = std::min(rest.size(), size - header.size());
            header.insert(header.end(), rest.begin(), rest.begin() + std::ptrdiff_t(n));
            rest = rest.subspan(n);
        }
        return true;
    };
    // Marker, length, precision, height, width and component count; then three bytes a component.
    constexpr std::size_t kFixedPart = 10;
    if (!readTo(kFixedPart))
        return std::nullopt; // the decoder fails on the missing bytes before it allocates
    const std::uint8_t code = header[1];
    const std::uint8_t precision = header[4];
    const std::uint16_t height = static_cast<std::uint16_t>(header[5] << 8 | header[6]);
    const std::uint16_t width = static_cast<std::uint16_t>(header[7] << 8 | header[8]);
    const std::uint8_t components = header[9];
    if ((height != 0 && height != expected.rows) || width != expected.columns ||
        components != expected.samples)
        return "frame header of " + std::to_string(width) + " x " + std::to_string(height) + " x " +
               std::to_string(components) + " for a picture of " + std::to_string(expected.columns) + " x " +
               std::to_string(expected.rows) + " x " + std::to_string(expected.samples);
    // The decoder writes a sample of up to 8 bits in a byte, of more in two.
    const unsigned sampleBits = precision > 8 ? 16 : 8;
    if (expected.bitsAllocated > sampleBits)
        return "frame of " + std::to_string(precision) + "-bit samples for a picture of " +
               std::to_string(expected.bitsAllocated) + " bits allocated";
    if (height == 0 || !readTo(kFixedPart + 3 * std::size_t{components}))
        return std::nullopt;
    std::vector<dib::JpegSampling> sampling;
    for (std::size_t c = 0; c < components; ++c) {
        const std::uint8_t factors = header[kFixedPart + 3 * c + 1];
        sampling.push_back({factors >> 4, factors & 0x0F});
    }
    const std::uint64_t floor = dib::JpegFloorBytes(dib::JpegCodingOf(code), width, height, sampling);
    if (expected.dataBytes < floor)
        return std::to_string(expected.dataBytes) + " bytes cannot hold a frame of " + std::to_string(width) +
               " x " + std::to_string(height) + " x " + std::to_string(components);
    std::size_t replayed = 0;
    const NextFragment fromTheStart = [&]() -> std::optional<Fragment> {
        if (replayed < taken.size())
            return taken[replayed++];
        return next ? next() : std::nullopt;
    };
    if (dib::JpegScanCount(first, fromTheStart) > dib::kMaxJpegScans)
        return "frame of more than " + std::to_string(dib::kMaxJpegScans) + " scans";
    return std::nullopt;
}

std::optional<std::string> FrameFault(std::span<const Fragment> fragments, const ExpectedFrame& expected) {
    if (fragments.empty())
        return "no compressed frame";
    std::size_t taken = 1;
    return FrameFault(
        fragments.front(),
        [&]() -> std::optional<Fragment> {
            if (taken == fragments.size())
                return std::nullopt;
            return fragments[taken++];
        },
        expected);
}

} // namespace jpegmarkers
