// The TIFF files of scans: every grey and colour depth read back by libtiff, the temporary file
// and its rename, and the formats that cannot be written.

#include "ScanTestSupport.h"

#include "platform/scan/ScanTiffWriter.h"

#include <fstream>

#include <sys/stat.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

class ScanTiffWriterTest : public ScanScratchDir {};

struct FormatCase {
    const char* label;
    ScanFrameFormat format;
    int depth;
    std::int32_t width;
    std::size_t lineBytes;    // as delivered, with padding
    std::vector<Bytes> lines; // in the scanner's layout
    std::uint16_t bits, samples, photometric;
    std::vector<Bytes> rows; // as libtiff reads them back
};

Bytes HostBytes(std::initializer_list<std::uint16_t> samples) {
    Bytes bytes;
    for (std::uint16_t s : samples) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&s);
        bytes.insert(bytes.end(), p, p + 2);
    }
    return bytes;
}

TEST_F(ScanTiffWriterTest, WritesEveryGreyAndColourDepth) {
    const std::vector<FormatCase> cases{
        // 10 pixels of 1 bit: 2 bytes a line (plus one byte of padding); 1 is black, as in TIFF min-is-white.
        {"grey 1",
         ScanFrameFormat::Gray,
         1,
         10,
         3,
         {{0xF0, 0x40, 0xEE}, {0x0F, 0x80, 0xEE}},
         1,
         1,
         PHOTOMETRIC_MINISWHITE,
         {{0xF0, 0x40}, {0x0F, 0x80}}},
        {"grey 8",
         ScanFrameFormat::Gray,
         8,
         3,
         4,
         {{0, 128, 255, 9}, {1, 2, 3, 9}},
         8,
         1,
         PHOTOMETRIC_MINISBLACK,
         {{0, 128, 255}, {1, 2, 3}}},
        {"grey 16",
         ScanFrameFormat::Gray,
         16,
         2,
         4,
         {HostBytes({0x0102, 0xFFFF}), HostBytes({0, 0x8000})},
         16,
         1,
         PHOTOMETRIC_MINISBLACK,
         {HostBytes({0x0102, 0xFFFF}), HostBytes({0, 0x8000})}},
        {"colour 8",
         ScanFrameFormat::Rgb,
         8,
         2,
         8,
         {{10, 20, 30, 40, 50, 60, 7, 7}},
         8,
         3,
         PHOTOMETRIC_RGB,
         {{10, 20, 30, 40, 50, 60}}},
        {"colour 16",
         ScanFrameFormat::Rgb,
         16,
         1,
         6,
         {HostBytes({1, 2, 0xFFFF})},
         16,
         3,
         PHOTOMETRIC_RGB,
         {HostBytes({1, 2, 0xFFFF})}},
        // 1 bit colour: a red, a green and a blue byte per 8 pixels; 1 is full intensity; written as 8 bits.
        {"colour 1",
         ScanFrameFormat::Rgb,
         1,
         3,
         3,
         {{0x80, 0x40, 0xE0}},
         8,
         3,
         PHOTOMETRIC_RGB,
         {{255, 0, 255, 0, 255, 255, 0, 0, 255}}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScanImageFormat format{c.format, c.depth, c.width, c.lineBytes, 300};
        auto writer = ScanTiffWriter::Create("scan_t.tif", format);
        ASSERT_TRUE(writer);
        for (const Bytes& line : c.lines)
            ASSERT_TRUE(writer->WriteLine(line.data()));
        ASSERT_TRUE(writer->Commit());
        writer.reset();
        EXPECT_EQ(Files(), std::vector<std::string>{"scan_t.tif"}); // no temporary left
        const auto image = ReadTiff("scan_t.tif");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(image->height, c.lines.size());
        EXPECT_EQ(image->bits, c.bits);
        EXPECT_EQ(image->samples, c.samples);
        EXPECT_EQ(image->photometric, c.photometric);
        EXPECT_FLOAT_EQ(image->xdpi, 300.f);
        EXPECT_EQ(image->rows, c.rows);
    }
}

TEST_F(ScanTiffWriterTest, AnUnfinishedOrEmptyScanLeavesTheOldFileWhole) {
    std::ofstream("scan_t.tif") << "old";
    const ScanImageFormat format{ScanFrameFormat::Gray, 8, 4, 4, 0};
    {
        auto writer = ScanTiffWriter::Create("scan_t.tif", format);
        ASSERT_TRUE(writer);
        const Bytes line{1, 2, 3, 4};
        ASSERT_TRUE(writer->WriteLine(line.data()));
        // destroyed without Commit: a scan that failed half-way
    }
    {
        auto writer = ScanTiffWriter::Create("scan_t.tif", format);
        ASSERT_TRUE(writer);
        EXPECT_FALSE(writer->Commit()); // no line at all
        EXPECT_FALSE(writer->Commit());
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"scan_t.tif"});
    std::ifstream in("scan_t.tif");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
}

// The scan file is made as any new file (0666 less the umask), and a replaced one keeps its own
// permissions.
TEST_F(ScanTiffWriterTest, PermissionsFollowTheUmaskOrTheReplacedFile) {
    const ScanImageFormat format{ScanFrameFormat::Gray, 8, 4, 4, 0};
    const Bytes line{1, 2, 3, 4};
    auto scan = [&](const char* path) {
        auto writer = ScanTiffWriter::Create(path, format);
        return writer && writer->WriteLine(line.data()) && writer->Commit();
    };
    auto mode = [](const char* path) {
        struct stat st {};
        return ::stat(path, &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    const mode_t previous = ::umask(027);
    const bool fresh = scan("new.tif");
    ::umask(previous);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(mode("new.tif"), 0640u);

    std::ofstream("kept.tif") << "old";
    ASSERT_EQ(::chmod("kept.tif", 0604), 0);
    ASSERT_TRUE(scan("kept.tif"));
    EXPECT_EQ(mode("kept.tif"), 0604u);
}

TEST_F(ScanTiffWriterTest, RefusesFormatsThatCannotBeWritten) {
    const std::vector<ScanImageFormat> bad{
        {ScanFrameFormat::Gray, 4, 10, 10, 0}, // 4 bits
        {ScanFrameFormat::Gray, 8, 0, 10, 0},  // no width
        {ScanFrameFormat::Gray, 8, -3, 10, 0},
        {ScanFrameFormat::Rgb, 8, 10, 29, 0}, // line shorter than 10 pixels
        {ScanFrameFormat::Gray, 1, 17, 2, 0}, // 17 pixels need 3 bytes
        {ScanFrameFormat::Gray, 8, ScanTiffWriter::kMaxSide + 1, 70000, 0},
    };
    for (const ScanImageFormat& f : bad)
        EXPECT_FALSE(ScanTiffWriter::Create("scan_t.tif", f))
            << f.depth << " " << f.width << " " << f.lineBytes;
    EXPECT_TRUE(Files().empty());
    // A folder that does not exist gives no writer.
    EXPECT_FALSE(ScanTiffWriter::Create("missing/scan_t.tif", {ScanFrameFormat::Gray, 8, 4, 4, 0}));
}

} // namespace
