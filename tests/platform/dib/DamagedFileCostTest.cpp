// Damaged files that fuzzing found, as small fixtures made here: each fails, and fails cheaply. A tiny
// file claiming a huge picture is refused before the picture is made, which the memory its load takes
// shows (measured in a child process, so that earlier tests' peaks do not count).

#include "DibTestSupport.h"
#include "LibraryFixtures.h"

#include "platform/dib/ImageLoaders.h"

#include "tests/support/ChildRun.h"
#include "tests/support/ProgressiveJpeg.h"

#include <functional>
#include <optional>

using namespace dibtest;

namespace {

struct LoadCost {
    bool loaded = true;
    long growthMb = -1; // growth of the peak resident memory during the load
};

// Runs `load` in a child process; whether it loaded and how much its peak memory grew.
LoadCost CostOf(const std::function<bool()>& load) {
    const std::optional<testsupport::MeasuredRun> run =
        testsupport::RunMeasuredInChild([&load] { return std::string(load() ? "loaded" : "failed"); });
    if (!run)
        return {};
    return {run->text == "loaded", run->growthMb};
}

template <typename Loader> std::function<bool()> Loading(const std::string& path) {
    return [path] {
        Loader loader;
        return loader.Load(path);
    };
}

std::string Be16(std::uint32_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}
std::string Le16s(std::uint32_t v) {
    std::string s;
    Le16(s, v);
    return s;
}

// A 160-byte TIFF claiming an 11000 x 11000 LZW colour page held in one 20-byte strip.
std::string HugeTiff() {
    std::string t = "II";
    Le16(t, 42);
    Le32(t, 8);
    const std::uint32_t bitsAt = 8 + 2 + 10 * 12 + 4, dataAt = bitsAt + 6;
    Le16(t, 10);
    auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value) {
        Le16(t, tag);
        Le16(t, type);
        Le32(t, count);
        Le32(t, value); // a short value sits in the first two bytes, little-endian
    };
    entry(256, 4, 1, 11000);  // ImageWidth
    entry(257, 4, 1, 11000);  // ImageLength
    entry(258, 3, 3, bitsAt); // BitsPerSample 8, 8, 8
    entry(259, 3, 1, 5);      // LZW
    entry(262, 3, 1, 2);      // RGB
    entry(273, 4, 1, dataAt); // StripOffsets
    entry(277, 3, 1, 3);      // SamplesPerPixel
    entry(278, 4, 1, 11000);  // RowsPerStrip
    entry(279, 4, 1, 20);     // StripByteCounts
    entry(284, 3, 1, 1);      // contiguous samples
    Le32(t, 0);
    for (int i = 0; i < 3; ++i)
        Le16(t, 8);
    t += std::string(20, '\x80');
    return t;
}

// A 24-bit run-length PCX of 13000 x 13000 pixels with 10 bytes of data.
std::string HugePcx() {
    std::string pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    pcx.replace(8, 2, Le16s(12999));
    pcx.replace(10, 2, Le16s(12999));
    pcx[65] = 3;
    pcx.replace(66, 2, Le16s(13000));
    for (int i = 0; i < 5; ++i)
        pcx += std::string("\xFF\x10", 2);
    return pcx;
}

// A 24-bit TGA of 13000 x 13000 pixels with 10 bytes of data, plain or run-length.
std::string HugeTga(int type) {
    std::string tga(18, '\0');
    tga[2] = static_cast<char>(type);
    tga.replace(12, 2, Le16s(13000));
    tga.replace(14, 2, Le16s(13000));
    tga[16] = 24;
    tga[17] = 0x20;
    return tga + std::string(10, '\xFF');
}

// A GIF whose 13000 x 13000 frame of two colours has four bytes of data.
std::string HugeGif() {
    std::string gif = "GIF89a";
    Le16(gif, 13000);
    Le16(gif, 13000);
    gif += std::string("\x80\x00\x00", 3);             // a global table of two colours
    gif += std::string("\xFF\x00\x00\x00\xFF\x00", 6); // red, green
    gif += ",";
    Le16(gif, 0);
    Le16(gif, 0);
    Le16(gif, 13000);
    Le16(gif, 13000);
    gif += std::string("\x00\x02\x04\x84\x8F\xA9\xCB\x00;", 9); // code size 2, one sub-block, end
    return gif;
}

using DamagedFileCost = ScratchDir;

TEST_F(DamagedFileCost, TinyFilesClaimingHugePicturesFailBeforeThePictureIsMade) {
    // Valid grey JPEG files whose frame headers now claim 12000 x 12000 pixels, and 30000 x 17800
    // for an arithmetic-coded one (no least size holds such a frame to its data).
    const auto claimingHugeSize = [&](const char* path, bool arithmetic, std::uint32_t width,
                                      std::uint32_t height) {
        ASSERT_TRUE(WriteJpeg(
            "small.jpg", 16, 16, JCS_GRAYSCALE, 1, [](int x, int y, int) { return x * 16 + y; }, 100, false,
            arithmetic));
        std::string jpeg = Get("small.jpg");
        const std::size_t frame = jpeg.find(arithmetic ? "\xFF\xC9" : "\xFF\xC0");
        ASSERT_NE(frame, std::string::npos);
        jpeg.replace(frame + 5, 2, Be16(height));
        jpeg.replace(frame + 7, 2, Be16(width));
        Put(path, jpeg);
    };
    claimingHugeSize("huge.jpg", false, 12000, 12000);
    claimingHugeSize("huge-arith.jpg", true, 30000, 17800);
    Put("huge.tif", HugeTiff());
    Put("huge.pcx", HugePcx());
    Put("huge.tga", HugeTga(2));
    Put("huge-rle.tga", HugeTga(10));
    Put("huge.gif", HugeGif());
    const std::vector<std::pair<const char*, std::function<bool()>>> files = {
        {"jpeg", Loading<CJpeg>("huge.jpg")}, {"arithmetic jpeg", Loading<CJpeg>("huge-arith.jpg")},
        {"tiff", Loading<CTif>("huge.tif")},  {"pcx", Loading<CPcx>("huge.pcx")},
        {"tga", Loading<CTga>("huge.tga")},   {"rle tga", Loading<CTga>("huge-rle.tga")},
        {"gif", Loading<CGif>("huge.gif")},
    };
    for (const auto& [name, load] : files) {
        SCOPED_TRACE(name);
        const LoadCost cost = CostOf(load);
        ASSERT_GE(cost.growthMb, 0) << "the child did not report";
        EXPECT_FALSE(cost.loaded);
        EXPECT_LT(cost.growthMb, 64) << "megabytes taken by refusing a file of a few hundred bytes";
    }
}

// Progressive files of a hundred kilobytes that cost the decoder a gigabyte, or a pass over every block
// of a large frame for each of their scans: a colour frame whose data codes only its smallest
// component, and a grey one of 200 scans of empty blocks.
TEST_F(DamagedFileCost, ProgressiveFramesThatCannotBeWholeOrHaveTooManyScansFailBeforeDecoding) {
    using testsupport::ProgressiveStream;
    Put("uncoded.jpg", ProgressiveStream({13376, 13376, {{4, 4, false}, {1, 1, true}, {1, 1, false}}, 0}));
    Put("scans.jpg", ProgressiveStream({7150, 7150, {{}}, 200}));
    for (const char* path : {"uncoded.jpg", "scans.jpg"}) {
        SCOPED_TRACE(path);
        const LoadCost cost = CostOf(Loading<CJpeg>(path));
        ASSERT_GE(cost.growthMb, 0) << "the child did not report";
        EXPECT_FALSE(cost.loaded);
        EXPECT_LT(cost.growthMb, 64) << "megabytes taken by refusing the file";
    }
}

// A JPEG whose data stops at a marker part way through its scan used to load with its lower part
// flat grey.
TEST_F(DamagedFileCost, JpegWhoseDataStopsAtAMarkerFails) {
    ASSERT_TRUE(WriteJpeg("good.jpg", 64, 64, JCS_GRAYSCALE, 1, [](int x, int y, int) {
        return static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFF);
    }));
    std::string jpeg = Get("good.jpg");
    CJpeg good;
    ASSERT_TRUE(good.Load("good.jpg"));
    const std::size_t scan = jpeg.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    Put("cut.jpg", jpeg.substr(0, scan + (jpeg.size() - scan) / 2) + "\xFF\xD9");
    Put("ended.jpg", jpeg.substr(0, scan + (jpeg.size() - scan) / 2));
    for (const char* path : {"cut.jpg", "ended.jpg"}) {
        CJpeg loader;
        EXPECT_FALSE(loader.Load(path)) << path;
        EXPECT_TRUE(loader.GetDib() == nullptr || loader.GetDib()->IsEmpty()) << path;
    }
}

} // namespace
