// CPcx on hand-made files: every depth and plane layout, run-length and plain data, and bad files.

#include "DibTestSupport.h"

#include "platform/dib/ImageLoaders.h"

using namespace dibtest;

namespace {

// Members follow the header's order (version, encoding with 1 meaning run-length, bits per plane
// pixel, planes, width, height), and the case tables below rely on that order in their aggregate
// initialisers.
struct PcxSpec {
    int version = 5;
    int encoding = 1;
    int bits = 8;
    int planes = 1;
    int width = 5;
    int height = 3;
    std::vector<std::uint32_t> headerPalette; // up to 16 colours, 0xRRGGBB
    std::vector<std::uint32_t> vgaPalette;    // 256 colours when present
    PixelFn value;                            // index, or 0xRRGGBB for 24-bit, at top-down (x, y)
};

// Bytes per plane line are the pixel bits rounded up to whole 16-bit words; e.g. width 5 at 8 bits
// gives 6, width 11 at 1 bit gives 2.
int BytesPerLine(const PcxSpec& s) {
    return ((s.width * s.bits + 15) / 16) * 2;
} // even, as writers do

// Run-length codes one byte sequence (runs never cross the sequence end).
std::string Encode(const std::string& raw, bool rle) {
    if (!rle)
        return raw;
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t n = 1;
        // A run holds at most 63 bytes because its count has only six bits.
        while (i + n < raw.size() && raw[i + n] == raw[i] && n < 63)
            ++n;
        const auto c = static_cast<std::uint8_t>(raw[i]);
        // A single byte with both top bits set would read as a count, so it goes out as a run of
        // one; e.g. a lone 0xC8 becomes C1 C8, while "AAAB" becomes C3 41 42.
        if (n > 1 || (c & 0xC0) == 0xC0)
            out.push_back(static_cast<char>(0xC0 | n));
        out.push_back(raw[i]);
        i += n;
    }
    return out;
}

// With oneRun the whole pixel stream is coded at once, so runs may span line and plane ends.
std::string PcxBytes(const PcxSpec& s, bool oneRun = false) {
    std::string h(128, '\0');
    h[0] = 0x0A;
    h[1] = static_cast<char>(s.version);
    h[2] = static_cast<char>(s.encoding);
    h[3] = static_cast<char>(s.bits);
    auto put16 = [&](std::size_t at, int v) {
        h[at] = static_cast<char>(v & 0xFF);
        h[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    // A non-zero origin makes the loader derive the size from max - min + 1; e.g. width 5 gives
    // xMax 14.
    put16(4, 10); // xMin, yMin: the size is max - min + 1
    put16(6, 20);
    put16(8, 10 + s.width - 1);
    put16(10, 20 + s.height - 1);
    for (std::size_t i = 0; i < s.headerPalette.size(); ++i) {
        h[16 + 3 * i] = static_cast<char>(s.headerPalette[i] >> 16);
        h[17 + 3 * i] = static_cast<char>(s.headerPalette[i] >> 8);
        h[18 + 3 * i] = static_cast<char>(s.headerPalette[i]);
    }
    h[65] = static_cast<char>(s.planes);
    put16(66, BytesPerLine(s));
    std::string raw;
    const int bpl = BytesPerLine(s);
    for (int y = 0; y < s.height; ++y)
        for (int p = 0; p < s.planes; ++p) {
            std::string line(static_cast<std::size_t>(bpl), '\0');
            for (int x = 0; x < s.width; ++x) {
                const std::uint32_t v = s.value(x, y);
                // One plane stores the index byte; three planes store red, green, then blue of the
                // 0xRRGGBB value.
                if (s.bits == 8) {
                    line[static_cast<std::size_t>(x)] =
                        static_cast<char>(s.planes == 1 ? v : v >> (8 * (2 - p))); // planes R, G, B
                } else {
                    // Plane p takes the bits from p * bits upward. With 1 bit and four planes,
                    // plane p holds bit p of a 16-colour index; one 2- or 4-bit plane holds the
                    // whole index, packed from the high bit.
                    const std::uint32_t part = (v >> (p * s.bits)) & ((1u << s.bits) - 1);
                    const int bit = x * s.bits;
                    line[static_cast<std::size_t>(bit / 8)] |=
                        static_cast<char>(part << (8 - s.bits - bit % 8));
                }
            }
            raw += oneRun ? line : Encode(line, s.encoding == 1);
        }
    // With oneRun the stream is run-length coded whatever the encoding field says.
    std::string data = oneRun ? Encode(raw, true) : raw; // runs across line ends
    std::string file = h + data;
    // The 256-colour table follows the pixel data after a 0x0C marker, 768 bytes in all.
    if (!s.vgaPalette.empty()) {
        file.push_back(0x0C);
        for (std::uint32_t c : s.vgaPalette) {
            file.push_back(static_cast<char>(c >> 16));
            file.push_back(static_cast<char>(c >> 8));
            file.push_back(static_cast<char>(c));
        }
    }
    return file;
}

// Grey levels run from 255 down so an index never equals its level; colours have red i, green 255
// - i and the low byte of 7i as blue.
std::vector<std::uint32_t> Ramp(bool grey) {
    std::vector<std::uint32_t> t;
    for (std::uint32_t i = 0; i < 256; ++i)
        t.push_back(grey ? Grey(255 - i) : (i << 16) | ((255 - i) << 8) | (i * 7 & 0xFF));
    return t;
}

const std::vector<std::uint32_t> kSixteen = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                             0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                             0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

class PcxLoad : public ScratchDir {};

} // namespace

TEST_F(PcxLoad, EveryLayoutGivesItsPixels) {
    // index(mod) gives (3x + 5y) % mod; e.g. (2, 1) with mod 4 gives 11 % 4 = 3.
    auto index = [](int mod) {
        return [mod](int x, int y) { return static_cast<std::uint32_t>((3 * x + 5 * y) % mod); };
    };
    // Channels stay within a byte for these sizes: width 5 gives red up to 200 and height 3 gives
    // green up to 180.
    auto colour = [](int x, int y) {
        return static_cast<std::uint32_t>((x * 50) << 16 | (y * 90) << 8 | 0xC3);
    };
    const std::vector<std::uint32_t> greys = Ramp(true), colours = Ramp(false);
    struct Case {
        const char* name;
        PcxSpec spec;
        bool oneRun;
        int bits;
        PixelFn expected;
    };
    // Only the grey table case expects an 8-bit picture; every other layout, 1-bit ones included,
    // is expected as 24-bit. In the cross-line case width 6 leaves no padding, so the 24 bytes of
    // 200 become a single run, D8 C8.
    std::vector<Case> cases = {
        {"8-bit colour table",
         {5, 1, 8, 1, 5, 3, {}, colours, index(256)},
         false,
         24,
         [&](int x, int y) { return colours[index(256)(x, y)]; }},
        {"8-bit grey table",
         {5, 1, 8, 1, 7, 2, {}, greys, index(256)},
         false,
         8,
         [&](int x, int y) { return greys[index(256)(x, y)]; }},
        {"8-bit runs across lines",
         {5, 1, 8, 1, 6, 4, {}, colours, [](int, int) { return 200u; }},
         true,
         24,
         [&](int, int) { return colours[200]; }},
        {"8-bit plain data",
         {5, 0, 8, 1, 5, 3, {}, colours, index(256)},
         false,
         24,
         [&](int x, int y) { return colours[index(256)(x, y)]; }},
        {"24-bit planes", {5, 1, 8, 3, 5, 3, {}, {}, colour}, false, 24, colour},
        {"24-bit planes one run",
         {5, 1, 8, 3, 3, 3, {}, {}, [](int, int) { return 0x7F7F7Fu; }},
         true,
         24,
         [](int, int) { return 0x7F7F7Fu; }},
        {"1-bit black and white",
         {5, 1, 1, 1, 11, 3, {}, {}, index(2)},
         false,
         24,
         [&](int x, int y) { return index(2)(x, y) ? 0xFFFFFFu : 0u; }},
        {"1-bit four planes",
         {5, 1, 1, 4, 9, 3, kSixteen, {}, index(16)},
         false,
         24,
         [&](int x, int y) { return kSixteen[index(16)(x, y)]; }},
        {"4-bit packed",
         {5, 1, 4, 1, 5, 2, kSixteen, {}, index(16)},
         false,
         24,
         [&](int x, int y) { return kSixteen[index(16)(x, y)]; }},
        {"2-bit packed",
         {5, 1, 2, 1, 7, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC}, {}, index(4)},
         false,
         24,
         [](int x, int y) {
             // The same four colours and index formula as the spec, written out for the expected
             // side.
             const std::uint32_t t[] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
             return t[(3 * x + 5 * y) % 4];
         }},
    };
    // Every case rewrites the same file and loads it with a fresh CPcx.
    for (const Case& c : cases) {
        Put("p.pcx", PcxBytes(c.spec, c.oneRun));
        CPcx pcx;
        ASSERT_TRUE(pcx.Load("p.pcx")) << c.name;
        ASSERT_NE(pcx.GetDib(), nullptr);
        EXPECT_EQ(pcx.GetDib()->GetBitCount(), c.bits) << c.name;
        // Differences returns an empty string when every pixel matches.
        EXPECT_EQ(Differences(*pcx.GetDib(), c.spec.width, c.spec.height, c.expected), "") << c.name;
    }
}

TEST_F(PcxLoad, BadFilesFailWithoutPicture) {
    const PcxSpec good{
        5, 1, 8, 1, 5, 3, {}, Ramp(false), [](int x, int) { return static_cast<std::uint32_t>(x); }};
    const std::string bytes = PcxBytes(good);
    // Cutting 769 bytes removes exactly the 0x0C marker and the 768-byte table.
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"header only", bytes.substr(0, 128)},
        {"no colour table", bytes.substr(0, bytes.size() - 769)},
        {"cut in the table", bytes.substr(0, bytes.size() - 100)},
    };
    std::string wrongMagic = bytes;
    wrongMagic[0] = 0x0B;
    files.emplace_back("not a pcx", wrongMagic);
    std::string badBits = bytes;
    badBits[3] = 3;
    files.emplace_back("3 bits", badBits);
    std::string shortLine = bytes;
    // Five 8-bit pixels need 5 bytes, more than the 2 declared.
    shortLine[66] = 2; // 2 bytes per line for 5 pixels
    shortLine[67] = 0;
    files.emplace_back("lines too short", shortLine);
    std::string huge = bytes;
    huge[8] = static_cast<char>(0xFF); // xMax 65535
    huge[9] = static_cast<char>(0xFF);
    huge[10] = static_cast<char>(0xFF);
    huge[11] = static_cast<char>(0xFF);
    // With xMin 10 and yMin 20 the maxima of 65535 give 65526 x 65516.
    files.emplace_back("65526 x 65516", huge);
    std::string inverted = bytes;
    // xMin 100 lies past xMax, which is 14 for width 5.
    inverted[4] = 100; // xMin beyond xMax
    files.emplace_back("xMin beyond xMax", inverted);
    // Truncated pixel data: the runs stop after one line but the table is still there.
    const PcxSpec noisy{
        5, 1, 8, 1, 40, 40, {}, Ramp(false), [](int x, int y) { return static_cast<std::uint32_t>(x * y); }};
    const std::string big = PcxBytes(noisy);
    // 200 bytes are the 128-byte header plus 72 data bytes, far short of 40 rows; the last 769
    // bytes of the full file supply the marker and table.
    files.emplace_back("cut in the pixels", big.substr(0, 200) + big.substr(big.size() - 769));
    for (const auto& [name, data] : files) {
        Put("bad.pcx", data);
        CPcx pcx;
        EXPECT_FALSE(pcx.Load("bad.pcx")) << name;
        // A failed load may leave no picture or an empty one, but never a filled one.
        EXPECT_TRUE(pcx.GetDib() == nullptr || pcx.GetDib()->IsEmpty()) << name;
    }
    CPcx pcx;
    EXPECT_FALSE(pcx.Load("absent.pcx"));
}
