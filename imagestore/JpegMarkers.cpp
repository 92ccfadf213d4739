#include "imagestore/JpegMarkers.h"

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

} // namespace

std::optional<std::string> HeaderFault(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != kStartOfImage)
        return "no start-of-image marker";
    bool frame = false;
    std::size_t at = 2;
    for (;;) {
        if (at >= size)
            return "no scan within the fragment";
        if (data[at] != 0xFF)
            return "bytes between marker segments";
        while (at < size && data[at] == 0xFF) // fill bytes may precede a marker
            ++at;
        if (at >= size)
            return "no scan within the fragment";
        const std::uint8_t code = data[at];
        if (IsRestart(code)) { // no length, and nothing the decoders need to skip
            ++at;
            continue;
        }
        if (code == kEndOfImage)
            return "end of image before its scan";
        // A second start of image, the temporary marker 01 and the reserved markers 02 to BF have
        // no length: the decoders would stop at them.
        if (code < 0xC0 || code == kStartOfImage)
            return "marker without a segment in the header";
        if (size - at < 3)
            return "marker segment runs past the fragment";
        const std::size_t length = std::size_t{data[at + 1]} << 8 | data[at + 2];
        if (length < 2)
            return "marker segment length that does not move on";
        if (length > size - at - 1)
            return "marker segment runs past the fragment";
        if (IsStartOfFrame(code))
            frame = true;
        if (code == kStartOfScan)
            return frame ? std::nullopt : std::optional<std::string>("scan before its frame header");
        at += 1 + length;
    }
}

} // namespace jpegmarkers
