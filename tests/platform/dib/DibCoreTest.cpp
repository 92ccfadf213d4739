// The picture class itself: creation, ownership of the packed block, the empty picture, display pixels.

#include "DibTestSupport.h"

#include "platform/dib/DibBlock.h"
#include "platform/dib/DibSimd.h"

#include <algorithm>
#include <functional>

using namespace dibtest;

namespace {

// Each pixel gets its own grey level 10 * y + x + 1, so a 3 x 2 picture holds 1, 2, 3 on the top
// row and 11, 12, 13 below, and none is 0, which sets every pixel apart from a freshly created
// picture.
const PixelFn kRamp8 = [](int x, int y) { return Grey(static_cast<std::uint32_t>(10 * y + x + 1)); };
// Red holds x, green holds y and blue is always 7; for example (2, 1) gives 0x020107.
const PixelFn kRamp24 = [](int x, int y) { return static_cast<std::uint32_t>((x << 16) | (y << 8) | 0x07); };

} // namespace

TEST(DibCore, CreateGivesZeroPixelsAndCanonicalHeader) {
    for (int bits : {8, 24}) {
        CDib dib;
        ASSERT_TRUE(dib.Create(3, 2, bits));
        EXPECT_EQ(dib.GetWidth(), 3);
        EXPECT_EQ(dib.GetHeight(), 2);
        EXPECT_EQ(dib.GetBitCount(), bits);
        // For 3 pixels, 8 bits take 3 bytes, padded to 4, and 24 bits take 9 bytes, padded to 12.
        EXPECT_EQ(dib.GetStride(), bits == 8 ? 4u : 12u); // rows padded to 4 bytes
        const CDib::Block& b = *dib.GetHandle();
        // An 8-bit picture carries 256 table entries of four bytes between the 40-byte header and
        // the pixels, and a 24-bit one has none, so a 3 x 2 colour block is 40 + 12 * 2 = 64
        // bytes.
        const std::size_t table = bits == 8 ? 1024 : 0;
        ASSERT_EQ(b.size(), 40 + table + dib.GetStride() * 2);
        EXPECT_EQ(b[0], 40);
        EXPECT_EQ(b[16], 0); // BI_RGB
        EXPECT_EQ(dib.GetBits(), b.data() + 40 + table);
        if (bits == 8) {
            // The table built by Create is the identity grey ramp: entry i has blue, green and red
            // all equal to i.
            for (int i = 0; i < 256; ++i)
                EXPECT_TRUE(b[40 + 4 * i] == i && b[41 + 4 * i] == i && b[42 + 4 * i] == i) << i;
        }
        EXPECT_EQ(Differences(dib, 3, 2, [](int, int) { return 0u; }), "");
    }
}

TEST(DibCore, CreateRefusesBadSizesAndFormats) {
    CDib dib;
    // Each case is width, height and bits: zero or negative sizes, bit counts other than 8 and 24,
    // a width of 30001, and a 30000 x 30000 colour picture (2.7 billion bytes of pixels).
    for (auto [w, h, bits] : {std::tuple{0, 1, 8},
                              {1, 0, 24},
                              {-3, 2, 8},
                              {2, 2, 16},
                              {2, 2, 32},
                              {30001, 1, 8},
                              {30000, 30000, 24}}) {
        // A valid picture is made first, so that each refused Create has to empty a picture that
        // held pixels.
        ASSERT_TRUE(dib.Create(2, 2, 8));
        EXPECT_FALSE(dib.Create(w, h, bits)) << w << "x" << h << "x" << bits;
        EXPECT_TRUE(dib.IsEmpty());
    }
}

TEST(DibCore, AttachTakesCanonicalBlockWithoutCopying) {
    CDib source = MakePicture(24, 3, 2, kRamp24);
    // Detach hands over the block and empties the source; the data pointer is kept so that Attach
    // can be seen to keep the same storage.
    CDib::Block block = source.Detach();
    EXPECT_TRUE(source.IsEmpty());
    const std::uint8_t* data = block.data();
    CDib dib;
    ASSERT_TRUE(dib.Attach(std::move(block)));
    EXPECT_EQ(dib.GetHandle()->data(), data);
    EXPECT_EQ(Differences(dib, 3, 2, kRamp24), "");
}

TEST(DibCore, AttachBringsOtherPackedBitmapsToCanonicalForm) {
    // An 8-bit packed bitmap with a two-colour table: red and blue.
    CDib::Block block(40 + 8 + 4, 0);
    block[0] = 40;
    block[4] = 2;  // width
    block[8] = 1;  // height
    block[12] = 1; // planes
    block[14] = 8;
    // Colours used set to 2 means the table holds two entries, not 256.
    block[32] = 2;       // colours used
    block[40 + 2] = 255; // entry 0: red (B, G, R, 0)
    block[44 + 0] = 255; // entry 1: blue
    // Bytes 48 and 49 are the row's pixel indices, 0 and 1.
    block[48] = 0;
    block[49] = 1;
    CDib dib;
    ASSERT_TRUE(dib.Attach(std::move(block)));
    // Attach turns this table bitmap into 24 bits, with each index replaced by its table colour.
    EXPECT_EQ(dib.GetBitCount(), 24);
    EXPECT_EQ(Differences(dib, 2, 1, [](int x, int) { return x == 0 ? 0xFF0000u : 0x0000FFu; }), "");
}

TEST(DibCore, AttachAndCreateRefuseMalformedBlocks) {
    CDib good = MakePicture(8, 3, 2, kRamp8);
    const CDib::Block& b = *good.GetHandle();
    std::vector<CDib::Block> bad = {
        {},
        CDib::Block(b.begin(), b.begin() + 39),        // short header
        CDib::Block(b.begin(), b.end() - 1),           // short pixels
        CDib::Block(b.begin(), b.begin() + 40 + 1024), // no pixels
    };
    CDib::Block hugeWidth = b;
    // Byte 6 is the third byte of the little-endian width at offset 4, giving a width whose rows
    // could never fit in the block.
    hugeWidth[6] = 0x7F; // width 0x7F0003
    bad.push_back(hugeWidth);
    // Each bad block is tried by both routes, the copying Create and the taking Attach, and either
    // way the 1 x 1 picture held before must end up empty.
    for (std::size_t i = 0; i < bad.size(); ++i) {
        CDib dib = MakePicture(8, 1, 1, kRamp8);
        EXPECT_FALSE(dib.Create(bad[i].data(), bad[i].size())) << i;
        EXPECT_TRUE(dib.IsEmpty()) << i;
        CDib other = MakePicture(8, 1, 1, kRamp8);
        EXPECT_FALSE(other.Attach(std::move(bad[i]))) << i;
        EXPECT_TRUE(other.IsEmpty()) << i;
    }
    CDib dib;
    // A null pointer is refused even with a nonzero size.
    EXPECT_FALSE(dib.Create(nullptr, 100));
}

TEST(DibCore, CreateCopiesAndCloneIsIndependent) {
    CDib a = MakePicture(8, 3, 2, kRamp8);
    CDib b;
    ASSERT_TRUE(b.Create(a.GetHandle()->data(), a.GetHandle()->size()));
    EXPECT_TRUE(SameBlock(a, b));
    // The copying Create gives the same bytes in separate storage.
    EXPECT_NE(a.GetHandle()->data(), b.GetHandle()->data());

    std::unique_ptr<CDib> c = a.Clone();
    ASSERT_TRUE(c);
    EXPECT_TRUE(SameBlock(a, *c));
    // The first byte of the bits is the bottom-left pixel, since rows are stored bottom up, and
    // here it changes only in the clone.
    c->GetBits()[0] = 99;
    EXPECT_EQ(PixelAt(a, 0, 1), Grey(11)); // bottom-left of the original unchanged
}

TEST(DibCore, DetachThenDestroyLeavesEmpty) {
    CDib a = MakePicture(24, 2, 2, kRamp24);
    CDib::Block block = a.Detach();
    EXPECT_FALSE(block.empty());
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetHandle(), nullptr);
    // Destroy on an empty picture is harmless, and a second Detach yields an empty block.
    a.Destroy();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(a.Detach().empty());
}

TEST(DibCore, EveryOperationOnAnEmptyPictureDoesNothing) {
    using Op = std::function<bool(CDib&)>;
    const std::vector<std::pair<const char*, Op>> ops = {
        {"ConvertFormat", [](CDib& d) { return d.ConvertFormat(24); }},
        {"ChangeImageSize", [](CDib& d) { return d.ChangeImageSize(4, 4); }},
        {"Rotate90", [](CDib& d) { return d.Rotate90(); }},
        {"Rotate180", [](CDib& d) { return d.Rotate180(); }},
        {"Rotate270", [](CDib& d) { return d.Rotate270(); }},
        {"FlipHorz", [](CDib& d) { return d.FlipHorz(); }},
        {"FlipVert", [](CDib& d) { return d.FlipVert(); }},
        {"AdjustBrightness", [](CDib& d) { return d.AdjustBrightness(10); }},
        {"AdjustContrast", [](CDib& d) { return d.AdjustContrast(10); }},
        {"AdjustColor", [](CDib& d) { return d.AdjustColor(0, 10, -20, 0); }},
        {"ChangeToGrayscale", [](CDib& d) { return d.ChangeToGrayscale(0, 0.30, 0.59, 0.11); }},
        {"CorrectGamma", [](CDib& d) { return d.CorrectGamma(1.6); }},
        {"Negative", [](CDib& d) { return d.Negative(); }},
        {"LowPass", [](CDib& d) { return d.LowPass(3, 1); }},
        {"HighPass", [](CDib& d) { return d.HighPass(3, 1); }},
        {"DifferenceEdegeDetect", [](CDib& d) { return d.DifferenceEdegeDetect(); }},
        {"MedianFilter", [](CDib& d) { return d.MedianFilter(); }},
        {"Embossment", [](CDib& d) { return d.Embossment(100); }},
        {"Save", [](CDib& d) { return d.Save("never-written.bmp"); }},
    };
    for (const auto& [name, op] : ops) {
        CDib dib;
        // Every operation has to report failure and leave the picture empty rather than create
        // one.
        EXPECT_FALSE(op(dib)) << name;
        EXPECT_TRUE(dib.IsEmpty()) << name;
    }
    CDib dib;
    EXPECT_EQ(dib.GetWidth(), 0);
    EXPECT_EQ(dib.GetHeight(), 0);
    EXPECT_EQ(dib.GetBitCount(), 0);
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.GetStride(), 0u);
    EXPECT_TRUE(dib.ToArgb32TopDown().empty());
    // Clone of an empty picture is a non-null empty picture, not a null pointer.
    std::unique_ptr<CDib> clone = dib.Clone();
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->IsEmpty());
    // The refused Save must not have created the file.
    EXPECT_FALSE(std::filesystem::exists("never-written.bmp"));
}

TEST(DibCore, ToArgb32TopDownGivesDisplayPixels) {
    const CDib grey = MakePicture(8, 3, 2, kRamp8);
    const CDib colour = MakePicture(24, 3, 2, kRamp24);
    const std::vector<std::uint32_t> g = grey.ToArgb32TopDown();
    const std::vector<std::uint32_t> c = colour.ToArgb32TopDown();
    ASSERT_EQ(g.size(), 6u);
    ASSERT_EQ(c.size(), 6u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // The display buffer is top row first with alpha 0xFF, so index 3 * y + x counts y
            // from the top, unlike the stored rows.
            EXPECT_EQ(g[static_cast<std::size_t>(3 * y + x)], 0xFF000000u | kRamp8(x, y));
            EXPECT_EQ(c[static_cast<std::size_t>(3 * y + x)], 0xFF000000u | kRamp24(x, y));
        }
}

// A large display buffer let go is used again for the next conversion of about its size, without being
// cleared: the conversion must still write every pixel of it.
TEST(DibCore, ADisplayBufferLetGoServesTheNextConversionWholeRewritten) {
    // At 700 x 500 the display buffer is 1,400,000 bytes, large enough to be kept when let go.
    const CDib picture = MakePicture(24, 700, 500, kRamp24);
    ArgbPixels first = picture.ToArgb32TopDown();
    const std::uint32_t* storage = first.data();
    // A marker value fills the buffer so that any pixel the next conversion skips would show
    // 0x12345678.
    std::fill(first.begin(), first.end(), 0x12345678u);
    // Assigning an empty buffer lets the storage go; the next conversion of the same size must
    // receive that very storage.
    first = ArgbPixels();
    const ArgbPixels second = picture.ToArgb32TopDown();
    EXPECT_EQ(second.data(), storage);
    ASSERT_EQ(second.size(), 700u * 500u);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 700; ++x)
            ASSERT_EQ(second[static_cast<std::size_t>(700 * y + x)], 0xFF000000u | kRamp24(x, y))
                << x << ", " << y;
}

// A part is the same pixels as the whole picture's conversion, wide enough for the vector kernels.
TEST(DibCore, PartToArgb32TopDownIsASliceOfTheWholeConversion) {
    for (const int bits : {8, 24}) {
        // A width of 70 leaves room for a 64-pixel part starting at column 5, wide enough for the
        // vector kernels.
        const CDib picture = MakePicture(bits, 70, 5, bits == 8 ? kRamp8 : kRamp24);
        const std::vector<std::uint32_t> whole = picture.ToArgb32TopDown();
        std::vector<std::uint32_t> part(64 * 3, 0);
        // Part pixel (x, y) corresponds to whole pixel (x + 5, y + 2), row 70 * (y + 2) + x + 5 of
        // the whole conversion.
        picture.PartToArgb32TopDown(5, 2, 64, 3, part.data());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(part[static_cast<std::size_t>(64 * y + x)],
                          whole[static_cast<std::size_t>(70 * (y + 2) + x + 5)])
                    << picture.GetBitCount() << " bits, " << x << "," << y;
        std::vector<std::uint32_t> untouched(64 * 3, 7);
        // Starting at column 7, a 64-pixel row would reach column 71, past the 70-column picture;
        // this call and the one with a negative x must write nothing.
        picture.PartToArgb32TopDown(7, 2, 64, 3, untouched.data()); // one column beyond the picture
        picture.PartToArgb32TopDown(-1, 0, 2, 2, untouched.data());
        EXPECT_EQ(untouched, std::vector<std::uint32_t>(64 * 3, 7));
    }
}

TEST(DibCore, ConvertFormatBetweenGreyAndColour) {
    CDib dib = MakePicture(8, 3, 2, kRamp8);
    // Converting to the format the picture already has succeeds and changes nothing.
    ASSERT_TRUE(dib.ConvertFormat(8));
    EXPECT_EQ(dib.GetBitCount(), 8);
    ASSERT_TRUE(dib.ConvertFormat(24));
    EXPECT_EQ(dib.GetBitCount(), 24);
    // Grey to colour keeps the values: each pixel becomes the same grey as 24-bit colour.
    EXPECT_EQ(Differences(dib, 3, 2, kRamp8), "");
    EXPECT_FALSE(dib.ConvertFormat(32));
    EXPECT_FALSE(dib.ConvertFormat(16));

    CDib colour = MakePicture(24, 1, 1, [](int, int) { return 0x64C832u; }); // R 100, G 200, B 50
    ASSERT_TRUE(colour.ConvertFormat(8));
    EXPECT_EQ(colour.GetBitCount(), 8);
    // 0.30 * 100 = 30, 0.59 * 200 = 118 and 0.11 * 50 = 5.5, so 154.
    EXPECT_EQ(PixelAt(colour, 0, 0), Grey(30 + 118 + 6)); // 0.30 R + 0.59 G + 0.11 B, rounded (5.5 -> 6)
}

TEST(DibCore, ASmallBlockLeavesTheLargerSpareToTheLargeRequest) {
    // Two spares that would both serve the small request: it takes the smaller one, and the large
    // request after it still finds its own.
    const std::size_t small = std::size_t{3} << 20, large = std::size_t{8} << 20;
    // A 3 MiB and an 8 MiB spare; the 8 MiB one is given back last.
    dib::Block smallSpare(small), largeSpare(large);
    const std::uint8_t* smallBytes = smallSpare.data();
    const std::uint8_t* largeBytes = largeSpare.data();
    dib::GiveBackBlock(std::move(smallSpare));
    dib::GiveBackBlock(std::move(largeSpare)); // the newer spare
    // The 3 MiB request must take the 3 MiB spare; taking the newer 8 MiB one would leave nothing
    // to serve the 8 MiB request.
    const dib::Block first = dib::TakeBlock(small);
    const dib::Block second = dib::TakeBlock(large);
    EXPECT_EQ(first.data(), smallBytes);
    EXPECT_EQ(second.data(), largeBytes);
}

TEST(DibCore, CloneOfALargePictureIsTheSameByEitherCopy) {
    // Pictures this large are copied in pieces over the pool with stores past the caches; the plain copy
    // must give the same block.
    const CDib original = MakePicture(24, 2401, 2400, [](int x, int y) {
        // Mixing in x * y keeps rows from repeating, so a copy that misplaced a piece would show;
        // 2401 pixels make a row of 7203 bytes padded to 7204, so rows also end in a padding byte.
        return static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFFFFFF) ^ static_cast<std::uint32_t>(x * y);
    });
    for (bool avx2 : {true, false}) {
        // The kernel switch is shared state for the process; true then false takes the vector copy
        // and then the plain copy.
        dib::SetAvx2Kernels(avx2);
        // The copy goes into a recycled block of other bytes, as it would in use.
        dib::GiveBackBlock(dib::Block(original.GetHandle()->size(), 0xA5));
        const std::unique_ptr<CDib> copy = original.Clone();
        EXPECT_TRUE(SameBlock(original, *copy)) << (avx2 ? "vector copy" : "plain copy");
    }
    // Vector kernels are switched back on so that later tests in the process run with them.
    dib::SetAvx2Kernels(true);
}
