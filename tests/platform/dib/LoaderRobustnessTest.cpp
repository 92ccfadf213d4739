// Damaged files of every format: random byte changes and cuts of valid files must either fail or give
// a well-formed picture, never crash or read out of bounds (the test build runs under AddressSanitizer).

#include "DibTestSupport.h"
#include "LibraryFixtures.h"

#include "platform/dib/ImageLoaders.h"

#include <random>

using namespace dibtest;

namespace {

class DamagedFiles : public ScratchDir {
protected:
    // Loads `count` damaged variants of `good` with `load`; checks each result is failure or well formed.
    template <typename Load>
    void Survive(const std::string& good, const char* ext, Load load, unsigned seed) {
        std::mt19937 rng(seed);
        const std::string path = std::string("damaged") + ext;
        for (int i = 0; i < 300; ++i) {
            std::string bytes = good;
            const int changes = 1 + static_cast<int>(rng() % 8);
            for (int c = 0; c < changes; ++c) {
                const std::size_t at = rng() % bytes.size();
                // Mostly early bytes, where the headers are.
                const std::size_t pos = (rng() & 1) ? at % std::min<std::size_t>(bytes.size(), 64) : at;
                bytes[pos] = static_cast<char>(rng());
            }
            if (rng() % 4 == 0)
                bytes.resize(rng() % bytes.size());
            Put(path, bytes);
            CDib* dib = nullptr;
            const bool ok = load(path, dib);
            if (!ok)
                continue;
            ASSERT_NE(dib, nullptr);
            EXPECT_TRUE(dib->GetBitCount() == 8 || dib->GetBitCount() == 24) << ext << " variant " << i;
            EXPECT_GT(dib->GetWidth(), 0);
            EXPECT_GT(dib->GetHeight(), 0);
        }
    }
    template <typename Loader> static auto With() {
        return [](const std::string& path, CDib*& dib) {
            static Loader loader; // keeps the picture alive until the next load
            const bool ok = loader.Load(path);
            dib = loader.GetDib();
            return ok;
        };
    }
};

} // namespace

TEST_F(DamagedFiles, BmpLoadSurvives) {
    CDib picture = MakePicture(8, 9, 5, [](int x, int y) { return Grey(static_cast<std::uint32_t>(x * y)); });
    ASSERT_TRUE(picture.Save("good.bmp"));
    Survive(
        Get("good.bmp"), ".bmp",
        [](const std::string& path, CDib*& dib) {
            static CDib loaded;
            dib = &loaded;
            return loaded.Load(path);
        },
        1);
}

TEST_F(DamagedFiles, JpegLoadSurvives) {
    ASSERT_TRUE(WriteJpeg("good.jpg", 24, 16, JCS_RGB, 3, [](int x, int y, int s) {
        return static_cast<std::uint32_t>(x * 9 + y * 5 + s * 50);
    }));
    Survive(Get("good.jpg"), ".jpg", With<CJpeg>(), 2);
}

TEST_F(DamagedFiles, TifLoadSurvives) {
    TiffPage page;
    page.width = 12;
    page.height = 7;
    page.bits = 8;
    page.samples = 3;
    page.photometric = PHOTOMETRIC_RGB;
    page.compression = COMPRESSION_LZW;
    page.sample = [](int x, int y, int s) { return static_cast<std::uint32_t>(x * 20 + y * 3 + s); };
    ASSERT_TRUE(WriteTiff("good.tif", {page}));
    Survive(Get("good.tif"), ".tif", With<CTif>(), 3);
}

TEST_F(DamagedFiles, GifLoadSurvives) {
    GifFrame frame;
    frame.width = 12;
    frame.height = 9;
    frame.interlace = true;
    frame.index = [](int x, int y) { return (x * 3 + y) % 16; };
    std::vector<std::uint32_t> map;
    for (std::uint32_t i = 0; i < 16; ++i)
        map.push_back(i * 0x0F0A05u);
    ASSERT_TRUE(WriteGif("good.gif", map, {frame}));
    Survive(Get("good.gif"), ".gif", With<CGif>(), 4);
}

TEST_F(DamagedFiles, PcxAndTgaLoadSurvive) {
    // Minimal valid files written by hand: an 8-bit run-length PCX and a run-length TGA.
    std::string pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    pcx[8] = 7;  // xMax: 8 pixels
    pcx[10] = 3; // yMax: 4 rows
    pcx[65] = 1;
    pcx[66] = 8;
    for (int y = 0; y < 4; ++y)
        pcx += std::string("\xC4\x10\x01\x02\xC2\x33", 6);
    pcx.push_back(0x0C);
    for (int i = 0; i < 768; ++i)
        pcx.push_back(static_cast<char>(i * 7));
    Survive(pcx, ".pcx", With<CPcx>(), 5);

    std::string tga(18, '\0');
    tga[2] = 10;
    tga[12] = 6; // 6 x 4, 24-bit
    tga[14] = 4;
    tga[16] = 24;
    tga[17] = 0x20;
    for (int i = 0; i < 4; ++i)
        tga += std::string("\x82\x10\x20\x30\x02\x01\x02\x03\x04\x05\x06\x07\x08\x09", 14);
    Survive(tga, ".tga", With<CTga>(), 6);
}
