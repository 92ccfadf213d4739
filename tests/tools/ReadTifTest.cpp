/*
 * Tests the readtif converter as a separate process, each test in its own temporary working
 * directory. Inputs are written with libtiff, or copied from a fixture. The program is started
 * with posix_spawn and judged by its exit code, by the folder's file names (no output or temporary
 * file left on failure), and by a BMP parser of its own that checks sizes, palette and pixels.
 */
#include "tests/platform/dib/LibraryFixtures.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/ScratchDirTest.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include <stdlib.h>

extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;

// What a test reads back from a BMP file, parsed here independently of the picture library.
struct Bmp {
    std::int32_t width = 0, height = 0;
    int bits = 0;
    std::vector<std::uint32_t> palette; // 0x00RRGGBB
    // Pixel (x, y), y counted from the top: the grey level, or 0xRRGGBB.
    std::uint32_t At(int x, int y) const {
        // BMP rows are padded to a multiple of 4 bytes: width 3 at 8 bits gives (3 + 3) / 4 * 4 =
        // 4, width 2 at 24 bits gives 6 rounded up to 8.
        const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) / 4 * 4;
        // Rows are stored bottom first, so with height 2 the top row y = 0 is file row 1.
        const std::uint8_t* row = pixels.data() + stride * static_cast<std::size_t>(height - 1 - y);
        if (bits == 8)
            return row[x];
        // A 24-bit pixel is stored as blue, green, red; they are reassembled as 0xRRGGBB.
        return static_cast<std::uint32_t>(row[3 * x + 2]) << 16 | row[3 * x + 1] << 8 | row[3 * x];
    }
    Bytes pixels;
};

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    // Little-endian; the top byte is widened before the 24-bit shift so it cannot land in an int's
    // sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Accepts only a bottom-up, uncompressed BMP whose size field matches the file. It reads the pixel
// offset at 10, width 18, height 22, bit count 28 and compression 30. Every 4-byte entry between
// the 54-byte headers and the pixel offset is a palette colour, so 256 entries put the pixels at
// 1078. True only when the pixels cover stride times height.
bool ParseBmp(const Bytes& b, Bmp& bmp) {
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Le32(b, 2) != b.size())
        return false;
    const std::uint32_t offset = Le32(b, 10);
    bmp.width = static_cast<std::int32_t>(Le32(b, 18));
    bmp.height = static_cast<std::int32_t>(Le32(b, 22));
    bmp.bits = b[28] | b[29] << 8;
    if (Le32(b, 30) != 0 || bmp.width <= 0 || bmp.height <= 0)
        return false;
    for (std::size_t at = 54; at + 4 <= offset; at += 4)
        bmp.palette.push_back(static_cast<std::uint32_t>(b[at + 2]) << 16 | b[at + 1] << 8 | b[at]);
    bmp.pixels.assign(b.begin() + offset, b.end());
    const std::size_t stride = (static_cast<std::size_t>(bmp.width) * bmp.bits / 8 + 3) / 4 * 4;
    return bmp.pixels.size() >= stride * static_cast<std::size_t>(bmp.height);
}

// Field order matches the brace lists in the tests: width, height, bits, samples, photometric,
// data, then the three colour tables.
struct Page {
    std::uint32_t width, height;
    std::uint16_t bits, samples, photometric;
    Bytes data;                                  // rows top first, packed
    std::vector<std::uint16_t> red, green, blue; // palette pages
};

// Writes one strip of interleaved samples, one scan line at a time, and stops at the first scan
// line that fails. A palette page's three tables need 2^bits entries each.
bool WriteTiff(const std::string& path, const Page& page) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.height);
    if (page.photometric == PHOTOMETRIC_PALETTE)
        TIFFSetField(tif, TIFFTAG_COLORMAP, page.red.data(), page.green.data(), page.blue.data());
    // Packed bytes per row, rounded up: 3 pixels of one 16-bit sample take 6 bytes.
    const std::size_t stride = (static_cast<std::size_t>(page.width) * page.bits * page.samples + 7) / 8;
    bool ok = true;
    for (std::uint32_t y = 0; y < page.height && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<std::uint8_t*>(page.data.data() + y * stride), y, 0) == 1;
    TIFFClose(tif);
    return ok;
}

Bytes Samples16(std::initializer_list<std::uint16_t> values) {
    Bytes out(values.size() * 2);
    std::memcpy(out.data(), values.begin(), out.size()); // host order, as libtiff takes scan lines
    return out;
}

class ReadTifTest : public testsupport::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // Keeps libtiff's warnings about the test's own files out of the output.
        TIFFSetWarningHandler(nullptr);
    }

    // Runs the converter with these arguments (an argument vector, no shell); its exit code, and its
    // peak resident memory in `peakMb` when given.
    static int Run(const std::vector<std::string>& args, long* peakMb = nullptr) {
        const std::string program = ORVEX_PROGRAM_DIR "/readtif";
        // argv[0] is the program path. The strings in `args` outlive the spawn, so their buffers
        // can be passed directly.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0); // quiet diagnostics
        pid_t pid = 0;
        // The child gets this process's environment.
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        int status = 0;
        rusage usage{};
        // A run that could not be waited for, or that ended by a signal, also yields -1, so it
        // never matches 0, 1 or 2.
        if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
            return -1;
        if (peakMb != nullptr)
            *peakMb = usage.ru_maxrss / 1024;
        return WEXITSTATUS(status);
    }
    // Names directly in the working directory, used to prove that a run added or left nothing.
    static std::set<std::string> Files() {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator("."))
            names.insert(e.path().filename().string());
        return names;
    }
    // Uses EXPECT rather than ASSERT, since gtest's ASSERT cannot return a value. After a failure
    // the empty Bmp comes back and the caller's checks fail on it.
    static Bmp Convert(const Page& page) {
        Bmp bmp;
        EXPECT_TRUE(WriteTiff("in.tif", page));
        EXPECT_EQ(Run({"in.tif", "out.bmp"}), 0);
        EXPECT_EQ(Files(), (std::set<std::string>{"in.tif", "out.bmp"})) << "no temporary file is left";
        EXPECT_TRUE(ParseBmp(ReadAll("out.bmp"), bmp));
        return bmp;
    }
};

void ExpectGreyRamp(const Bmp& bmp) {
    // Entry i must be the grey i, i, i.
    ASSERT_EQ(bmp.palette.size(), 256u);
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(bmp.palette[i], i << 16 | i << 8 | i) << i;
}

TEST_F(ReadTifTest, GreyPageBecomesEightBitGreyTheRightWayUp) {
    // 3 x 2 pixels, top row {0, 128, 255} first, so At(0, 1) = 10 proves the rows were not
    // flipped.
    const Bmp bmp = Convert({3, 2, 8, 1, PHOTOMETRIC_MINISBLACK, {0, 128, 255, 10, 20, 30}, {}, {}, {}});
    ASSERT_EQ(bmp.bits, 8);
    EXPECT_EQ(bmp.width, 3);
    EXPECT_EQ(bmp.height, 2);
    ExpectGreyRamp(bmp);
    EXPECT_EQ(bmp.At(0, 0), 0u);
    EXPECT_EQ(bmp.At(1, 0), 128u);
    EXPECT_EQ(bmp.At(2, 0), 255u);
    EXPECT_EQ(bmp.At(0, 1), 10u);
    EXPECT_EQ(bmp.At(2, 1), 30u);
}

TEST_F(ReadTifTest, MinIsWhitePageIsInverted) {
    // Values are inverted: 0 becomes 255 and 200 becomes 55.
    const Bmp bmp = Convert({2, 1, 8, 1, PHOTOMETRIC_MINISWHITE, {0, 200}, {}, {}, {}});
    ASSERT_EQ(bmp.bits, 8);
    EXPECT_EQ(bmp.At(0, 0), 255u);
    EXPECT_EQ(bmp.At(1, 0), 55u);
}

TEST_F(ReadTifTest, RgbPageBecomesTwentyFourBit) {
    const Bmp bmp = Convert(
        {2, 2, 8, 3, PHOTOMETRIC_RGB, {255, 0, 0, 0, 255, 0, /* row 2 */ 0, 0, 255, 10, 20, 30}, {}, {}, {}});
    ASSERT_EQ(bmp.bits, 24);
    EXPECT_EQ(bmp.At(0, 0), 0xFF0000u);
    EXPECT_EQ(bmp.At(1, 0), 0x00FF00u);
    EXPECT_EQ(bmp.At(0, 1), 0x0000FFu);
    EXPECT_EQ(bmp.At(1, 1), 0x0A141Eu);
}

TEST_F(ReadTifTest, ColourPalettePageBecomesTwentyFourBit) {
    std::vector<std::uint16_t> r(256, 0), g(256, 0), b(256, 0);
    // 16-bit table entries keep their high byte: 0xFFFF gives 0xFF, 0x8080 gives 0x80, 0x4040
    // gives 0x40, so index 3 becomes 0x4000FF and index 0 black.
    r[1] = 0xFFFF;                // red
    g[2] = 0x8080;                // half green
    b[3] = 0xFFFF, r[3] = 0x4040; // blue with some red
    const Bmp bmp = Convert({4, 1, 8, 1, PHOTOMETRIC_PALETTE, {0, 1, 2, 3}, r, g, b});
    ASSERT_EQ(bmp.bits, 24);
    EXPECT_EQ(bmp.At(0, 0), 0x000000u);
    EXPECT_EQ(bmp.At(1, 0), 0xFF0000u);
    EXPECT_EQ(bmp.At(2, 0), 0x008000u);
    EXPECT_EQ(bmp.At(3, 0), 0x4000FFu);
}

TEST_F(ReadTifTest, SixteenBitGreyBecomesEightBitWithBlackAndWhiteKept) {
    // 12-bit values in 16-bit samples: 4095 must reach 255. The wide bounds on 2048 allow any
    // rounding near the middle.
    const Bmp bmp = Convert({3, 1, 16, 1, PHOTOMETRIC_MINISBLACK, Samples16({0, 2048, 4095}), {}, {}, {}});
    ASSERT_EQ(bmp.bits, 8);
    ExpectGreyRamp(bmp);
    EXPECT_EQ(bmp.At(0, 0), 0u);
    EXPECT_GT(bmp.At(1, 0), 100u);
    EXPECT_LT(bmp.At(1, 0), 155u);
    EXPECT_EQ(bmp.At(2, 0), 255u);
}

TEST_F(ReadTifTest, OneHotPixelDoesNotDarkenSixteenBitGrey) {
    // 12-bit data on 40 x 40 pixels, the last pixel of the first row at 4095, one hot pixel at 65535.
    std::vector<std::uint16_t> samples(1600);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint16_t>(i * 4095 / 1599);
    samples[39] = 4095;
    // Sample 800 is row 20, column 0.
    samples[800] = 65535;
    Bytes data(samples.size() * 2);
    std::memcpy(data.data(), samples.data(), data.size());
    const Bmp bmp = Convert({40, 40, 16, 1, PHOTOMETRIC_MINISBLACK, data, {}, {}, {}});
    ASSERT_EQ(bmp.bits, 8);
    EXPECT_EQ(bmp.At(39, 0), 255u);
    EXPECT_EQ(bmp.At(0, 20), 255u) << "the hot pixel itself";
    // Sample 1560 (row 39, column 0) is 1560 * 4095 / 1599 = 3995, and (3995 * 255 + 2047) / 4095
    // = 249. So the white point stays at 4095 and is not pulled up to the hot pixel.
    EXPECT_EQ(bmp.At(0, 39), (samples[1560] * 255u + 2047) / 4095);
}

TEST_F(ReadTifTest, ExistingOutputIsReplaced) {
    // A previous file by that name must be replaced by the new bitmap.
    std::ofstream("out.bmp") << "old";
    const Bmp bmp = Convert({1, 1, 8, 1, PHOTOMETRIC_MINISBLACK, {77}, {}, {}, {}});
    EXPECT_EQ(bmp.At(0, 0), 77u);
}

TEST_F(ReadTifTest, UnreadableInputFailsAndLeavesNoOutput) {
    // A TIFF cut off after its header, one that is not a TIFF, an empty file, a missing file.
    ASSERT_TRUE(WriteTiff("whole.tif", {16, 16, 8, 1, PHOTOMETRIC_MINISBLACK, Bytes(256, 9), {}, {}, {}}));
    const Bytes whole = ReadAll("whole.tif");
    // Only the first 12 bytes of the whole file are kept.
    std::ofstream("cut.tif", std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), 12);
    std::filesystem::remove("whole.tif");
    std::ofstream("garbage.tif", std::ios::binary) << "II*\0garbage that is not a directory";
    std::ofstream("empty.tif", std::ios::binary) << "";
    // Taken after the inputs exist, so each failed run must leave the folder exactly as it was.
    const std::set<std::string> before = Files();
    for (const char* input : {"cut.tif", "garbage.tif", "empty.tif", "missing.tif"}) {
        EXPECT_NE(Run({input, "out.bmp"}), 0) << input;
        EXPECT_EQ(Files(), before) << input << ": no output, no temporary file";
    }
}

// A colour page whose strips are random bytes cannot be decoded: the converter fails and writes
// nothing, as for a grey page with the same strips.
TEST_F(ReadTifTest, PageWithUndecodableStripsFailsAndLeavesNoOutput) {
    for (const std::uint16_t samples : {3, 1}) {
        for (const std::uint16_t compression : {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
            // Labels any failure with the sample count and compression number.
            SCOPED_TRACE(std::to_string(samples) + " " + std::to_string(compression));
            dibtest::TiffPage page;
            page.width = 16;
            page.height = 8;
            page.samples = samples;
            page.photometric = samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
            page.compression = compression;
            ASSERT_TRUE(
                dibtest::WriteTiffWithStoredStrips("in.tif", page, {dibtest::RandomBytes(200, compression)}));
            // Exactly 1, the code for an unreadable TIFF, for colour and grey pages alike under
            // both compressions.
            EXPECT_EQ(Run({"in.tif", "out.bmp"}), 1);
            EXPECT_EQ(Files(), std::set<std::string>{"in.tif"}) << "no output, no temporary file";
        }
    }
}

// A 232-byte page of 18178 x 2629 pixels in a compression that no codec here decodes fails before
// anything is made for it.
TEST_F(ReadTifTest, PageInACompressionWithoutACodecFailsCheaply) {
    std::filesystem::copy_file(
        std::string(ORVEX_SOURCE_DIR) + "/tests/tools/fixtures/tif-unknown-compression.tif", "in.tif");
    long peakMb = -1;
    EXPECT_EQ(Run({"in.tif", "out.bmp"}, &peakMb), 1);
    EXPECT_EQ(Files(), std::set<std::string>{"in.tif"}) << "no output, no temporary file";
    // peakMb stays -1 unless the run exited normally.
    EXPECT_GE(peakMb, 0);
    EXPECT_LT(peakMb, 100) << "memory was taken for the page";
}

TEST_F(ReadTifTest, UnwritableOutputFailsAndLeavesNothing) {
    ASSERT_TRUE(WriteTiff("in.tif", {1, 1, 8, 1, PHOTOMETRIC_MINISBLACK, {1}, {}, {}, {}}));
    // The output's folder does not exist.
    EXPECT_NE(Run({"in.tif", "no-such-folder/out.bmp"}), 0);
    std::filesystem::create_directory("out.bmp"); // a folder stands where the file would go
    EXPECT_NE(Run({"in.tif", "out.bmp"}), 0);
    // Neither failure added a file, and the folder standing at out.bmp is left in place.
    EXPECT_EQ(Files(), (std::set<std::string>{"in.tif", "out.bmp"}));
    EXPECT_TRUE(std::filesystem::is_directory("out.bmp"));
}

TEST_F(ReadTifTest, OutputThatIsALinkStaysALink) {
    std::filesystem::create_directory("shared");
    std::ofstream("shared/edit_t.bmp") << "old";
    // The link target is resolved from the link's own folder, the working directory here.
    std::filesystem::create_symlink("shared/edit_t.bmp", "out.bmp");
    ASSERT_TRUE(WriteTiff("in.tif", {1, 1, 8, 1, PHOTOMETRIC_MINISBLACK, {77}, {}, {}, {}}));
    ASSERT_EQ(Run({"in.tif", "out.bmp"}), 0);
    // The new bitmap must reach the file the link points to, and out.bmp must still be a link.
    EXPECT_TRUE(std::filesystem::is_symlink("out.bmp"));
    Bmp bmp;
    ASSERT_TRUE(ParseBmp(ReadAll("shared/edit_t.bmp"), bmp));
    EXPECT_EQ(bmp.At(0, 0), 77u);
}

TEST_F(ReadTifTest, NamedPipeAsInputFailsWithoutWaiting) {
    ASSERT_TRUE(testsupport::MakeNamedPipe("pipe.tif"));
    int code = 0;
    // Opening a FIFO for reading blocks until a writer appears, so the converter must fail with 1
    // instead of waiting.
    EXPECT_TRUE(testsupport::ReturnsWithin([&] { code = Run({"pipe.tif", "out.bmp"}); }, "pipe.tif"));
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(std::filesystem::exists("out.bmp"));
}

TEST_F(ReadTifTest, WrongCommandLineIsRefused) {
    // Exit code 2 for no arguments, one argument, a third argument, or an empty output name.
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"in.tif"}), 2);
    EXPECT_EQ(Run({"in.tif", "out.bmp", "extra"}), 2);
    EXPECT_EQ(Run({"in.tif", ""}), 2);
}

} // namespace
