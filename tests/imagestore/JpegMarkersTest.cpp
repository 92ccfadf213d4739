// The marker structure of a JPEG stream's header, as the reader checks it before the decoders see a
// compressed frame.
#include "imagestore/JpegMarkers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Marker `code` with a segment of `payload` zero bytes (its length counts the two length bytes).
std::string Segment(unsigned char code, std::size_t payload) {
    const std::size_t length = payload + 2;
    return std::string{'\xFF', static_cast<char>(code), static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} +
           std::string(payload, '\0');
}

std::string Marker(unsigned char code) {
    return {'\xFF', static_cast<char>(code)};
}

const std::string kStart = Marker(0xD8);
const std::string kTables = Segment(0xE0, 14) + Segment(0xDB, 65);
const std::string kFrame = Segment(0xC0, 15);
const std::string kHuffman = Segment(0xC4, 26);
const std::string kScan = Segment(0xDA, 10);
const std::string kEntropy = std::string("\x12\x34\xFF\x00\x56", 5) + Marker(0xD9);

std::optional<std::string> FaultOf(const std::string& bytes) {
    return jpegmarkers::HeaderFault(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(JpegMarkers, HeadersThatLeadFromMarkerToMarkerToTheirScanPass) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"baseline", kStart + kTables + kFrame + kHuffman + kScan + kEntropy},
        {"lossless, tables after the frame", kStart + Segment(0xC3, 9) + kHuffman + kScan + kEntropy},
        {"progressive", kStart + kTables + Segment(0xC2, 15) + kHuffman + kScan + kEntropy},
        {"fill bytes and a restart marker", kStart + "\xFF\xFF" + kTables + Marker(0xD0) + kFrame + kScan},
        {"nothing after the scan header", kStart + kFrame + kScan},
        {"comment and arithmetic conditioning",
         kStart + Segment(0xFE, 3) + kFrame + Segment(0xCC, 2) + kScan},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(FaultOf(bytes), std::nullopt) << name;
}

TEST(JpegMarkers, HeadersThatCannotBeSteppedThroughAreFaults) {
    const std::string cut = kStart + kTables + kFrame;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"temporary marker before the frame", kStart + kTables + Marker(0x01) + kFrame + kScan},
        {"temporary marker over the frame's marker", kStart + kTables + "\xFF\x01\x11\x08" + kScan},
        {"reserved marker", kStart + Marker(0x02) + kFrame + kScan},
        {"second start of image", kStart + kStart + kFrame + kScan},
        {"stuffed zero outside a scan", kStart + Marker(0x00) + kFrame + kScan},
        {"length 0", kStart + std::string("\xFF\xDB\x00\x00", 4) + kFrame + kScan},
        {"length 1", kStart + std::string("\xFF\xDB\x00\x01", 4) + kFrame + kScan},
        {"segment past the end", kStart + std::string("\xFF\xDB\x40\x00", 4) + kFrame + kScan},
        {"scan header past the end", cut + kScan.substr(0, 8)},
        {"length cut off", cut + std::string("\xFF\xDA\x00", 3)},
        {"no scan", cut},
        {"fill bytes to the end", cut + "\xFF\xFF"},
        {"scan before the frame", kStart + kTables + kScan + kFrame},
        {"end of image before the scan", kStart + kTables + Marker(0xD9) + kFrame + kScan},
        {"bytes between segments", kStart + kTables + std::string(1, '\0') + kFrame + kScan},
        {"no start of image", kTables + kFrame + kScan},
        {"too short", "\xFF\xD8"},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_NE(FaultOf(bytes), std::nullopt) << name;
    EXPECT_NE(jpegmarkers::HeaderFault(nullptr, 0), std::nullopt);
}

} // namespace
