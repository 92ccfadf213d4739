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

// A frame header of `code` for a frame of width x height with `components` components of `precision`
// bits, sampled as `sampling` gives (the horizontal factor in the high nibble), or all alike.
std::string Frame(unsigned char code, unsigned height, unsigned width, unsigned components,
                  unsigned precision = 8, const std::vector<unsigned char>& sampling = {}) {
    std::string payload{static_cast<char>(precision),     static_cast<char>(height >> 8),
                        static_cast<char>(height & 0xFF), static_cast<char>(width >> 8),
                        static_cast<char>(width & 0xFF),  static_cast<char>(components)};
    for (unsigned c = 0; c < components; ++c)
        payload +=
            {static_cast<char>(c + 1), static_cast<char>(c < sampling.size() ? sampling[c] : 0x11), '\0'};
    return Segment(code, payload.size()).substr(0, 4) + payload;
}

// The stream cut into fragments at `cuts` (offsets into it, ascending).
std::optional<std::string> FrameFaultOf(const std::string& stream, const std::vector<std::size_t>& cuts,
                                        const jpegmarkers::ExpectedFrame& expected) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    std::vector<jpegmarkers::Fragment> fragments;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        fragments.emplace_back(bytes + from, cut - from);
        from = cut;
    }
    fragments.emplace_back(bytes + from, stream.size() - from);
    return jpegmarkers::FrameFault(fragments, expected);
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

// The decoder writes samples of up to 8 bits in bytes, of more in 16-bit words: in wider pixels it
// would fill part of the picture only.
TEST(JpegMarkers, TheFramesSamplesMustFillTheBitsAllocated) {
    const std::string head = kStart + kTables;
    struct Case {
        unsigned precision;
        std::uint16_t bitsAllocated;
        bool fault;
    };
    for (const Case c : {Case{8, 8, false}, Case{8, 16, true}, Case{12, 16, false}, Case{16, 16, false},
                         Case{12, 32, true}, Case{16, 32, true}, Case{8, 0, false}}) {
        const std::string stream = head + Frame(0xC1, 48, 64, 1, c.precision) + kScan;
        const std::optional<std::string> fault = FrameFaultOf(stream, {}, {48, 64, 1, c.bitsAllocated});
        EXPECT_EQ(fault.has_value(), c.fault) << c.precision << " bits in " << c.bitsAllocated;
    }
    EXPECT_EQ(FrameFaultOf(head + Frame(0xC3, 48, 64, 1, 8) + kScan, {}, {48, 64, 1, 16}),
              "frame of 8-bit samples for a picture of 16 bits allocated");
}

// A frame is refused when the data that holds it is shorter than the least its coding can take: two
// bits for each 8 x 8 block of each component in a sequential frame, one bit for each sample in a
// lossless one, one bit for each block of every component in a progressive one.
// Arithmetic-coded and hierarchical frames have no such floor.
TEST(JpegMarkers, AFrameMustFitInTheDataThatHoldsIt) {
    const std::string head = kStart + kTables;
    const std::size_t frameAt = head.size();
    struct Case {
        const char* name;
        std::string frame;
        std::uint16_t samples;
        std::uint64_t floor; // 0: none
        std::vector<std::size_t> cuts = {};
        std::uint16_t rows = 48;
        std::uint16_t columns = 64;
    };
    const std::vector<Case> cases = {
        {"baseline grey: 8 x 6 blocks", Frame(0xC0, 48, 64, 1), 1, 12},
        {"colour, chrominance halved both ways", Frame(0xC0, 48, 64, 3, 8, {0x22, 0x11, 0x11}), 3, 18},
        {"lossless: a bit a sample", Frame(0xC3, 48, 64, 1, 16), 1, 384},
        {"lossless colour", Frame(0xC3, 48, 64, 3), 3, 1152},
        {"components cut across fragments", Frame(0xC0, 48, 64, 3), 3, 36, {frameAt + 11, frameAt + 14}},
        {"progressive grey: a bit a block", Frame(0xC2, 480, 640, 1), 1, 600, {}, 480, 640},
        {"progressive 12-bit grey", Frame(0xC2, 480, 640, 1, 12), 1, 600, {}, 480, 640},
        {"progressive, partial blocks", Frame(0xC2, 481, 641, 1), 1, 617, {}, 481, 641},
        {"progressive colour, chrominance halved both ways: every component's blocks",
         Frame(0xC2, 480, 640, 3, 8, {0x22, 0x11, 0x11}),
         3,
         900,
         {},
         480,
         640},
        {"progressive colour, the most blocks in the second component",
         Frame(0xC2, 480, 640, 3, 8, {0x11, 0x22, 0x21}),
         3,
         1050,
         {},
         480,
         640},
        {"progressive colour cut across fragments",
         Frame(0xC2, 480, 640, 3),
         3,
         1800,
         {frameAt + 11, frameAt + 14},
         480,
         640},
        {"arithmetic-coded", Frame(0xC9, 48, 64, 1), 1, 0},
        {"arithmetic-coded progressive", Frame(0xCA, 480, 640, 1), 1, 0, {}, 480, 640},
        {"hierarchical progressive", Frame(0xC6, 480, 640, 1), 1, 0, {}, 480, 640},
        {"height set later by a DNL marker", Frame(0xC1, 0, 64, 1), 1, 0},
        {"sampling factor out of range: the decoder refuses it", Frame(0xC0, 48, 64, 1, 8, {0x51}), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stream = head + c.frame + kScan;
        EXPECT_EQ(FrameFaultOf(stream, c.cuts, {c.rows, c.columns, c.samples, 0, 0}).has_value(), c.floor > 0)
            << "in no data";
        if (c.floor == 0)
            continue;
        EXPECT_EQ(FrameFaultOf(stream, c.cuts, {c.rows, c.columns, c.samples, 0, c.floor}), std::nullopt);
        EXPECT_NE(FrameFaultOf(stream, c.cuts, {c.rows, c.columns, c.samples, 0, c.floor - 1}), std::nullopt);
    }
    // A partial block at each edge counts whole.
    EXPECT_EQ(FrameFaultOf(head + Frame(0xC1, 41, 57, 1) + kScan, {}, {41, 57, 1, 0, 12}), std::nullopt);
    EXPECT_NE(FrameFaultOf(head + Frame(0xC1, 41, 57, 1) + kScan, {}, {41, 57, 1, 0, 11}), std::nullopt);
    EXPECT_EQ(FrameFaultOf(head + Frame(0xC0, 48, 64, 1) + kScan, {}, {48, 64, 1, 0, 11}),
              "11 bytes cannot hold a frame of 64 x 48 x 1");
    // Where the fragments end inside the component list, the decoder fails on the missing bytes.
    EXPECT_EQ(FrameFaultOf((head + Frame(0xC0, 48, 64, 3)).substr(0, frameAt + 14), {}, {48, 64, 3, 0, 0}),
              std::nullopt);
}

// A frame with more scans than encoders write is refused: each can cost the decoder a pass over every
// block in a few bytes. The scans are counted as the decoder steps through the frame: segments over
// their length, entropy-coded data to its next marker, up to the end of the image, across fragments.
TEST(JpegMarkers, AFrameOfMoreThanAHundredScansIsRefused) {
    const std::string head = kStart + kTables + Frame(0xC2, 48, 64, 1) + kHuffman;
    const auto scans = [](int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += kScan + std::string("\x12\xFF\x00\x34", 4); // 18 bytes
        return s;
    };
    // A thumbnail's own frame and scans inside an application segment, as an Exif header holds them.
    const std::string thumbnail = kStart + Frame(0xC0, 8, 8, 1) + scans(101) + Marker(0xD9);
    const std::string exif = Segment(0xE1, thumbnail.size()).substr(0, 4) + thumbnail;
    struct Case {
        const char* name;
        std::string stream;
        bool fault;
        std::vector<std::size_t> cuts = {};
    };
    const std::size_t at = head.size();
    const std::vector<Case> cases = {
        {"100 scans", head + scans(100) + Marker(0xD9), false},
        {"101 scans", head + scans(101) + Marker(0xD9), true},
        {"101 scans, no end of image", head + scans(101), true},
        {"tables and restart markers between scans",
         head + scans(50) + kHuffman + Marker(0xD0) + Segment(0xDD, 2) + Marker(0x01) + "\xFF\xFF" +
             scans(51),
         true},
        {"a thumbnail's scans are not the frame's",
         kStart + exif + kTables + Frame(0xC2, 48, 64, 1) + kHuffman + scans(100) + Marker(0xD9), false},
        {"101 scans after a thumbnail",
         kStart + exif + kTables + Frame(0xC2, 48, 64, 1) + kHuffman + scans(101), true},
        {"what follows the end of image is not the frame's", head + scans(60) + Marker(0xD9) + scans(60),
         false},
        {"a second frame's scans are not the first's",
         head + scans(60) + Marker(0xD9) + head + scans(60) + Marker(0xD9), false},
        {"a second image without an end to the first", head + scans(60) + head + scans(60), false},
        {"a marker the decoder stops at", head + scans(60) + Marker(0x02) + scans(60), false},
        {"a marker across fragments",
         head + scans(101),
         true,
         {at + 20 * 18 + 1, at + 20 * 18 + 1, at + 50 * 18 + 8}},
        {"a scan's length across fragments", head + scans(101), true, {at + 99 * 18 + 3}},
        {"101 scans of a sequential frame", kStart + kTables + Frame(0xC0, 48, 64, 1) + kHuffman + scans(101),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> fault = FrameFaultOf(c.stream, c.cuts, {48, 64, 1});
        EXPECT_EQ(fault.has_value(), c.fault) << fault.value_or("");
        if (c.fault) {
            EXPECT_EQ(fault, "frame of more than 100 scans");
        }
    }
}

// The fragments after the first are taken only until the frame's end of image: a frame can be
// followed by a great many of them.
TEST(JpegMarkers, NoFragmentIsTakenPastTheEndOfTheImage) {
    const std::string stream = kStart + kTables + Frame(0xC0, 48, 64, 3) + kScan + kEntropy;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    const std::size_t frameAt = (kStart + kTables).size();
    for (const std::size_t cut : {stream.size(), frameAt + 5, frameAt + 12, stream.size() - 1}) {
        SCOPED_TRACE(cut);
        const std::string rest = stream.substr(cut);
        int taken = 0;
        const jpegmarkers::NextFragment next = [&]() -> std::optional<jpegmarkers::Fragment> {
            // The rest of the stream, then empty fragments without end.
            if (taken++ == 0)
                return jpegmarkers::Fragment(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
            return jpegmarkers::Fragment{};
        };
        EXPECT_EQ(jpegmarkers::FrameFault(jpegmarkers::Fragment(bytes, cut), next, {48, 64, 3, 8, 1000}),
                  std::nullopt);
        EXPECT_EQ(taken, cut == stream.size() ? 0 : 1);
    }
}

} // namespace
