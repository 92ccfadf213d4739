// The 8-bit grey bitmap written from a corrected frame: headers, palette, row order, dropped
// columns, and the failures that must leave no picture behind.

#include "acquire/XrayBitmap.h"
#include "acquire/XrayFrameSize.h"

#include "xray_scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using Samples = std::vector<std::uint16_t>;

// Reads the two bytes at `at` as a little-endian value, the way the bitmap headers store their
// fields, and returns it widened to 32 bits so that Le32 can shift it by 16.
std::uint32_t Le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// The low half comes from `at` and the high half from `at + 2`, so the 32-bit header fields are
// read as they are laid out in the file.
std::uint32_t Le32(const std::string& b, std::size_t at) {
    return Le16(b, at) | (Le16(b, at + 2) << 16);
}

class XrayBitmapTest : public XrayScratchDir {};

// `rawBytes` is the byte count passed to WriteXrayBitmap; `rowWidth` and `height` are the bitmap
// dimensions that count must produce.
struct HeaderCase {
    std::uint32_t rawBytes;
    std::uint32_t rowWidth, height;
};

class XrayBitmapHeaders : public XrayScratchDir, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(XrayBitmapHeaders, HeadersAndGreyPalette) {
    const HeaderCase c = GetParam();
    // A flat frame, every sample 2000, so the check at the end can expect all pixels to be 0.
    const Samples frame(kXrayFrameBufferSamples, 2000);
    ASSERT_TRUE(WriteXrayBitmap(frame, c.rawBytes));
    const std::string b = Get("vcap_t.bmp");
    // 1078 bytes come before the pixels: a 14-byte file header, a 40-byte info header and a
    // 1024-byte palette. The pixels follow with no row padding, since each expected row width is a
    // multiple of 4.
    const std::uint32_t fileSize = 1078 + c.rowWidth * c.height;
    ASSERT_EQ(b.size(), fileSize);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(Le32(b, 2), fileSize);
    EXPECT_EQ(Le32(b, 6), 0u); // both reserved fields
    EXPECT_EQ(Le32(b, 10), 1078u);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), c.rowWidth);
    EXPECT_EQ(Le32(b, 22), c.height);
    EXPECT_EQ(Le16(b, 26), 1u);
    EXPECT_EQ(Le16(b, 28), 8u);
    // Offsets 30 to 53 are the info header's remaining fields, which are all expected to be zero.
    for (std::size_t at = 30; at < 54; at += 4)
        EXPECT_EQ(Le32(b, at), 0u) << "offset " << at;
    // Palette entry i is (i, i, i, 0), so a pixel value is its own grey level.
    for (unsigned i = 0; i < 256; ++i) {
        const std::size_t at = 54 + i * 4;
        EXPECT_EQ(static_cast<std::uint8_t>(b[at]), i);
        EXPECT_EQ(static_cast<std::uint8_t>(b[at + 1]), i);
        EXPECT_EQ(static_cast<std::uint8_t>(b[at + 2]), i);
        EXPECT_EQ(b[at + 3], 0);
    }
    // A flat frame (high == low) writes every pixel 0.
    EXPECT_EQ(b.find_first_not_of('\0', 1078), std::string::npos);
}

// 3,840,000 bytes are 1200 × 1600 samples of 2 bytes each. The 2,639,360-byte case is a 910 × 1450
// frame plus 360 extra bytes, and it yields 908-wide rows.
INSTANTIATE_TEST_SUITE_P(FrameSizes, XrayBitmapHeaders,
                         ::testing::Values(HeaderCase{3'840'000, 1200, 1600},
                                           HeaderCase{2'639'360, 908, 1450}, HeaderCase{960'000, 600, 800},
                                           HeaderCase{12'345, 452, 725}),
                         [](const ::testing::TestParamInfo<HeaderCase>& p) {
                             // Each instance is named after its byte count, for example
                             // "Bytes960000".
                             return "Bytes" + std::to_string(p.param.rawBytes);
                         });

TEST_F(XrayBitmapTest, RowsInSensorOrderWithLastColumnsDropped) {
    // 910 x 1450: the first 725 sensor rows at 1000 (white), the rest at 3000 (black); column 0
    // at 2000 (grey 128) and the two dropped columns at 0, which would show white if written.
    constexpr int width = 910, height = 1450, rowWidth = 908;
    // Buffer samples beyond the 910 × 1450 frame keep a filler value that no written row may show.
    Samples frame(kXrayFrameBufferSamples, 0xBEEF);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c)
            frame[r * width + c] = r < 725 ? 1000 : 3000;
        frame[r * width] = 2000;
        frame[r * width + 908] = frame[r * width + 909] = 0;
    }
    ASSERT_TRUE(WriteXrayBitmap(frame, 2'639'360));
    const std::string b = Get("vcap_t.bmp");
    // 1078 + 908 × 1450 = 1,317,678 bytes.
    ASSERT_EQ(b.size(), 1'317'678u);
    EXPECT_EQ(Le32(b, 2), 1'317'678u);
    for (int r = 0; r < height; ++r) {
        // File row r is compared with sensor row r: white in the first 725 rows shows that rows
        // are written in sensor order, not flipped.
        const std::string row = b.substr(1078 + static_cast<std::size_t>(r) * rowWidth, rowWidth);
        ASSERT_EQ(static_cast<std::uint8_t>(row[0]), 128) << "row " << r;
        const char body = r < 725 ? '\xFF' : '\0';
        ASSERT_EQ(row.find_first_not_of(body, 1), std::string::npos) << "row " << r;
    }
}

TEST_F(XrayBitmapTest, ReplacesAnExistingFile) {
    // The old file is larger than the new one, so the exact size check proves the old file was
    // truncated and not overwritten in place.
    Put("vcap_t.bmp", std::string(2'000'000, 'x'));
    const Samples frame(kXrayFrameBufferSamples, 7);
    ASSERT_TRUE(WriteXrayBitmap(frame, 960'000));
    EXPECT_EQ(std::filesystem::file_size("vcap_t.bmp"), 1078u + 600 * 800);
}

TEST_F(XrayBitmapTest, UncreatableFileReportsFailure) {
    std::filesystem::create_directory("vcap_t.bmp");
    const Samples frame(kXrayFrameBufferSamples, 7);
    EXPECT_FALSE(WriteXrayBitmap(frame, 960'000));
    EXPECT_TRUE(std::filesystem::is_directory("vcap_t.bmp"));
}

TEST_F(XrayBitmapTest, BufferSmallerThanFrameWritesNothingAndRemovesStaleFile) {
    Put("vcap_t.bmp", "stale picture");
    // This buffer is one sample short of the 600 × 800 samples that 960,000 bytes need.
    const Samples frame(600 * 800 - 1, 7);
    EXPECT_FALSE(WriteXrayBitmap(frame, 960'000));
    EXPECT_FALSE(std::filesystem::exists("vcap_t.bmp"));
}

TEST_F(XrayBitmapTest, FullDiskLeavesNoHalfWrittenFile) {
    // A file size limit stands in for a full disk: the write stops part way.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // SIGXFSZ is ignored so that exceeding the limit makes the write fail with an error instead of
    // ending the process.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // 100,000 bytes is below the 1078 + 480,000 bytes the 600 × 800 bitmap needs.
    small.rlim_cur = 100'000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Samples frame(kXrayFrameBufferSamples, 7);
    const bool written = WriteXrayBitmap(frame, 960'000);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(std::filesystem::exists("vcap_t.bmp"));
}

} // namespace
