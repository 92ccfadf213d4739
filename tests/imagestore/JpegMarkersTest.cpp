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

// The toolkit walks to the frame header only; a fragment that ends after it, even inside the scan
// header, holds the start of a valid stream whose rest the decoder reads from the next fragments.
TEST(JpegMarkers, WhatFollowsTheFrameHeaderIsLeftToTheDecoder) {
    const std::string cut = kStart + kTables + kFrame;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"fragment ends after the frame header", cut},
        {"fragment ends inside the frame header, after its bit depth",
         kStart + kTables + kFrame.substr(0, 5)},
        {"fragment ends in a table after the frame", cut + kHuffman.substr(0, 7)},
        {"scan header past the end", cut + kScan.substr(0, 8)},
        {"length cut off", cut + std::string("\xFF\xDA\x00", 3)},
        {"fill bytes to the end", cut + "\xFF\xFF"},
        {"temporary marker after the frame", cut + Marker(0x01) + kScan},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(FaultOf(bytes), std::nullopt) << name;
}

TEST(JpegMarkers, HeadersThatCannotBeSteppedThroughAreFaults) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"temporary marker before the frame", kStart + kTables + Marker(0x01) + kFrame + kScan},
        {"temporary marker over the frame's marker", kStart + kTables + "\xFF\x01\x11\x08" + kScan},
        {"reserved marker", kStart + Marker(0x02) + kFrame + kScan},
        {"second start of image", kStart + kStart + kFrame + kScan},
        {"stuffed zero outside a scan", kStart + Marker(0x00) + kFrame + kScan},
        {"length 0", kStart + std::string("\xFF\xDB\x00\x00", 4) + kFrame + kScan},
        {"length 1", kStart + std::string("\xFF\xDB\x00\x01", 4) + kFrame + kScan},
        {"segment past the end", kStart + std::string("\xFF\xDB\x40\x00", 4) + kFrame + kScan},
        {"no frame header", kStart + kTables},
        {"frame header cut before its bit depth", kStart + kTables + kFrame.substr(0, 4)},
        {"fill bytes to the end", kStart + kTables + "\xFF\xFF"},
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

// A frame header of `code` for a frame of width x height with `components` components (8 bits each).
std::string Frame(unsigned char code, unsigned height, unsigned width, unsigned components) {
    std::string payload{'\x08',
                        static_cast<char>(height >> 8),
                        static_cast<char>(height & 0xFF),
                        static_cast<char>(width >> 8),
                        static_cast<char>(width & 0xFF),
                        static_cast<char>(components)};
    for (unsigned c = 0; c < components; ++c)
        payload += {static_cast<char>(c + 1), '\x11', '\0'};
    return Segment(code, payload.size()).substr(0, 4) + payload;
}

// The stream cut into fragments at `cuts` (offsets into it, ascending).
std::optional<std::string> FrameFaultOf(const std::string& stream, const std::vector<std::size_t>& cuts,
                                        jpegmarkers::PictureSize size) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    std::vector<jpegmarkers::Fragment> fragments;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        fragments.emplace_back(bytes + from, cut - from);
        from = cut;
    }
    fragments.emplace_back(bytes + from, stream.size() - from);
    return jpegmarkers::FrameFault(fragments, size);
}

TEST(JpegMarkers, AFrameHeaderMustGiveThePicturesSize) {
    const std::string head = kStart + kTables;
    const std::size_t frameAt = head.size();
    struct Case {
        const char* name;
        std::string frame;
        std::vector<std::size_t> cuts;
        bool fault;
    };
    const std::vector<Case> cases = {
        {"grey, baseline", Frame(0xC0, 48, 64, 1), {}, false},
        {"progressive", Frame(0xC2, 48, 64, 1), {}, false},
        {"height set later by a DNL marker", Frame(0xC1, 0, 64, 1), {}, false},
        {"header cut after its bit depth", Frame(0xC0, 48, 64, 1), {frameAt + 5}, false},
        {"header cut over three fragments", Frame(0xC0, 48, 64, 1), {frameAt + 6, frameAt + 8}, false},
        {"a huge progressive frame", Frame(0xC2, 20000, 20000, 1), {}, true},
        {"a huge spectral frame cut after its bit depth", Frame(0xC2, 20000, 20000, 1), {frameAt + 5}, true},
        {"a huge frame over three fragments", Frame(0xC0, 20000, 64, 1), {frameAt + 6, frameAt + 8}, true},
        {"a huge frame cut around an empty fragment",
         Frame(0xC2, 20000, 20000, 1),
         {frameAt + 6, frameAt + 6},
         true},
        {"taller", Frame(0xC0, 49, 64, 1), {}, true},
        {"narrower", Frame(0xC0, 48, 63, 1), {}, true},
        {"colour in a grey picture", Frame(0xC0, 48, 64, 3), {}, true},
        {"no width", Frame(0xC3, 48, 0, 1), {}, true},
    };
    for (const Case& c : cases) {
        const std::string stream = head + c.frame + kHuffman + kScan + kEntropy;
        EXPECT_EQ(FrameFaultOf(stream, c.cuts, {48, 64, 1}).has_value(), c.fault) << c.name;
    }
    // Colour: three components for three samples.
    EXPECT_EQ(FrameFaultOf(head + Frame(0xC0, 48, 64, 3) + kScan, {}, {48, 64, 3}), std::nullopt);
    EXPECT_NE(FrameFaultOf(head + Frame(0xC0, 48, 64, 1) + kScan, {}, {48, 64, 3}), std::nullopt);
    // The fragments end inside the header: the decoder fails there before it allocates anything.
    EXPECT_EQ(FrameFaultOf(head + Frame(0xC0, 20000, 20000, 1).substr(0, 7), {}, {48, 64, 1}), std::nullopt);
    // A fault of the walk to the frame header comes first.
    EXPECT_NE(FrameFaultOf(head + Marker(0x01) + Frame(0xC0, 48, 64, 1), {}, {48, 64, 1}), std::nullopt);
    EXPECT_NE(jpegmarkers::FrameFault({}, {48, 64, 1}), std::nullopt);
}

} // namespace
