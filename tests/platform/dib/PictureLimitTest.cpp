// The picture limit counts the bytes a pixel of the picture really takes: an 8-bit grey picture as
// large as the limit allows can be made, saved and loaded back by every loader, while the same size in
// 24-bit is refused everywhere.

#include "DibTestSupport.h"

#include "platform/dib/DibLimits.h"
#include "platform/dib/ImageLoaders.h"

using namespace dibtest;

namespace {

// More pixels than a 24-bit picture may have, fewer than an 8-bit one may.
constexpr int kSide = 13400;
static_assert(static_cast<std::int64_t>(kSide) * kSide * 3 > static_cast<std::int64_t>(dib::kMaxPixelBytes));
static_assert(static_cast<std::int64_t>(kSide) * kSide <= static_cast<std::int64_t>(dib::kMaxPixelBytes));

using PictureLimit = ScratchDir;

TEST(PictureLimitRule, CountsTheRealBytesAPixel) {
    EXPECT_TRUE(dib::PictureFits(kSide, kSide, 8));
    EXPECT_FALSE(dib::PictureFits(kSide, kSide, 24));
    EXPECT_TRUE(dib::PictureFits(dib::kMaxSide, 1, 24));
    EXPECT_FALSE(dib::PictureFits(dib::kMaxSide + 1, 1, 8));
    EXPECT_FALSE(dib::PictureFits(0, 5, 8));
    EXPECT_FALSE(dib::PictureFits(5, 5, 32)); // only the depths a picture has after a load
}

TEST_F(PictureLimit, LargestGreyPictureIsSavedAndLoadedBack) {
    CDib big;
    ASSERT_TRUE(big.Create(kSide, kSide, 8));
    big.GetBits()[0] = 7;
    big.GetBits()[big.GetStride() * (kSide - 1) + kSide - 1] = 9;
    ASSERT_TRUE(big.Save("big.bmp"));
    CDib back;
    ASSERT_TRUE(back.Load("big.bmp"));
    EXPECT_EQ(back.GetWidth(), kSide);
    EXPECT_EQ(back.GetHeight(), kSide);
    EXPECT_EQ(back.GetBitCount(), 8);
    EXPECT_EQ(back.GetBits()[0], 7);
    EXPECT_EQ(back.GetBits()[back.GetStride() * (kSide - 1) + kSide - 1], 9);

    CDib colour;
    EXPECT_FALSE(colour.Create(kSide, kSide, 24));
    EXPECT_TRUE(colour.IsEmpty());
}

// Run-length files that decode to a kSide x kSide grey picture of level 0x40: a 8-bit PCX with a grey
// table and a run-length grey TGA. Both are small, so the test costs only the picture itself.
std::string GreyPcx(int side) {
    std::string pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1; // run-length
    pcx[3] = 8;
    pcx[8] = static_cast<char>((side - 1) & 0xFF);
    pcx[9] = static_cast<char>((side - 1) >> 8);
    pcx[10] = pcx[8];
    pcx[11] = pcx[9];
    pcx[65] = 1;
    pcx[66] = static_cast<char>(side & 0xFF);
    pcx[67] = static_cast<char>(side >> 8);
    std::string row;
    for (int left = side; left > 0; left -= 63) {
        row.push_back(static_cast<char>(0xC0 | std::min(left, 63)));
        row.push_back(0x40);
    }
    for (int y = 0; y < side; ++y)
        pcx += row;
    pcx.push_back(0x0C);
    for (int i = 0; i < 256; ++i)
        pcx.append(3, static_cast<char>(i));
    return pcx;
}

std::string GreyTga(int side) {
    std::string tga(18, '\0');
    tga[2] = 11; // run-length grey
    tga[12] = static_cast<char>(side & 0xFF);
    tga[13] = static_cast<char>(side >> 8);
    tga[14] = tga[12];
    tga[15] = tga[13];
    tga[16] = 8;
    const std::int64_t pixels = static_cast<std::int64_t>(side) * side;
    for (std::int64_t left = pixels; left > 0; left -= 128) {
        tga.push_back(static_cast<char>(0x80 | (std::min<std::int64_t>(left, 128) - 1)));
        tga.push_back(0x40);
    }
    return tga;
}

TEST_F(PictureLimit, LargestGreyPictureLoadsThroughTheRunLengthLoaders) {
    Put("big.pcx", GreyPcx(kSide));
    Put("big.tga", GreyTga(kSide));
    CPcx pcx;
    ASSERT_TRUE(pcx.Load("big.pcx"));
    EXPECT_EQ(pcx.GetDib()->GetBitCount(), 8);
    EXPECT_EQ(pcx.GetDib()->GetWidth(), kSide);
    EXPECT_EQ(PixelAt(*pcx.GetDib(), kSide - 1, kSide - 1), Grey(0x40));
    pcx.m_pDib.reset();
    CTga tga;
    ASSERT_TRUE(tga.Load("big.tga"));
    EXPECT_EQ(tga.GetDib()->GetBitCount(), 8);
    EXPECT_EQ(tga.GetDib()->GetHeight(), kSide);
    EXPECT_EQ(PixelAt(*tga.GetDib(), 0, 0), Grey(0x40));
}

} // namespace
