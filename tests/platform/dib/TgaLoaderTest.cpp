// CTga on hand-made files: the six image types, both origins, right-to-left rows, and bad files.

#include "DibTestSupport.h"

#include "platform/dib/ImageLoaders.h"

using namespace dibtest;

namespace {

// Builds small TGA files byte by byte and checks what CTga decodes from them. TgaSpec describes an
// image, and TgaBytes writes its header, id, colour map and pixels in the order that the origin
// bits call for, packing them into runs for types 9 and up. PixelBytes encodes each value at the
// chosen depth. The first test loads one file per case and compares the bit count and every pixel,
// in top-down order, against an expected function. The second test damages good files at known
// header offsets and expects a failed load with no picture.
constexpr int kW = 5, kH = 3;

struct TgaSpec {
    int type = 2;
    int depth = 24;
    bool fromTop = false;
    bool rightToLeft = false;
    std::vector<std::uint32_t> map; // colour map entries 0xRRGGBB
    int mapFirst = 0;
    int mapBits = 24;
    PixelFn value; // index, grey level or 0xRRGGBB at top-down (x, y)
};

// Depth 8 stores the low byte. Depth 15 or 16 keeps the top five bits of each channel, packs them
// red-green-blue with the top bit set, and stores them little-endian. Otherwise the bytes are
// blue, green, red, and 32 adds a fixed fourth byte. For example, 0xFF0000 at 16 bits gives r=31,
// g=0, b=0, so 0xFC00, stored as 00 FC.
std::string PixelBytes(std::uint32_t v, int depth) {
    std::string s;
    if (depth == 8) {
        s.push_back(static_cast<char>(v));
    } else if (depth == 16 || depth == 15) {
        const std::uint32_t r = (v >> 19) & 31, g = (v >> 11) & 31, b = (v >> 3) & 31;
        Le16(s, (r << 10) | (g << 5) | b | 0x8000);
    } else {
        s.push_back(static_cast<char>(v));
        s.push_back(static_cast<char>(v >> 8));
        s.push_back(static_cast<char>(v >> 16));
        if (depth == 32)
            s.push_back(static_cast<char>(0x40)); // alpha, dropped
    }
    return s;
}

// The 18-byte header holds the id length, map type, image type, first map index, map length, map
// entry size, two zero origins, width, height, depth and descriptor. The bad-file test counts on
// the default seven-byte id.
std::string TgaBytes(const TgaSpec& s, const std::string& id = "fixture") {
    std::string f;
    f.push_back(static_cast<char>(id.size()));
    f.push_back(s.map.empty() ? 0 : 1);
    f.push_back(static_cast<char>(s.type));
    Le16(f, static_cast<std::uint32_t>(s.mapFirst));
    Le16(f, static_cast<std::uint32_t>(s.map.size()));
    f.push_back(static_cast<char>(s.map.empty() ? 0 : s.mapBits));
    Le16(f, 0);
    Le16(f, 0);
    Le16(f, kW);
    Le16(f, kH);
    f.push_back(static_cast<char>(s.depth));
    f.push_back(static_cast<char>((s.fromTop ? 0x20 : 0) | (s.rightToLeft ? 0x10 : 0)));
    f += id;
    for (std::uint32_t c : s.map)
        f += PixelBytes(c, s.mapBits);
    // Pixels in file order, then run-length packets over the whole sequence (packets cross rows).
    std::vector<std::string> pixels;
    for (int r = 0; r < kH; ++r) {
        // Maps file row r back to the top-down y that value expects. A bottom-up file starts at y
        // = kH - 1.
        const int y = s.fromTop ? r : kH - 1 - r;
        for (int i = 0; i < kW; ++i) {
            const int x = s.rightToLeft ? kW - 1 - i : i;
            pixels.push_back(PixelBytes(s.value(x, y), s.depth));
        }
    }
    if (s.type < 9) {
        for (const std::string& p : pixels)
            f += p;
        return f;
    }
    // Each packet covers at most 128 pixels: 0x80 | (n - 1) followed by one pixel for a run, or m
    // - 1 followed by m pixels for raw data.
    for (std::size_t i = 0; i < pixels.size();) {
        std::size_t n = 1;
        while (i + n < pixels.size() && pixels[i + n] == pixels[i] && n < 128)
            ++n;
        if (n > 1) {
            f.push_back(static_cast<char>(0x80 | (n - 1)));
            f += pixels[i];
        } else {
            std::size_t m = 1; // a raw packet up to the next repeat
            // A raw packet stops before any pixel that equals its successor, so that pair can
            // start a run. With Blocky, pixels 3 and 4 of a row form a raw packet of two, because
            // the next row opens with three equal pixels.
            while (i + m < pixels.size() && m < 128 &&
                   !(i + m + 1 < pixels.size() && pixels[i + m] == pixels[i + m + 1]))
                ++m;
            f.push_back(static_cast<char>(m - 1));
            for (std::size_t k = 0; k < m; ++k)
                f += pixels[i + k];
            n = m;
        }
        i += n;
    }
    return f;
}

// On a 5 x 3 image each channel fits a byte: red reaches 240, green 200 and blue 120.
std::uint32_t Colour(int x, int y) {
    return static_cast<std::uint32_t>((x * 60) << 16 | (y * 100) << 8 | (x + y) * 20);
}
// Runs and single pixels, so the RLE writer makes both kinds of packets.
std::uint32_t Blocky(int x, int y) {
    return x < 3 ? 0x204060u : Colour(x, y);
}
// Refills the low three bits of each channel from its top bits, so 0xFF stays 0xFF and 0x12
// becomes 0x10.
std::uint32_t FiveBit(std::uint32_t c) { // what 5 bits per channel keep
    std::uint32_t out = 0;
    for (int s : {0, 8, 16}) {
        const std::uint32_t v = (c >> (s + 3)) & 31;
        out |= ((v << 3) | (v >> 2)) << s;
    }
    return out;
}

class TgaLoad : public ScratchDir {};

} // namespace

TEST_F(TgaLoad, EveryTypeAndOrientationGivesItsPixels) {
    const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFEDCBA};
    const std::vector<std::uint32_t> greys = {Grey(0), Grey(60), Grey(120), Grey(180), Grey(240)};
    auto idx = [](int x, int y) { return static_cast<std::uint32_t>((x + 2 * y) % 5); };
    auto grey = [](int x, int y) { return static_cast<std::uint32_t>(x * 40 + y * 7); };
    struct Case {
        const char* name;
        TgaSpec spec;
        int bits;
        PixelFn expected;
    };
    // The grey types and the all-grey map expect 8 bits, and the rest expect 24. Maps stored at 16
    // bits expect FiveBit colours. The case starting at index 3 stores indices raised by 3, so the
    // first stored entry still gives colours[0].
    const std::vector<Case> cases = {
        {"type 2 24-bit from bottom", {2, 24, false, false, {}, 0, 24, Colour}, 24, Colour},
        {"type 2 24-bit from top", {2, 24, true, false, {}, 0, 24, Colour}, 24, Colour},
        {"type 2 32-bit right to left", {2, 32, true, true, {}, 0, 24, Colour}, 24, Colour},
        {"type 2 16-bit",
         {2, 16, false, false, {}, 0, 24, Colour},
         24,
         [](int x, int y) { return FiveBit(Colour(x, y)); }},
        {"type 10 24-bit", {10, 24, false, false, {}, 0, 24, Blocky}, 24, Blocky},
        {"type 10 32-bit from top", {10, 32, true, false, {}, 0, 24, Blocky}, 24, Blocky},
        {"type 3 grey",
         {3, 8, false, false, {}, 0, 24, grey},
         8,
         [&](int x, int y) { return Grey(grey(x, y)); }},
        {"type 11 grey from top",
         {11, 8, true, false, {}, 0, 24, [](int x, int) { return x < 4 ? 9u : 200u; }},
         8,
         [](int x, int) { return Grey(x < 4 ? 9u : 200u); }},
        {"type 1 colour map",
         {1, 8, false, false, colours, 0, 24, idx},
         24,
         [&](int x, int y) { return colours[idx(x, y)]; }},
        {"type 1 grey map",
         {1, 8, true, false, greys, 0, 32, idx},
         8,
         [&](int x, int y) { return greys[idx(x, y)]; }},
        {"type 1 map from index 3",
         {1, 8, false, false, colours, 3, 24, [&](int x, int y) { return idx(x, y) + 3; }},
         24,
         [&](int x, int y) { return colours[idx(x, y)]; }},
        {"type 9 colour map right to left",
         {9, 8, false, true, colours, 0, 16, idx},
         24,
         [&](int x, int y) { return FiveBit(colours[idx(x, y)]); }},
    };
    for (const Case& c : cases) {
        Put("t.tga", TgaBytes(c.spec));
        CTga tga;
        ASSERT_TRUE(tga.Load("t.tga")) << c.name;
        EXPECT_EQ(tga.GetDib()->GetBitCount(), c.bits) << c.name;
        EXPECT_EQ(Differences(*tga.GetDib(), kW, kH, c.expected), "") << c.name;
    }
}

TEST_F(TgaLoad, BadFilesFailWithoutPicture) {
    const std::string plain = TgaBytes({2, 24, false, false, {}, 0, 24, Colour});
    const std::string rle = TgaBytes({10, 24, false, false, {}, 0, 24, Colour});
    const std::string mapped =
        TgaBytes({1, 8, false, false, {0xFF0000, 0x00FF00}, 0, 24, [](int, int) { return 1u; }});
    auto patched = [](std::string s, std::size_t at, char v) {
        s[at] = v;
        return s;
    };
    // Offset 1 is the map type, 2 the image type, 12 to 15 the width and height, and 16 the depth.
    // Patching with -1 writes 0xFF. The map cut keeps the 18-byte header, the 7-byte id and 4 of
    // the 6 map bytes.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"empty", ""},
        {"header cut", plain.substr(0, 10)},
        {"pixels cut", plain.substr(0, plain.size() - 1)},
        {"runs cut", rle.substr(0, rle.size() - 2)},
        {"colour map cut", mapped.substr(0, 18 + 7 + 4)},
        {"type 4", patched(plain, 2, 4)},
        {"type 32", patched(plain, 2, 32)},
        {"depth 12", patched(plain, 16, 12)},
        {"width 0", patched(patched(plain, 12, 0), 13, 0)},
        {"65535 x 65535", patched(patched(patched(patched(plain, 12, -1), 13, -1), 14, -1), 15, -1)},
        {"colour-mapped without a map", patched(mapped, 1, 0)},
    };
    for (const auto& [name, data] : files) {
        Put("bad.tga", data);
        CTga tga;
        EXPECT_FALSE(tga.Load("bad.tga")) << name;
        // A failed load may leave either no DIB or an empty one.
        EXPECT_TRUE(tga.GetDib() == nullptr || tga.GetDib()->IsEmpty()) << name;
    }
}
