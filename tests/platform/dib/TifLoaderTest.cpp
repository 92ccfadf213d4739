// CTif: files written by libtiff itself in every organisation the loader reads, and bad files.

#include "DibTestSupport.h"
#include "LibraryFixtures.h"

#include "platform/dib/ImageLoaders.h"

using namespace dibtest;

namespace {

// Writes TIFF files through libtiff in many layouts and checks the picture that CTif loads from
// each, including damaged and unreadable files. Page fills the common TiffPage fields, and cases
// then set planar layout, compression, tiling, orientation, colour map, sample range or sample
// format. WriteTiff writes the pages, and each case compares the bit count and every pixel of the
// first page against an expected function in top-down order. Map16 and Table build the palettes,
// and Colour gives the RGB values that the sample functions split into channels. Some tests reopen
// or overwrite strips directly so that decoding fails inside one strip.
std::vector<std::uint16_t> Map16(const std::vector<std::uint32_t>& colours, int shift) {
    std::vector<std::uint16_t> m(colours.size() * 3);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        m[i] = static_cast<std::uint16_t>(((colours[i] >> 16) & 0xFF) << shift |
                                          (shift ? (colours[i] >> 16) & 0xFF : 0));
        m[colours.size() + i] = static_cast<std::uint16_t>(((colours[i] >> 8) & 0xFF) << shift |
                                                           (shift ? (colours[i] >> 8) & 0xFF : 0));
        m[2 * colours.size() + i] =
            static_cast<std::uint16_t>((colours[i] & 0xFF) << shift | (shift ? colours[i] & 0xFF : 0));
    }
    return m;
}

// Spreads n entries evenly from 0 to 255: i * 255 / (n - 1), so n = 16 gives steps of 17. n must
// be at least 2, or the division is by zero. Colour entries set red to v, green to 255 - v and
// blue to 3v modulo 256.
std::vector<std::uint32_t> Table(int n, bool grey) {
    std::vector<std::uint32_t> t;
    for (int i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint32_t>(i * 255 / (n - 1));
        t.push_back(grey ? Grey(v) : (v << 16) | ((255 - v) << 8) | ((v * 3) & 0xFF));
    }
    return t;
}

std::uint32_t Colour(int x, int y) {
    return static_cast<std::uint32_t>((x * 13) << 16 | (y * 11) << 8 | ((x * y) & 0xFF));
}

struct Case {
    const char* name;
    std::vector<TiffPage> pages;
    int bits;
    PixelFn expected;
};

// Fields not set here keep their TiffPage defaults until a case changes them.
TiffPage Page(std::uint32_t w, std::uint32_t h, std::uint16_t bits, std::uint16_t samples,
              std::uint16_t photometric, SampleFn sample) {
    TiffPage p;
    p.width = w;
    p.height = h;
    p.bits = bits;
    p.samples = samples;
    p.photometric = photometric;
    p.sample = std::move(sample);
    return p;
}

class TifFiles : public ScratchDir {};

} // namespace

TEST_F(TifFiles, EveryOrganisationGivesItsPixels) {
    // level gives 8-bit greys, and idx(mod) gives palette or grey indices (x + 3y) % mod for every
    // sample.
    auto level = [](int x, int y) { return static_cast<std::uint32_t>((x * 23 + y * 41) % 256); };
    auto idx = [](int mod) {
        return [mod](int x, int y, int) { return static_cast<std::uint32_t>((x + 3 * y) % mod); };
    };
    const auto colours256 = Table(256, false), greys256 = Table(256, true), colours16 = Table(16, false);
    std::vector<Case> cases;
    cases.push_back(
        {"grey 8-bit",
         {Page(5, 3, 8, 1, PHOTOMETRIC_MINISBLACK, [&](int x, int y, int) { return level(x, y); })},
         8,
         [&](int x, int y) { return Grey(level(x, y)); }});
    cases.push_back(
        {"grey 8-bit min-is-white",
         {Page(5, 3, 8, 1, PHOTOMETRIC_MINISWHITE, [&](int x, int y, int) { return level(x, y); })},
         8,
         [&](int x, int y) { return Grey(255 - level(x, y)); }});
    // Width 11 leaves the second byte of each one-bit row part-filled. Under min-is-white a set
    // bit is black, so the expected picture is black where (x + y) % 3 == 0.
    cases.push_back({"bilevel min-is-white",
                     {Page(11, 3, 1, 1, PHOTOMETRIC_MINISWHITE,
                           [](int x, int y, int) { return std::uint32_t((x + y) % 3 == 0); })},
                     8,
                     [](int x, int y) { return (x + y) % 3 == 0 ? 0u : Grey(255); }});
    // With width 7 the last 4-bit byte of each row is half-used. Multiplying by 17 stretches 0..15
    // onto 0..255.
    cases.push_back({"grey 4-bit", {Page(7, 3, 4, 1, PHOTOMETRIC_MINISBLACK, idx(16))}, 8, [&](int x, int y) {
                         return Grey(17 * ((x + 3 * y) % 16));
                     }});
    // With one sample at 65535 and the others at level * 257, the full 16-bit range maps straight
    // back onto level.
    cases.push_back({"grey 16-bit full range",
                     {Page(5, 3, 16, 1, PHOTOMETRIC_MINISBLACK,
                           [&](int x, int y, int) { return x == 4 && y == 2 ? 65535u : level(x, y) * 257; })},
                     8,
                     [&](int x, int y) { return Grey(x == 4 && y == 2 ? 255 : level(x, y)); }});
    // The largest sample is 4095, so the rest scale by 255/4095 with rounding. For example, 800
    // gives (204000 + 2047) / 4095 = 50.
    cases.push_back(
        {"grey 16-bit holding 12 bits",
         {Page(5, 3, 16, 1, PHOTOMETRIC_MINISBLACK,
               [](int x, int y, int) {
                   return x == 0 && y == 0 ? 4095u : static_cast<std::uint32_t>(x * 800 + y * 100);
               })},
         8,
         [](int x, int y) {
             const std::uint32_t v = x == 0 && y == 0 ? 4095u : static_cast<std::uint32_t>(x * 800 + y * 100);
             return Grey((v * 255 + 2047) / 4095);
         }});
    TiffPage palette8 = Page(5, 3, 8, 1, PHOTOMETRIC_PALETTE, idx(256));
    // Shift 8 fills each 16-bit entry with v * 257. The grey-palette copy expects an 8-bit
    // picture, while the shift-0 copy holds values only up to 255 and still expects the same
    // colours.
    palette8.colourMap = Map16(colours256, 8);
    cases.push_back({"palette 8-bit", {palette8}, 24, [&](int x, int y) {
                         return colours256[static_cast<std::size_t>((x + 3 * y) % 256)];
                     }});
    TiffPage paletteGrey = palette8;
    paletteGrey.colourMap = Map16(greys256, 8);
    cases.push_back({"palette 8-bit grey", {paletteGrey}, 8, [&](int x, int y) {
                         return greys256[static_cast<std::size_t>((x + 3 * y) % 256)];
                     }});
    TiffPage paletteSmall = palette8;
    paletteSmall.colourMap = Map16(colours256, 0); // 8-bit values in the 16-bit table
    cases.push_back({"palette with 8-bit entries", {paletteSmall}, 24, [&](int x, int y) {
                         return colours256[static_cast<std::size_t>((x + 3 * y) % 256)];
                     }});
    TiffPage palette4 = Page(9, 3, 4, 1, PHOTOMETRIC_PALETTE, idx(16));
    palette4.colourMap = Map16(colours16, 8);
    cases.push_back({"palette 4-bit", {palette4}, 24, [&](int x, int y) {
                         return colours16[static_cast<std::size_t>((x + 3 * y) % 16)];
                     }});
    // Sample 0 is red, 1 is green and 2 is blue, each masked to a byte of Colour.
    const SampleFn rgb = [](int x, int y, int s) { return (Colour(x, y) >> (16 - 8 * s)) & 0xFF; };
    cases.push_back({"RGB", {Page(5, 3, 8, 3, PHOTOMETRIC_RGB, rgb)}, 24, Colour});
    TiffPage planes = Page(5, 3, 8, 3, PHOTOMETRIC_RGB, rgb);
    planes.planar = PLANARCONFIG_SEPARATE;
    cases.push_back({"RGB planes", {planes}, 24, Colour});
    TiffPage lzw = Page(5, 3, 8, 3, PHOTOMETRIC_RGB, rgb);
    lzw.compression = COMPRESSION_LZW;
    cases.push_back({"RGB LZW", {lzw}, 24, Colour});
    TiffPage tiled =
        Page(20, 18, 8, 1, PHOTOMETRIC_MINISBLACK, [&](int x, int y, int) { return level(x, y); });
    tiled.tiled = true;
    cases.push_back({"grey tiles", {tiled}, 8, [&](int x, int y) { return Grey(level(x, y)); }});
    TiffPage tiledRgb = Page(20, 18, 8, 3, PHOTOMETRIC_RGB, rgb);
    tiledRgb.tiled = true;
    cases.push_back({"RGB tiles", {tiledRgb}, 24, Colour});
    TiffPage bottomUp =
        Page(5, 3, 8, 1, PHOTOMETRIC_MINISBLACK, [&](int x, int y, int) { return level(x, y); });
    // Bottom-left orientation stores the last row first, so top-down row y holds level(x, 2 - y).
    bottomUp.orientation = ORIENTATION_BOTLEFT;
    cases.push_back(
        {"grey from the bottom", {bottomUp}, 8, [&](int x, int y) { return Grey(level(x, 2 - y)); }});
    // The RGBA reader works a band of strips (two rows here) or a row of tiles at a time.
    TiffPage rgbBottomUp = Page(4, 5, 8, 3, PHOTOMETRIC_RGB, rgb);
    rgbBottomUp.orientation = ORIENTATION_BOTLEFT;
    cases.push_back(
        {"RGB from the bottom", {rgbBottomUp}, 24, [](int x, int y) { return Colour(x, 4 - y); }});
    // Bottom-right orientation also mirrors columns, so the expected picture flips both x and y.
    TiffPage rgbMirrored = Page(4, 5, 8, 3, PHOTOMETRIC_RGB, rgb);
    rgbMirrored.orientation = ORIENTATION_BOTRIGHT;
    cases.push_back(
        {"RGB from the bottom right", {rgbMirrored}, 24, [](int x, int y) { return Colour(3 - x, 4 - y); }});
    TiffPage tiledBottomUp = Page(20, 37, 8, 3, PHOTOMETRIC_RGB, rgb);
    tiledBottomUp.tiled = true;
    tiledBottomUp.orientation = ORIENTATION_BOTLEFT;
    cases.push_back(
        {"RGB tiles from the bottom", {tiledBottomUp}, 24, [](int x, int y) { return Colour(x, 36 - y); }});
    // Only the first page is expected. The second page differs in size and type, so reading it
    // would fail the comparison.
    cases.push_back(
        {"first of two pages",
         {Page(5, 3, 8, 1, PHOTOMETRIC_MINISBLACK, [&](int x, int y, int) { return level(x, y); }),
          Page(7, 7, 8, 3, PHOTOMETRIC_RGB, rgb)},
         8,
         [&](int x, int y) { return Grey(level(x, y)); }});
    // Each case overwrites in.tif, and the expected size comes from the first page.
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteTiff("in.tif", c.pages)) << c.name;
        CTif tif;
        ASSERT_TRUE(tif.Load("in.tif")) << c.name;
        EXPECT_EQ(tif.GetDib()->GetBitCount(), c.bits) << c.name;
        EXPECT_EQ(Differences(*tif.GetDib(), static_cast<int>(c.pages[0].width),
                              static_cast<int>(c.pages[0].height), c.expected),
                  "")
            << c.name;
    }
}

// 16-bit grey: one hot pixel must not darken the picture; a declared range is used as declared; signed
// samples keep their sign (negative ones are black).
TEST_F(TifFiles, SixteenBitGreyIsMappedByItsRangeNotByItsHottestPixel) {
    // 12-bit data (0..4095) on 40 x 40 pixels with one sample at 65535.
    auto twelveBit = [](int x, int y) { return static_cast<std::uint32_t>((x * 40 + y) * 4095 / 1599); };
    TiffPage hot = Page(40, 40, 16, 1, PHOTOMETRIC_MINISBLACK,
                        [&](int x, int y, int) { return x == 7 && y == 9 ? 65535u : twelveBit(x, y); });
    TiffPage declared = Page(5, 1, 16, 1, PHOTOMETRIC_MINISBLACK, [](int x, int, int) {
        return std::vector<std::uint32_t>{500, 1000, 2000, 3000, 4000}[static_cast<std::size_t>(x)];
    });
    // The declared range 1000..3000 gives 500 and 1000 as 0, 2000 as 128 (1000 * 255 / 2000
    // rounded up) and 3000 or more as 255.
    declared.minSample = 1000;
    declared.maxSample = 3000;
    TiffPage signedSamples = Page(4, 1, 16, 1, PHOTOMETRIC_MINISBLACK, [](int x, int, int) {
        const std::int16_t v[] = {-100, 0, 2048, 4095};
        // Each int16 is stored as its 16-bit pattern. The expected picture maps -100 to 0 and 2048
        // to 128 on a 0..4095 scale.
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v[x]));
    });
    signedSamples.sampleFormat = SAMPLEFORMAT_INT;
    const std::vector<Case> cases = {
        {"one hot pixel",
         {hot},
         8,
         [&](int x, int y) { return Grey(x == 7 && y == 9 ? 255 : (twelveBit(x, y) * 255 + 2047) / 4095); }},
        {"declared range",
         {declared},
         8,
         [](int x, int) {
             return Grey(std::vector<std::uint32_t>{0, 0, 128, 255, 255}[static_cast<std::size_t>(x)]);
         }},
        {"signed",
         {signedSamples},
         8,
         [](int x, int) {
             return Grey(std::vector<std::uint32_t>{0, 0, 128, 255}[static_cast<std::size_t>(x)]);
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteTiff("in.tif", c.pages)) << c.name;
        CTif tif;
        ASSERT_TRUE(tif.Load("in.tif")) << c.name;
        EXPECT_EQ(Differences(*tif.GetDib(), static_cast<int>(c.pages[0].width),
                              static_cast<int>(c.pages[0].height), c.expected),
                  "")
            << c.name;
    }
    // Signed samples elsewhere, and floating-point ones, are refused rather than misread.
    TiffPage signedRgb = Page(3, 2, 8, 3, PHOTOMETRIC_RGB, [](int, int, int) { return 5u; });
    signedRgb.sampleFormat = SAMPLEFORMAT_INT;
    TiffPage floats = Page(3, 2, 16, 1, PHOTOMETRIC_MINISBLACK, [](int, int, int) { return 0x3C00u; });
    floats.sampleFormat = SAMPLEFORMAT_IEEEFP;
    // Both pages are written successfully by libtiff, so the refusal comes from CTif.
    for (const TiffPage& page : {signedRgb, floats}) {
        ASSERT_TRUE(WriteTiff("odd.tif", {page}));
        CTif tif;
        EXPECT_FALSE(tif.Load("odd.tif"));
    }
}

TEST_F(TifFiles, TruncatedAndBrokenFilesFail) {
    TiffPage page = Page(64, 40, 8, 3, PHOTOMETRIC_RGB,
                         [](int x, int y, int s) { return static_cast<std::uint32_t>(x * y * (s + 1)); });
    ASSERT_TRUE(WriteTiff("good.tif", {page}));
    const std::string good = Get("good.tif");
    // Eight bytes is the TIFF header alone. Runs of 'I' start with a valid byte-order mark but
    // carry no valid version number.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"header only", good.substr(0, 8)},
        {"half", good.substr(0, good.size() / 2)},
        {"not a TIFF", std::string(300, 'I')},
    };
    for (const auto& [name, data] : files) {
        Put("bad.tif", data);
        CTif tif;
        EXPECT_FALSE(tif.Load("bad.tif")) << name;
        EXPECT_TRUE(tif.GetDib() == nullptr || tif.GetDib()->IsEmpty()) << name;
    }
    CTif tif;
    // A missing file fails the load like a damaged one.
    EXPECT_FALSE(tif.Load("absent.tif"));
}

namespace {

// Strips of random bytes give the decoder errors (or, under a compression libtiff does not know, no
// decoder at all): colour pages fail as grey ones do, never loading as a black picture.
TEST_F(TifFiles, StripsOfRandomBytesFailTheLoad) {
    struct Organisation {
        const char* name;
        std::uint16_t samples, photometric, planar;
    };
    const Organisation organisations[] = {
        {"rgb", 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG},
        {"rgb planes", 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE},
        {"grey", 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG},
    };
    // The seed grows for each strip, so every strip differs while runs stay repeatable.
    const std::uint16_t compressions[] = {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, 50000};
    std::uint32_t seed = 1;
    for (const Organisation& o : organisations)
        for (const std::uint16_t compression : compressions) {
            SCOPED_TRACE(std::string(o.name) + " " + std::to_string(compression));
            TiffPage page = Page(24, 16, 8, o.samples, o.photometric, nullptr);
            page.planar = o.planar;
            page.compression = compression;
            std::vector<std::vector<std::uint8_t>> strips;
            // Separate planes need one set of strips per sample, which is three times the two
            // strips used otherwise.
            for (int i = 0; i < (o.planar == PLANARCONFIG_SEPARATE ? 6 : 2); ++i)
                strips.push_back(RandomBytes(300, seed++));
            // The sample function is null because the strip bytes are stored as given.
            ASSERT_TRUE(WriteTiffWithStoredStrips("random.tif", page, strips));
            CTif tif;
            EXPECT_FALSE(tif.Load("random.tif"));
            EXPECT_TRUE(tif.GetDib() == nullptr || tif.GetDib()->IsEmpty());
        }
}

// One strip of random bytes among strips that decode fails the load too.
TEST_F(TifFiles, OneDamagedStripFailsTheColourPage) {
    TiffPage page = Page(24, 6, 8, 3, PHOTOMETRIC_RGB,
                         [](int x, int y, int s) { return static_cast<std::uint32_t>(x * 9 + y * 5 + s); });
    page.compression = COMPRESSION_LZW;
    ASSERT_TRUE(WriteTiff("good.tif", {page}));
    CTif good;
    // The undamaged file must load, so that a failure below comes from the damage alone.
    ASSERT_TRUE(good.Load("good.tif"));
    std::uint64_t offset = 0, size = 0;
    {
        TIFF* tif = TIFFOpen("good.tif", "r");
        ASSERT_NE(tif, nullptr);
        std::uint64_t* offsets = nullptr;
        std::uint64_t* sizes = nullptr;
        ASSERT_EQ(TIFFNumberOfStrips(tif), 3u);
        // The offset and size of the middle strip are copied out because the arrays belong to the
        // handle, and TIFFClose frees them.
        ASSERT_EQ(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets), 1);
        ASSERT_EQ(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &sizes), 1);
        offset = offsets[1];
        size = sizes[1];
        TIFFClose(tif);
    }
    std::string bytes = Get("good.tif");
    // Noise of exactly the strip's size keeps every other strip and offset unchanged.
    const std::vector<std::uint8_t> noise = RandomBytes(size, 7);
    std::copy(noise.begin(), noise.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    Put("damaged.tif", bytes);
    CTif damaged;
    EXPECT_FALSE(damaged.Load("damaged.tif"));
}

} // namespace
