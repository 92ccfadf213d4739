// BMP files: every header, depth, compression and row order that Load takes, and the files Save writes.

#include "DibTestSupport.h"

#include "platform/dib/BmpHeaders.h"

#include <climits>

using namespace dibtest;

namespace {

constexpr int kW = 5; // odd: every depth needs row padding
constexpr int kH = 3;

// One file to build and the picture Load must give from it. raw is the stored value for each
// pixel, either a palette index or packed bits. expected is the loaded value at the same place,
// and expectedBits is the depth Load reports.
struct BmpCase {
    const char* name;
    int headerSize; // 12, 40, 108 or 124
    int bitCount;
    std::uint32_t compression; // 0 BI_RGB, 3 BI_BITFIELDS
    bool topDown;
    std::vector<std::uint32_t> palette; // 0xRRGGBB
    std::array<std::uint32_t, 3> masks; // red, green, blue
    PixelFn raw;                        // stored value at top-down (x, y)
    int expectedBits;
    PixelFn expected;
};

// Builds a complete BMP in memory: the DIB header, then the palette, then rows padded to 4 bytes.
// A 14-byte file header goes in front, and its pixel offset points past the palette.
std::string MakeBmp(const BmpCase& c) {
    std::string dib;
    if (c.headerSize == 12) {
        // The 12-byte core header stores width and height in 16 bits and has no compression or
        // colour count.
        Le32(dib, 12);
        Le16(dib, kW);
        Le16(dib, kH);
        Le16(dib, 1);
        Le16(dib, static_cast<std::uint32_t>(c.bitCount));
    } else {
        Le32(dib, static_cast<std::uint32_t>(c.headerSize));
        Le32(dib, kW);
        // A top-down file is marked by a negative height.
        Le32(dib, static_cast<std::uint32_t>(c.topDown ? -kH : kH));
        Le16(dib, 1);
        Le16(dib, static_cast<std::uint32_t>(c.bitCount));
        Le32(dib, c.compression);
        Le32(dib, 0);
        Le32(dib, 2835);
        Le32(dib, 2835);
        Le32(dib, static_cast<std::uint32_t>(c.palette.size()));
        Le32(dib, 0);
        // Headers of 52 bytes or more carry the three masks right after the 40 basic bytes, and
        // the rest of the header is zero-filled up to its size.
        if (c.headerSize >= 52)
            for (std::uint32_t m : c.masks)
                Le32(dib, m);
        dib.resize(static_cast<std::size_t>(c.headerSize), '\0');
        // A 40-byte header with compression 3 keeps its masks after the header instead.
        if (c.headerSize == 40 && c.compression == 3)
            for (std::uint32_t m : c.masks)
                Le32(dib, m);
    }
    // Palette entries are stored as blue, green, red, plus a fourth zero byte except in
    // core-header files, which use three bytes per entry.
    for (std::uint32_t p : c.palette) {
        dib.push_back(static_cast<char>(p & 0xFF));
        dib.push_back(static_cast<char>((p >> 8) & 0xFF));
        dib.push_back(static_cast<char>((p >> 16) & 0xFF));
        if (c.headerSize != 12)
            dib.push_back(0);
    }
    // Taken before any rows are appended, so it is the offset of the first pixel row in the whole
    // file.
    const std::size_t offset = 14 + dib.size();
    // Rows round up to whole 32-bit words. At 24 bits, 5 × 24 = 120 bits, and (120 + 31) / 32 = 4
    // words, or 16 bytes; at 1 bit, the 5 bits still take 4 bytes.
    const std::size_t stride = static_cast<std::size_t>((kW * c.bitCount + 31) / 32 * 4);
    for (int r = 0; r < kH; ++r) {
        // Bottom-up files store the last picture row first, so stored row r holds y = kH - 1 - r;
        // top-down files store y = r.
        const int y = c.topDown ? r : kH - 1 - r;
        std::string row(stride, '\0');
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t v = c.raw(x, y);
            switch (c.bitCount) {
            case 1:
                // 1-bit pixels fill each byte from its high bit, so x = 0 is bit 7.
                row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(v << (7 - x % 8));
                break;
            case 4:
                // 4-bit pixels put even x in the high nibble.
                row[static_cast<std::size_t>(x / 2)] |= static_cast<char>(x % 2 ? v : v << 4);
                break;
            default:
                // Wider pixels are written low byte first.
                for (int b = 0; b < c.bitCount / 8; ++b)
                    row[static_cast<std::size_t>(x * c.bitCount / 8 + b)] = static_cast<char>(v >> (8 * b));
            }
        }
        dib += row;
    }
    std::string file = "BM";
    Le32(file, static_cast<std::uint32_t>(14 + dib.size()));
    Le32(file, 0);
    Le32(file, static_cast<std::uint32_t>(offset));
    return file + dib;
}

std::uint32_t Colour(int x, int y) { // distinct colours, every channel different
    // Red is 40x + 3, green 70y + 5 and blue 20x + 30y + 9. With x up to 4 and y up to 2 the
    // largest are 163, 145 and 149, so no channel overflows its byte. For example, (1, 2) gives
    // 0x2B9159.
    return static_cast<std::uint32_t>(((40 * x + 3) << 16) | ((70 * y + 5) << 8) | (20 * x + 30 * y + 9));
}
std::uint32_t Expand(std::uint32_t v, std::uint32_t max) {
    // Scales a channel whose top level is max to 0..255 with rounding: a 5-bit 1 gives (255 + 15)
    // / 31 = 8, and 31 gives 255.
    return (v * 255 + max / 2) / max;
}
std::uint32_t Index(int x, int y) {
    // Palette index cycling through 0..3: (3, 1) gives 5 % 4 = 1.
    return static_cast<std::uint32_t>((x + 2 * y) % 4);
}

std::vector<BmpCase> Cases() {
    const std::vector<std::uint32_t> colourTable = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030};
    // 256 greys in reverse order, so index i reads as grey 255 - i.
    const std::vector<std::uint32_t> invertedGrey = [] {
        std::vector<std::uint32_t> t;
        for (std::uint32_t i = 0; i < 256; ++i)
            t.push_back(Grey(255 - i));
        return t;
    }();
    const std::vector<std::uint32_t> fourGreys = {Grey(0), Grey(90), Grey(180), Grey(255)};
    // Channel patterns for the 16-bit cases, each kept within its 5 or 6 bits by the modulo.
    auto rgb24 = [](int x, int y) { return Colour(x, y); };
    auto r5 = [](int x, int) { return static_cast<std::uint32_t>(x * 7 % 32); };
    auto g5 = [](int x, int y) { return static_cast<std::uint32_t>((y * 11 + x) % 32); };
    auto b5 = [](int x, int y) { return static_cast<std::uint32_t>((x + 3 * y) % 32); };
    auto g6 = [](int x, int y) { return static_cast<std::uint32_t>((y * 23 + 5 * x) % 64); };
    // Raw bits outside every mask, such as the 0xAB top byte or the 0x7F low byte, must not reach
    // the picture. An index beyond the table, 200 in a table of 4 entries, loads as black. 8-bit
    // files with grey tables stay 8-bit, while colour tables and every 1-bit and 4-bit file load
    // as 24-bit.
    return {
        {"Rgb24BottomUp", 40, 24, 0, false, {}, {}, rgb24, 24, rgb24},
        {"Rgb24TopDown", 40, 24, 0, true, {}, {}, rgb24, 24, rgb24},
        {"Rgb24CoreHeader", 12, 24, 0, false, {}, {}, rgb24, 24, rgb24},
        {"Rgb24V5Header", 124, 24, 0, false, {}, {}, rgb24, 24, rgb24},
        {"Rgb32Plain",
         40,
         32,
         0,
         false,
         {},
         {},
         [](int x, int y) { return 0xAB000000u | Colour(x, y); },
         24,
         rgb24},
        {"Rgb32BitfieldsTopDown",
         40,
         32,
         3,
         true,
         {},
         {0xFF000000u, 0x00FF0000u, 0x0000FF00u},
         [](int x, int y) { return (Colour(x, y) << 8) | 0x7Fu; },
         24,
         rgb24},
        {"Rgb32BitfieldsV5",
         124,
         32,
         3,
         false,
         {},
         {0x000000FFu, 0x0000FF00u, 0x00FF0000u},
         [](int x, int y) {
             // These masks put red in the low byte, so the stored value swaps the red and blue
             // bytes of Colour.
             const std::uint32_t c = Colour(x, y);
             return ((c & 0xFF) << 16) | (c & 0xFF00) | (c >> 16);
         },
         24,
         rgb24},
        {"Rgb16Plain555",
         40,
         16,
         0,
         false,
         {},
         {},
         [=](int x, int y) { return (r5(x, y) << 10) | (g5(x, y) << 5) | b5(x, y); },
         24,
         [=](int x, int y) {
             // Each 5-bit channel is widened to 8 bits the way Load must widen it.
             return (Expand(r5(x, y), 31) << 16) | (Expand(g5(x, y), 31) << 8) | Expand(b5(x, y), 31);
         }},
        {"Rgb16Bitfields565",
         40,
         16,
         3,
         false,
         {},
         {0xF800u, 0x07E0u, 0x001Fu},
         [=](int x, int y) { return (r5(x, y) << 11) | (g6(x, y) << 5) | b5(x, y); },
         24,
         [=](int x, int y) {
             // Green has 6 bits here, so it scales by 63.
             return (Expand(r5(x, y), 31) << 16) | (Expand(g6(x, y), 63) << 8) | Expand(b5(x, y), 31);
         }},
        {"Grey8InvertedTable",
         40,
         8,
         0,
         false,
         invertedGrey,
         {},
         [](int x, int y) { return static_cast<std::uint32_t>(10 * x + 60 * y); },
         8,
         [](int x, int y) { return Grey(255 - static_cast<std::uint32_t>(10 * x + 60 * y)); }},
        {"Grey8ShortTableTopDown",
         40,
         8,
         0,
         true,
         fourGreys,
         {},
         Index,
         8,
         [=](int x, int y) { return fourGreys[Index(x, y)]; }},
        {"Grey8V4Header",
         108,
         8,
         0,
         false,
         fourGreys,
         {},
         Index,
         8,
         [=](int x, int y) { return fourGreys[Index(x, y)]; }},
        {"Grey8CoreHeader",
         12,
         8,
         0,
         false,
         [] {
             // An identity grey table for the core-header case.
             std::vector<std::uint32_t> t;
             for (std::uint32_t i = 0; i < 256; ++i)
                 t.push_back(Grey(i));
             return t;
         }(),
         {},
         [](int x, int y) { return static_cast<std::uint32_t>(7 * x + 50 * y); },
         8,
         [](int x, int y) { return Grey(static_cast<std::uint32_t>(7 * x + 50 * y)); }},
        {"Colour8Table",
         40,
         8,
         0,
         false,
         colourTable,
         {},
         Index,
         24,
         [=](int x, int y) { return colourTable[Index(x, y)]; }},
        {"IndexBeyondTableIsBlack",
         40,
         8,
         0,
         false,
         colourTable,
         {},
         [](int x, int) { return x == 4 ? 200u : 1u; },
         24,
         [](int x, int) { return x == 4 ? 0u : 0x00FF00u; }},
        {"Colour4Table",
         40,
         4,
         0,
         false,
         colourTable,
         {},
         Index,
         24,
         [=](int x, int y) { return colourTable[Index(x, y)]; }},
        {"Grey4TableBecomesColour",
         40,
         4,
         0,
         true,
         fourGreys,
         {},
         Index,
         24,
         [=](int x, int y) { return fourGreys[Index(x, y)]; }},
        {"Mono1",
         40,
         1,
         0,
         false,
         {0x000000, 0xFFFFFF},
         {},
         [](int x, int y) { return std::uint32_t((x + y) & 1); },
         24,
         [](int x, int y) { return (x + y) & 1 ? 0xFFFFFFu : 0u; }},
        {"Mono1CoreHeader",
         12,
         1,
         0,
         false,
         {0x0000FF, 0xFFFF00},
         {},
         [](int x, int) { return std::uint32_t(x == 2); },
         24,
         [](int x, int) { return x == 2 ? 0xFFFF00u : 0x0000FFu; }},
    };
}

// Parameterised on BmpCase, with a fresh scratch folder for each case.
class BmpLoad : public ScratchDir, public ::testing::WithParamInterface<BmpCase> {};

} // namespace

TEST_P(BmpLoad, GivesCanonicalPicture) {
    const BmpCase& c = GetParam();
    Put("in.bmp", MakeBmp(c));
    CDib dib;
    ASSERT_TRUE(dib.Load("in.bmp"));
    // The loaded depth and every pixel must match the case's expectations.
    EXPECT_EQ(dib.GetBitCount(), c.expectedBits);
    EXPECT_EQ(Differences(dib, kW, kH, c.expected), "");

    // What Save writes loads back as the same picture.
    ASSERT_TRUE(dib.Save("out.bmp"));
    CDib again;
    ASSERT_TRUE(again.Load("out.bmp"));
    // Save followed by a second Load must give the same pixel block.
    EXPECT_TRUE(SameBlock(dib, again));
}

INSTANTIATE_TEST_SUITE_P(Variants, BmpLoad, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BmpCase>& p) {
                             // Each case's name becomes the test name, so names must be unique and
                             // valid identifiers.
                             return std::string(p.param.name);
                         });

class BmpSave : public ScratchDir {};

TEST_F(BmpSave, WritesPlainBottomUpFile) {
    for (int bits : {8, 24}) {
        // A 3 × 2 picture. At 8 bits a row is 3 bytes padded to 4, with a 256-entry table of 1024
        // bytes; at 24 bits a row is 9 bytes padded to 12, with no table.
        CDib dib =
            MakePicture(bits, 3, 2, [](int x, int y) { return Grey(static_cast<std::uint32_t>(x + 3 * y)); });
        ASSERT_TRUE(dib.Save("p.bmp"));
        const std::string f = Get("p.bmp");
        const auto u32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(
                static_cast<std::uint8_t>(f[at]) | static_cast<std::uint8_t>(f[at + 1]) << 8 |
                static_cast<std::uint8_t>(f[at + 2]) << 16 |
                static_cast<std::uint32_t>(static_cast<std::uint8_t>(f[at + 3])) << 24);
        };
        const std::size_t table = bits == 8 ? 1024 : 0;
        const std::size_t stride = bits == 8 ? 4 : 12;
        ASSERT_EQ(f.size(), 14 + 40 + table + 2 * stride);
        EXPECT_EQ(f.substr(0, 2), "BM");
        EXPECT_EQ(u32(2), f.size());
        // The pixel offset covers the file header, the 40-byte info header and the table: 54 +
        // 1024 = 1078 at 8 bits.
        EXPECT_EQ(u32(10), 14 + 40 + table);
        EXPECT_EQ(u32(14), 40u);
        EXPECT_EQ(u32(22), 2u); // positive height: bottom row first
        EXPECT_EQ(u32(30), 0u); // BI_RGB
        // The first stored row is the bottom row.
        EXPECT_EQ(static_cast<std::uint8_t>(f[14 + 40 + table]), 3);
    }
}

TEST_F(BmpSave, TopDownFileIsSavedBottomUp) {
    const std::vector<BmpCase> cases = Cases();
    // cases[1] is Rgb24TopDown, stored with a negative height.
    Put("td.bmp", MakeBmp(cases[1]));
    CDib dib;
    ASSERT_TRUE(dib.Load("td.bmp"));
    ASSERT_TRUE(dib.Save("bu.bmp"));
    const std::string f = Get("bu.bmp");
    // Byte 22 is the low byte of the height and byte 25 its top byte. A 3 with a zero top byte
    // means height +3, bottom-up, where -3 would give 0xFD and 0xFF.
    EXPECT_EQ(static_cast<std::uint8_t>(f[22]), kH);
    EXPECT_EQ(static_cast<std::uint8_t>(f[25]), 0);
}

TEST_F(BmpSave, FailsOnUnwritablePath) {
    CDib dib = MakePicture(8, 1, 1, [](int, int) { return 0u; });
    // A folder that does not exist and an empty path both fail without throwing.
    EXPECT_FALSE(dib.Save("no-such-folder/p.bmp"));
    EXPECT_FALSE(dib.Save(""));
}

class BmpReject : public ScratchDir {};

TEST_F(BmpReject, TruncatedFilesFailAndLeaveEmpty) {
    const std::string good = MakeBmp(Cases()[0]);
    // Cut points: empty, inside the BM signature, one byte short of the 14-byte file header,
    // inside and one byte short of the 40-byte info header, five bytes into the pixels, and half
    // and one byte short of the whole file.
    for (std::size_t len : {std::size_t{0}, std::size_t{2}, std::size_t{13}, std::size_t{14 + 11},
                            std::size_t{14 + 39}, std::size_t{54 + 5}, good.size() / 2, good.size() - 1}) {
        Put("t.bmp", good.substr(0, len));
        // The picture starts non-empty, so the test also shows that a failed Load clears the
        // previous picture.
        CDib dib = MakePicture(8, 2, 2, [](int, int) { return 0u; });
        EXPECT_FALSE(dib.Load("t.bmp")) << len;
        EXPECT_TRUE(dib.IsEmpty()) << len;
    }
}

TEST_F(BmpReject, HostileHeadersFail) {
    const std::string good = MakeBmp(Cases()[0]); // 40-byte header, 24-bit
    // File offsets used below: 10 is the pixel offset, 14 the header size, 18 the width, 22 the
    // height, 28 the bit count and 30 the compression.
    auto with32 = [&](std::size_t at, std::uint32_t v) {
        std::string s = good;
        for (int i = 0; i < 4; ++i)
            s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
        return s;
    };
    auto with16 = [&](std::size_t at, std::uint32_t v) {
        std::string s = good;
        s[at] = static_cast<char>(v);
        s[at + 1] = static_cast<char>(v >> 8);
        return s;
    };
    const std::vector<std::pair<const char*, std::string>> files = {
        {"not BM", "XY" + good.substr(2)},
        {"huge width", with32(18, 1000000)},
        {"huge height", with32(22, 0x7FFFFFFF)},
        {"most negative height", with32(22, 0x80000000u)},
        {"negative width", with32(18, static_cast<std::uint32_t>(-5))},
        {"zero width", with32(18, 0)},
        {"area over the limit",
         [&] {
             std::string s = with32(18, 20000);
             // Bytes 0x20 and 0x4E make the height 0x4E20 = 20000, for an area of 20000 × 20000 =
             // 400000000 pixels.
             s[22] = 0x20; // height 20000
             s[23] = 0x4E;
             return s;
         }()},
        {"bit count 7", with16(28, 7)},
        {"bit count 0", with16(28, 0)},
        {"run-length compression", with32(30, 1)},
        {"bitfields on 24 bits", with32(30, 3)},
        {"header size 200", with32(14, 200)},
        {"header size 0", with32(14, 0)},
        {"pixels beyond the end", with32(10, 0x7FFFFFF0)},
    };
    for (const auto& [name, bytes] : files) {
        Put("h.bmp", bytes);
        CDib dib;
        // Every file must fail and leave the picture empty, whichever field is wrong.
        EXPECT_FALSE(dib.Load("h.bmp")) << name;
        EXPECT_TRUE(dib.IsEmpty()) << name;
    }
}

TEST_F(BmpReject, MissingFileOrFolderFails) {
    CDib dib;
    EXPECT_FALSE(dib.Load("absent.bmp"));
    std::filesystem::create_directory("folder.bmp");
    // A folder named like a BMP is refused like a missing file.
    EXPECT_FALSE(dib.Load("folder.bmp"));
    EXPECT_TRUE(dib.IsEmpty());
}

namespace {

// The one BMP header writer: every field at its offset, as each writer fills it.
TEST(BmpHeaders, PrefixHoldsEveryFieldAndTheGreyTable) {
    dib::BmpInfoFields fields;
    fields.width = 0x0102;
    fields.height = 0x0304;
    fields.bitCount = 8;
    fields.imageSize = 0x05060708;
    fields.xPixelsPerMeter = 2835;
    fields.yPixelsPerMeter = 2836;
    fields.coloursUsed = 256;
    fields.coloursImportant = 255;
    // 1000 is the pixel byte count. An 8-bit prefix holds 14 + 40 + 1024 table bytes = 1078, and
    // the file size field adds the pixels to give 2078.
    const std::vector<std::uint8_t> p = dib::BmpFilePrefix(fields, 1000);
    ASSERT_EQ(p.size(), 1078u);
    // Fields are little-endian.
    const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(p[at] | p[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(p[0], 'B');
    EXPECT_EQ(p[1], 'M');
    EXPECT_EQ(u32(2), 2078u);
    EXPECT_EQ(u32(6), 0u);
    EXPECT_EQ(u32(10), 1078u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 0x0102u);
    EXPECT_EQ(u32(22), 0x0304u);
    EXPECT_EQ(u16(26), 1u);
    EXPECT_EQ(u16(28), 8u);
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(34), 0x05060708u);
    EXPECT_EQ(u32(38), 2835u);
    EXPECT_EQ(u32(42), 2836u);
    EXPECT_EQ(u32(46), 256u);
    EXPECT_EQ(u32(50), 255u);
    // Grey table entry i has i in each of blue, green and red and a zero fourth byte, so it reads
    // as i × 0x010101.
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(u32(54 + 4 * i), i * 0x010101u) << i;

    fields.bitCount = 24;
    // At 24 bits there is no table: the prefix is 54 bytes, the pixel offset is 54, and the file
    // size is 54 + 12 = 66.
    const std::vector<std::uint8_t> colour = dib::BmpFilePrefix(fields, 12);
    ASSERT_EQ(colour.size(), 54u);
    EXPECT_EQ(colour[10], 54);
    EXPECT_EQ(colour[2], 66);
    EXPECT_EQ(colour[28], 24);
}

} // namespace
