// Painting pictures through DibDisplay, checked on the pixels of a QImage painted into.

#include "platform/ui/DibDisplay.h"

#include "platform/dib/Dib.h"

#include "QtTestApp.h"
#include "tests/platform/dib/DibTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace {

using dibtest::MakePicture;

// Distinct colours for pictures up to 8 x 8: red follows the column, green the row.
std::uint32_t Colour(int x, int y) {
    return static_cast<std::uint32_t>((0x10 + 0x1C * x) << 16 | (0x20 + 0x1C * y) << 8 | 0x30);
}

constexpr QRgb kBackground = 0xFF0000FF;

QImage Canvas(int width, int height) {
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(kBackground);
    return canvas;
}

// The canvas pixel (x, y) as 0xRRGGBB.
std::uint32_t At(const QImage& canvas, int x, int y) {
    return canvas.pixel(x, y) & 0xFFFFFFu;
}

// Every canvas pixel against `expected` (0xRRGGBB); the first difference, empty when equal.
std::string Differences(const QImage& canvas, const std::function<std::uint32_t(int, int)>& expected) {
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (At(canvas, x, y) != expected(x, y))
                return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                       std::to_string(At(canvas, x, y)) + ", expected " + std::to_string(expected(x, y));
    return {};
}

TEST(DibDisplay, WholePictureIsStretchedOntoTheRectangle) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const auto value = [bits](int x, int y) {
            return bits == 8 ? static_cast<std::uint32_t>(40 * x + 100 * y) * 0x010101u : Colour(x, y);
        };
        const CDib picture = MakePicture(bits, 3, 2, [&](int x, int y) { return value(x, y) & 0xFFFFFF; });
        DibDisplay display(&picture);
        QImage canvas = Canvas(10, 8);
        {
            QPainter painter(&canvas);
            display.Display(painter, DisplayRect{1, 2, 7, 6}); // 2 x 2 canvas pixels a picture pixel
        }
        EXPECT_EQ(Differences(canvas,
                              [&](int x, int y) {
                                  if (x < 1 || x >= 7 || y < 2 || y >= 6)
                                      return kBackground & 0xFFFFFFu;
                                  return value((x - 1) / 2, (y - 2) / 2) & 0xFFFFFF;
                              }),
                  "");
    }
}

TEST(DibDisplay, PartOfThePictureIsStretchedAndBothFormsAgree) {
    const CDib picture = MakePicture(24, 4, 3, Colour);
    DibDisplay display(&picture);
    // Source columns 1 and 2 of rows 1 and 2, three times as large.
    const auto expected = [](int x, int y) { return Colour(1 + x / 3, 1 + y / 3); };
    QImage byRect = Canvas(6, 6);
    QImage bySize = Canvas(6, 6);
    {
        QPainter painter(&byRect);
        display.Display(painter, DisplayRect{0, 0, 6, 6}, DisplayRect{1, 1, 3, 3});
    }
    {
        QPainter painter(&bySize);
        display.Display(painter, 0, 0, 6, 6, 1, 1, 2, 2);
    }
    EXPECT_EQ(Differences(byRect, expected), "");
    EXPECT_EQ(byRect, bySize);
    // Shrunk: every second pixel.
    const CDib wide = MakePicture(24, 8, 2, Colour);
    DibDisplay shrink(&wide);
    QImage small = Canvas(4, 1);
    {
        QPainter painter(&small);
        shrink.Display(painter, DisplayRect{0, 0, 4, 1}, DisplayRect{0, 0, 8, 2});
    }
    for (int x = 0; x < 4; ++x) { // one of each two columns, whole
        const std::uint32_t red = At(small, x, 0) >> 16;
        EXPECT_TRUE(red == Colour(2 * x, 0) >> 16 || red == Colour(2 * x + 1, 0) >> 16) << x;
    }
}

TEST(DibDisplay, SourceBeyondThePicturePaintsOnlyWhatLiesWithin) {
    const CDib picture = MakePicture(24, 2, 2, Colour);
    DibDisplay display(&picture);
    QImage canvas = Canvas(8, 8);
    {
        QPainter painter(&canvas);
        // A 4 x 4 source of which only the top-left 2 x 2 is picture, onto 8 x 8: the picture fills 4 x 4.
        display.Display(painter, DisplayRect{0, 0, 8, 8}, DisplayRect{0, 0, 4, 4});
        // Entirely outside, empty or inverted rectangles paint nothing.
        display.Display(painter, DisplayRect{0, 0, 8, 8}, DisplayRect{5, 5, 9, 9});
        display.Display(painter, DisplayRect{0, 0, 0, 8}, DisplayRect{0, 0, 2, 2});
        display.Display(painter, DisplayRect{0, 0, 8, 8}, DisplayRect{2, 0, 0, 2});
    }
    EXPECT_EQ(Differences(canvas,
                          [](int x, int y) {
                              return x < 4 && y < 4 ? Colour(x / 2, y / 2) : kBackground & 0xFFFFFFu;
                          }),
              "");
}

TEST(DibDisplay, ConvertedImageIsKeptUntilThePictureChanges) {
    CDib picture = MakePicture(8, 2, 1, [](int x, int) { return x == 0 ? 10u : 200u; });
    DibDisplay display(&picture);
    const qint64 first = display.Image().cacheKey();
    QImage canvas = Canvas(2, 1);
    {
        QPainter painter(&canvas);
        display.Display(painter, DisplayRect{0, 0, 2, 1});
        display.Display(painter, DisplayRect{0, 0, 2, 1});
    }
    EXPECT_EQ(display.Image().cacheKey(), first) << "painted twice, converted once";
    EXPECT_EQ(At(canvas, 0, 0), 0x0A0A0Au);

    picture.Negative(); // an edit in place
    display.Invalidate();
    {
        QPainter painter(&canvas);
        display.Display(painter, DisplayRect{0, 0, 2, 1});
    }
    EXPECT_EQ(At(canvas, 0, 0), 0xF5F5F5u);
    EXPECT_EQ(At(canvas, 1, 0), 0x373737u);

    picture.Rotate90(); // a picture of another size is converted again on its own
    EXPECT_EQ(display.Image().width(), 1);
    EXPECT_EQ(display.Image().height(), 2);
}

TEST(DibDisplay, EmptyOrMissingPicturePaintsNothing) {
    const CDib empty;
    QImage canvas = Canvas(3, 3);
    {
        QPainter painter(&canvas);
        DibDisplay none;
        none.Display(painter, DisplayRect{0, 0, 3, 3});
        DibDisplay blank(&empty);
        blank.Display(painter, DisplayRect{0, 0, 3, 3}, DisplayRect{0, 0, 1, 1});
        EXPECT_TRUE(blank.Image().isNull());
    }
    EXPECT_EQ(Differences(canvas, [](int, int) { return kBackground & 0xFFFFFFu; }), "");
}

TEST(DibDisplay, APartIsConvertedOnItsOwnClippedToThePicture) {
    for (int bits : {8, 24}) {
        // Grey levels follow both the column and the row.
        auto level = [](int x, int y) { return static_cast<std::uint32_t>(10 * x + 40 * y + 1); };
        const CDib picture = bits == 8 ? MakePicture(8, 6, 5, level) : MakePicture(24, 6, 5, Colour);
        auto expected = [&](int x, int y) { return bits == 8 ? level(x, y) * 0x010101u : Colour(x, y); };
        const QImage part = DibPartToImage(picture, DisplayRect{2, 1, 5, 3});
        ASSERT_EQ(part.size(), QSize(3, 2)) << bits;
        EXPECT_EQ(Differences(part, [&](int x, int y) { return expected(x + 2, y + 1); }), "") << bits;
        // Beyond the picture only what lies within it.
        const QImage clipped = DibPartToImage(picture, DisplayRect{-4, 3, 2, 40});
        ASSERT_EQ(clipped.size(), QSize(2, 2)) << bits;
        EXPECT_EQ(Differences(clipped, [&](int x, int y) { return expected(x, y + 3); }), "") << bits;
        EXPECT_TRUE(DibPartToImage(picture, DisplayRect{6, 0, 9, 5}).isNull());
    }
    EXPECT_TRUE(DibPartToImage(CDib(), DisplayRect{0, 0, 1, 1}).isNull());
}

} // namespace
