// CJpeg: files written by libjpeg itself, truncated and hostile files, and the save round trip.

#include "DibTestSupport.h"
#include "LibraryFixtures.h"

#include "platform/dib/ImageLoaders.h"

#include "tests/support/ScriptedJpeg.h"

#include <cstdlib>

using namespace dibtest;

namespace {

constexpr int kW = 37, kH = 21; // neither a multiple of 8 nor of 16

// Flat 16 x 16 blocks survive JPEG nearly unchanged.
std::uint32_t BlockColour(int x, int y) {
    const int b = (x / 16) + 3 * (y / 16);
    static const std::uint32_t colours[] = {0xC02020, 0x20C020, 0x2020C0, 0xE0E0E0, 0x303030, 0x808000};
    return colours[b % 6];
}
std::uint32_t BlockGrey(int x, int y) {
    return Grey(static_cast<std::uint32_t>(40 + 50 * ((x / 16 + y / 16) % 4)));
}

// Largest channel difference against f; -1 on a size mismatch.
int MaxDifference(const CDib& dib, int w, int h, const PixelFn& f) {
    if (dib.GetWidth() != w || dib.GetHeight() != h)
        return -1;
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = PixelAt(dib, x, y), b = f(x, y);
            for (int s = 0; s < 24; s += 8)
                worst = std::max(
                    worst, std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)));
        }
    return worst;
}

double MeanDifference(const CDib& a, const CDib& b) {
    double sum = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) {
            const std::uint32_t p = PixelAt(a, x, y), q = PixelAt(b, x, y);
            for (int s = 0; s < 24; s += 8)
                sum += std::abs(static_cast<int>((p >> s) & 0xFF) - static_cast<int>((q >> s) & 0xFF));
        }
    return sum / (3.0 * a.GetWidth() * a.GetHeight());
}

SampleFn Rgb(const PixelFn& f) {
    return [f](int x, int y, int s) { return (f(x, y) >> (16 - 8 * s)) & 0xFF; };
}

struct JpegCase {
    const char* name;
    J_COLOR_SPACE space;
    int components;
    SampleFn sample;
    bool progressive;
    int bits;
    PixelFn expected;
};

// Files of every colour layout the loader reads, with what each loads as.
std::vector<JpegCase> LoadableFiles() {
    return {
        {"grey", JCS_GRAYSCALE, 1, [](int x, int y, int) { return BlockGrey(x, y) & 0xFF; }, false, 8,
         BlockGrey},
        {"colour", JCS_RGB, 3, Rgb(BlockColour), false, 24, BlockColour},
        {"progressive colour", JCS_RGB, 3, Rgb(BlockColour), true, 24, BlockColour},
        {"progressive grey", JCS_GRAYSCALE, 1, [](int x, int y, int) { return BlockGrey(x, y) & 0xFF; }, true,
         8, BlockGrey},
        // Adobe CMYK stores 255 - ink: (255, 0, 0, 255) is no cyan, full magenta and yellow, no black: red.
        {"Adobe CMYK", JCS_CMYK, 4,
         [](int x, int, int s) {
             const std::uint32_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
             return x < 16 ? red[s] : blue[s];
         },
         false, 24, [](int x, int) { return x < 16 ? 0xFF0000u : 0x0000FFu; }},
    };
}

class JpegFiles : public ScratchDir {};

} // namespace

TEST_F(JpegFiles, GreyColourProgressiveAndCmykFilesLoad) {
    for (const JpegCase& c : LoadableFiles()) {
        ASSERT_TRUE(WriteJpeg("in.jpg", kW, kH, c.space, c.components, c.sample, 100, c.progressive))
            << c.name;
        CJpeg jpeg;
        ASSERT_TRUE(jpeg.Load("in.jpg")) << c.name;
        EXPECT_EQ(jpeg.GetDib()->GetBitCount(), c.bits) << c.name;
        const int diff = MaxDifference(*jpeg.GetDib(), kW, kH, c.expected);
        EXPECT_GE(diff, 0) << c.name;
        EXPECT_LE(diff, 6) << c.name;
    }
}

TEST_F(JpegFiles, TruncatedAndHostileFilesFail) {
    // Noise does not compress, so every cut lands in the picture data.
    ASSERT_TRUE(WriteJpeg("noise.jpg", 64, 48, JCS_RGB, 3, [](int x, int y, int s) {
        return static_cast<std::uint32_t>((x * 73 + y * 151 + s * 37) * 2654435761u >> 24);
    }));
    const std::string good = Get("noise.jpg");
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"two bytes", good.substr(0, 2)},
        {"header cut", good.substr(0, 100)},
        {"half", good.substr(0, good.size() / 2)},
        {"most", good.substr(0, good.size() * 9 / 10)},
        {"not a JPEG", std::string(500, 'x')},
    };
    // Frame size 60000 x 60000 in the SOF0 marker.
    std::string huge = good;
    const std::size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (std::size_t at : {sof + 5, sof + 7}) {
        huge[at] = static_cast<char>(0xEA);
        huge[at + 1] = static_cast<char>(0x60);
    }
    files.emplace_back("60000 x 60000", huge);
    for (const auto& [name, data] : files) {
        Put("bad.jpg", data);
        CJpeg jpeg;
        EXPECT_FALSE(jpeg.Load("bad.jpg")) << name;
        EXPECT_TRUE(jpeg.GetDib() == nullptr || jpeg.GetDib()->IsEmpty()) << name;
    }
    CJpeg jpeg;
    EXPECT_FALSE(jpeg.Load("absent.jpg"));
}

// The arithmetic decoder codes lost data as zeros without a warning, so a damaged arithmetic-coded
// file would load as garbage: every arithmetic-coded frame fails, whole ones too, and so does a
// baseline file whose frame marker was turned into an arithmetic one. The same pictures coded with
// Huffman tables load (above).
TEST_F(JpegFiles, ArithmeticCodedFilesFail) {
    for (const JpegCase& c : LoadableFiles()) {
        ASSERT_TRUE(WriteJpeg("in.jpg", kW, kH, c.space, c.components, c.sample, 90, c.progressive, true))
            << c.name;
        CJpeg jpeg;
        EXPECT_FALSE(jpeg.Load("in.jpg")) << c.name;
    }
    ASSERT_TRUE(WriteJpeg("baseline.jpg", kW, kH, JCS_GRAYSCALE, 1,
                          [](int x, int y, int) { return BlockGrey(x, y) & 0xFF; }));
    std::string file = Get("baseline.jpg");
    const std::size_t frame = file.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    file[frame + 1] = static_cast<char>(0xC9);
    Put("marker.jpg", file);
    CJpeg jpeg;
    EXPECT_FALSE(jpeg.Load("marker.jpg"));
    EXPECT_TRUE(jpeg.GetDib() == nullptr || jpeg.GetDib()->IsEmpty());
}

// Each scan of a progressive frame can cost the decoder a pass over every block; a frame of more
// scans than encoders write fails before it is decoded, one of as many as that loads.
TEST_F(JpegFiles, AProgressiveFrameOfMoreThanAHundredScansFails) {
    for (const int scans : {100, 101}) {
        SCOPED_TRACE(scans);
        Put("scans.jpg", testsupport::ScriptedProgressiveJpeg(kW, kH, scans, [](int x, int y) {
                return std::uint8_t(BlockGrey(x, y) & 0xFF);
            }));
        CJpeg jpeg;
        ASSERT_EQ(jpeg.Load("scans.jpg"), scans == 100);
        if (scans == 100) {
            EXPECT_LE(MaxDifference(*jpeg.GetDib(), kW, kH, BlockGrey), 6);
        }
    }
}

TEST_F(JpegFiles, SaveRoundTripKeepsSizeFormatAndLooks) {
    for (int bits : {8, 24}) {
        const CDib picture = MakePicture(bits, 61, 43, [](int x, int y) {
            return static_cast<std::uint32_t>((x * 4) << 16 | (y * 5) << 8 | (x + y) * 2);
        });
        // As the exporter does: the saver gets a copy of the picture as its own and saves with no other.
        CJpeg saver;
        saver.m_pDib = picture.Clone();
        ASSERT_TRUE(saver.Save("out.jpg", nullptr, 1, 75)) << bits;
        CJpeg loader;
        ASSERT_TRUE(loader.Load("out.jpg")) << bits;
        const CDib& back = *loader.GetDib();
        ASSERT_EQ(back.GetWidth(), 61);
        ASSERT_EQ(back.GetHeight(), 43);
        EXPECT_EQ(back.GetBitCount(), bits);
        EXPECT_LT(MeanDifference(picture, back), 3.0) << bits;
        EXPECT_GT(PixelAt(back, 60, 0), PixelAt(back, 0, 42)); // upright: the top-right is the bright corner
    }
}

TEST_F(JpegFiles, SaveTakesAnExplicitPictureAndRefusesNone) {
    const CDib picture = MakePicture(24, 8, 8, [](int, int) { return 0x336699u; });
    CJpeg saver;
    EXPECT_FALSE(saver.Save("none.jpg", nullptr, 1, 75)); // no picture of its own
    EXPECT_FALSE(std::filesystem::exists("none.jpg"));
    const CDib empty;
    EXPECT_FALSE(saver.Save("empty.jpg", &empty, 1, 75));
    EXPECT_FALSE(saver.Save("no-folder/x.jpg", &picture, 1, 75));
    ASSERT_TRUE(saver.Save("given.jpg", &picture, 1, 75));
    CJpeg loader;
    ASSERT_TRUE(loader.Load("given.jpg"));
    EXPECT_LE(MaxDifference(*loader.GetDib(), 8, 8, [](int, int) { return 0x336699u; }), 3);
}
