/*
 * Tests the splash window: how a key colour cuts a bitmap into a window region, the values and
 * layout that Create and SetBitmap give, the text font and drawing, and how showing, the time-out
 * and input hide the window and delete it. Regions are built from tiny bitmaps written as
 * character rows and compared by XOR, so any differing pixel fails however the rectangles are
 * split. Splashes made with new delete themselves once hidden; FlushDeletes sends the posted
 * deferred deletes at once, so a QPointer to them can be checked for null right after.
 */
#include "app/CSplashScreenEx.h"
#include "services/CommandIds.h"

#include "SymbolFontFixture.h"
#include "app_test_support.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// Magenta, the same colour as the 255, 0, 255 handed to SetBitmap in the tests below.
constexpr QRgb kKey = qRgb(255, 0, 255);

// A tiny bitmap from rows of characters: '.' is the key colour, anything else an opaque pixel.
QImage Bitmap(const std::vector<std::string>& rows) {
    // The width is taken from the first row, so rows must be non-empty and none shorter than the
    // first; RGB32 gives pixels without alpha.
    QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y,
                           rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '.'
                               ? kKey
                               : qRgb(10, 20, 30));
        }
    }
    return image;
}

// Overlapping or touching rectangles merge into one region, so an expectation depends only on the
// pixels covered.
QRegion Rects(std::initializer_list<QRect> rects) {
    QRegion region;
    for (const QRect& rect : rects)
        region += rect;
    return region;
}

// Objects hidden with deleteLater are otherwise deleted only when an event loop runs; sending
// DeferredDelete here deletes them before the next check.
void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the font configuration gives for a face, judged by the face it resolves to.
bool ResolvesToALatinFace(const QFont& font) {
    // QFontInfo reports the family the font really resolved to after substitution, not the one
    // asked for; a face counts as Latin only if it covers Latin and is not a symbol face.
    const auto systems = QFontDatabase::writingSystems(QFontInfo(font).family());
    return systems.contains(QFontDatabase::Latin) && !systems.contains(QFontDatabase::Symbol);
}

} // namespace

TEST(SplashRegion, PixelsThatDifferFromTheKeyColour) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        QRegion expected;
    };
    const Case cases[] = {
        {"all key colour", {"...", "..."}, QRegion()},
        {"all opaque", {"##", "##"}, Rects({QRect(0, 0, 2, 2)})},
        // The right-most column is opaque in some rows: runs stop at the right edge and never join
        // the next row's run at its left edge.
        {"right edge",
         {"...#", "##.#", "...."},
         Rects({QRect(3, 0, 1, 1), QRect(0, 1, 2, 1), QRect(3, 1, 1, 1)})},
        {"single pixel in the last column", {"....", "...#"}, Rects({QRect(3, 1, 1, 1)})},
        {"one pixel wide", {"#", ".", "#"}, Rects({QRect(0, 0, 1, 1), QRect(0, 2, 1, 1)})},
    };
    for (const auto& c : cases) {
        const QImage image = Bitmap(c.rows);
        const auto region = CSplashScreenEx::BuildRegionFromBitmap(&image, kKey);
        // Even an all-key bitmap must give a region, an empty one, rather than no value.
        ASSERT_TRUE(region.has_value()) << c.name;
        EXPECT_TRUE(region->xored(c.expected).isEmpty()) << c.name;
        // Checked apart from the XOR so that an empty expectation is met by an empty region.
        EXPECT_EQ(region->isEmpty(), c.expected.isEmpty()) << c.name;
    }
    // The right-edge case as its rows: (3,0) and (0,1) stay apart.
    const QImage edge = Bitmap({"...#", "##.#"});
    const auto region = CSplashScreenEx::BuildRegionFromBitmap(&edge, kKey);
    // (2,1) is key colour between the two runs, and (0,0) would be covered if the run at (3,0) had
    // wrapped into the next row.
    EXPECT_FALSE(region->contains(QPoint(2, 1)));
    EXPECT_FALSE(region->contains(QPoint(0, 0)));
}

// Pixel 0 has the key's RGB with alpha 0 and pixel 1 differs from the key by one in blue: only
// pixel 1 must be in the region, so alpha is not compared and a one-unit difference counts.
TEST(SplashRegion, AlphaIsIgnoredAndNoBitmapGivesNoRegion) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 255, 0));
    image.setPixel(1, 0, qRgba(255, 0, 254, 255));
    const auto region = CSplashScreenEx::BuildRegionFromBitmap(&image, kKey);
    ASSERT_TRUE(region);
    EXPECT_TRUE(region->xored(QRegion(1, 0, 1, 1)).isEmpty());
    // A null pointer and a null QImage both give no value, which is kept apart from an empty
    // region.
    EXPECT_FALSE(CSplashScreenEx::BuildRegionFromBitmap(nullptr, kKey).has_value());
    const QImage empty;
    EXPECT_FALSE(CSplashScreenEx::BuildRegionFromBitmap(&empty, kKey).has_value());
}

TEST(Splash, ValuesWhenBuilt) {
    auto* splash = new CSplashScreenEx;
    // The defaults before Create; a null text handed to Create becomes the empty string.
    EXPECT_EQ(splash->timeout(), 2000u);
    EXPECT_EQ(splash->style(), 0u);
    EXPECT_EQ(splash->textFormat(), 21u);
    EXPECT_EQ(splash->textColor(), 0u);
    EXPECT_EQ(splash->textRect(), QRect());
    EXPECT_EQ(splash->bitmapSize(), QSize(0, 0));
    EXPECT_FALSE(splash->windowRegion().has_value());
    EXPECT_TRUE(splash->Create(nullptr, nullptr, 0, 0));
    EXPECT_EQ(splash->text(), "");
    delete splash;
}

TEST(Splash, StartUpBitmapIsCutToItsPanelAndCentred) {
    auto* splash = new CSplashScreenEx;
    // Style 15 holds bit 8, so SetBitmap centres the window; the text rectangle then defaults to
    // the whole bitmap.
    ASSERT_TRUE(splash->Create(nullptr, "Initialize System ...", 0, 15));
    ASSERT_TRUE(splash->SetBitmap(cmd::kSplashBitmap, 255, 0, 255));
    EXPECT_EQ(splash->bitmapSize(), QSize(641, 426));
    EXPECT_EQ(splash->textRect(), QRect(0, 0, 641, 426));
    const QSize full = QGuiApplication::primaryScreen()->availableGeometry().size();
    // Integer halves of the spare room: a 1920 by 1080 work area gives ((1920 - 641) / 2, (1080 -
    // 426) / 2) = (639, 327).
    EXPECT_EQ(splash->position(), QPoint((full.width() - 641) / 2, (full.height() - 426) / 2));
    ASSERT_TRUE(splash->windowRegion().has_value());
    const QRegion& region = *splash->windowRegion();
    EXPECT_FALSE(region.contains(QPoint(0, 0)));    // magenta corner
    EXPECT_TRUE(region.contains(QPoint(320, 213))); // the panel
    EXPECT_TRUE(QRect(0, 0, 641, 426).contains(region.boundingRect()));
    delete splash;
}

TEST(Splash, KeyColourMinusOneLeavesTheWindowRectangular) {
    auto* splash = new CSplashScreenEx;
    splash->Create(nullptr, "x", 0, 0);
    // A key red of -1 turns the cutting off, so the window keeps its plain rectangle and no region
    // is set.
    ASSERT_TRUE(splash->SetBitmap(cmd::kSplashBitmap, -1, 0, 255));
    EXPECT_FALSE(splash->windowRegion().has_value());
    EXPECT_EQ(splash->position(), QPoint(0, 0)); // not centred without bit 8 or 16
    delete splash;
}

TEST(Splash, MissingBitmapFailsAndKeepsTheLayout) {
    auto* splash = new CSplashScreenEx;
    // Style 8 centres; the load and the text rectangle below set the layout that the failing load
    // must keep.
    splash->Create(nullptr, "x", 0, 8);
    ASSERT_TRUE(splash->SetBitmap(cmd::kSplashBitmap, 255, 0, 255));
    splash->SetTextRect(QRect(85, 316, 381, 22));
    const QPoint position = splash->position();
    // An unknown bitmap id fails and leaves size, position, text rectangle and region as the
    // earlier load set them.
    EXPECT_FALSE(splash->SetBitmap(9999, 255, 0, 255));
    EXPECT_EQ(splash->bitmapSize(), QSize(641, 426));
    EXPECT_EQ(splash->position(), position);
    EXPECT_EQ(splash->textRect(), QRect(85, 316, 381, 22));
    EXPECT_TRUE(splash->windowRegion().has_value());
    delete splash;
}

TEST(Splash, FontSizeInTenthsAndStyleBits) {
    CSplashScreenEx splash;
    // Sizes come in tenths of a point: 100 is 10.0 and 125 below is 12.5; style 7 sets bits 1, 2
    // and 4, giving bold, italic and underline, while style 0 gives none.
    EXPECT_TRUE(splash.SetTextFont("Impact", 100, 0));
    EXPECT_DOUBLE_EQ(splash.textFont().pointSizeF(), 10.0);
    EXPECT_EQ(splash.textFont().weight(), QFont::Normal);
    EXPECT_FALSE(splash.textFont().italic());
    EXPECT_TRUE(splash.SetTextFont("Impact", 125, 7));
    EXPECT_DOUBLE_EQ(splash.textFont().pointSizeF(), 12.5);
    EXPECT_EQ(splash.textFont().weight(), QFont::Bold);
    EXPECT_TRUE(splash.textFont().italic());
    EXPECT_TRUE(splash.textFont().underline());
}

// A machine whose font configuration gives a symbol font for "Impact": the face is substituted by a
// symbol font made for the test.
TEST(Splash, FaceThatResolvesToASymbolFontIsReplacedByASansFace) {
    const QString symbolFamily = QStringLiteral("Orvex Symbol Fixture");
    // The fixture font is registered from data and then made the substitute of "Impact", so the
    // replacement path runs on any machine.
    const int id = QFontDatabase::addApplicationFontFromData(testsupport::SymbolFontData(symbolFamily));
    ASSERT_GE(id, 0);
    QFont::insertSubstitution(QStringLiteral("Impact"), symbolFamily);
    QFont impact(QStringLiteral("Impact"));
    impact.setPointSizeF(10);
    // The fixture does what such a machine does: "Impact" comes out in the symbol font.
    ASSERT_EQ(QFontInfo(impact).family().toStdString(), symbolFamily.toStdString());
    ASSERT_FALSE(ResolvesToALatinFace(impact));

    CSplashScreenEx splash;
    struct Case {
        QString face;
        int sizeTenths;
        std::uint32_t style;
    };
    // Asking for "Impact", which resolves to the symbol font, and asking for the symbol family
    // itself with style 3 (bold and italic) must both end in a Latin face that still keeps the
    // asked size and style bits.
    for (const Case& c : {Case{QStringLiteral("Impact"), 100, 0}, Case{symbolFamily, 125, 3}}) {
        EXPECT_TRUE(splash.SetTextFont(c.face, c.sizeTenths, c.style)) << c.face.toStdString();
        const QFont& font = splash.textFont();
        EXPECT_NE(QFontInfo(font).family().toStdString(), symbolFamily.toStdString()) << c.face.toStdString();
        EXPECT_TRUE(ResolvesToALatinFace(font)) << QFontInfo(font).family().toStdString();
        EXPECT_DOUBLE_EQ(font.pointSizeF(), c.sizeTenths / 10.0);
        EXPECT_EQ(font.weight(), (c.style & 1) ? QFont::Bold : QFont::Normal);
        EXPECT_EQ(font.italic(), (c.style & 2) != 0);
    }
    // A face that draws Latin letters is kept as asked.
    const QString plain = QFontInfo(QApplication::font()).family();
    ASSERT_TRUE(ResolvesToALatinFace(QFont(plain)));
    EXPECT_TRUE(splash.SetTextFont(plain, 100, 0));
    EXPECT_EQ(splash.textFont().family().toStdString(), plain.toStdString());

    // Undoes the substitution and the font so that later tests in the same process see "Impact" as
    // before.
    QFont::removeSubstitutions(QStringLiteral("Impact"));
    QFontDatabase::removeApplicationFont(id);
}

TEST(Splash, TextIsDrawnInItsColourInsideItsRectangle) {
    CSplashScreenEx splash;
    splash.Create(nullptr, "Initialize System ...", 0, 0);
    ASSERT_TRUE(splash.SetBitmap(cmd::kSplashBitmap, 255, 0, 255));
    splash.SetTextFont("Impact", 100, 0);
    // QRect from two corners includes both, giving 465 - 85 + 1 = 381 by 337 - 316 + 1 = 22, the
    // same rectangle as in the layout test above.
    splash.SetTextRect(QRect(QPoint(85, 316), QPoint(465, 337)));
    splash.SetTextColor(0x00ffffff);
    splash.SetTextFormat(37);
    QImage canvas(641, 426, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        splash.PaintContents(painter);
    }
    int whiteInside = 0;
    int whiteBelow = 0;
    // Only the rows from 300 down are scanned, the band around the text; a white pixel inside the
    // rectangle counts as text and one outside it as text drawn beyond its bounds.
    for (int y = 300; y < 426; ++y) {
        for (int x = 0; x < 641; ++x) {
            if (canvas.pixel(x, y) != qRgb(255, 255, 255))
                continue;
            (QRect(QPoint(85, 316), QPoint(465, 337)).contains(x, y) ? whiteInside : whiteBelow)++;
        }
    }
    EXPECT_GT(whiteInside, 20);
    EXPECT_EQ(whiteBelow, 0);
    // The canvas was black before painting, so the magenta corner shows that the whole bitmap was
    // painted, its key-coloured parts included.
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 0, 255)); // the bitmap itself was drawn first
}

TEST(Splash, ShowsAtOnceWithoutFadesAndDeletesItselfWhenHidden) {
    // Under the offscreen platform no fade is available, so Show must reach full opacity at once.
    ASSERT_FALSE(CSplashScreenEx::HasFadeEntry()); // offscreen: no fades
    QPointer<CSplashScreenEx> splash = new CSplashScreenEx;
    splash->Create(nullptr, "Initialize System ...", 0, 15);
    splash->SetBitmap(cmd::kSplashBitmap, 255, 0, 255);
    splash->Show();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->geometry(), QRect(splash->position(), QSize(641, 426)));
    EXPECT_DOUBLE_EQ(splash->windowOpacity(), 1.0);
    // With a time-out of 0 Show starts no timer; the window stays until Hide.
    EXPECT_FALSE(splash->timerRunning()); // time-out 0: no timer
    splash->Hide();
    EXPECT_FALSE(splash->isVisible());
    FlushDeletes();
    EXPECT_TRUE(splash.isNull());
}

TEST(Splash, TimeOutHidesAndDeletes) {
    QPointer<CSplashScreenEx> splash = new CSplashScreenEx;
    // A 30 ms time-out; the spy's wait runs an event loop for up to 5 s, which the timer and the
    // deferred delete both need.
    splash->Create(nullptr, "x", 30, 0);
    splash->SetBitmap(cmd::kSplashBitmap, 255, 0, 255);
    QSignalSpy destroyed(splash.data(), &QObject::destroyed);
    splash->Show();
    EXPECT_TRUE(splash->timerRunning());
    EXPECT_TRUE(destroyed.wait(5000));
    EXPECT_TRUE(splash.isNull());
}

TEST(Splash, InputHidesOnlyWithBit32AndOnlyOnPresses) {
    QPointer<CSplashScreenEx> plain = new CSplashScreenEx;
    plain->Create(nullptr, "x", 0, 0);
    // All three -1 leave the window uncut; style 0 lacks bit 32, so the click and the key below
    // must not hide it.
    plain->SetBitmap(cmd::kSplashBitmap, -1, -1, -1);
    plain->Show();
    QTest::mouseClick(plain.data(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(plain.data(), Qt::Key_A);
    FlushDeletes();
    ASSERT_FALSE(plain.isNull());
    EXPECT_TRUE(plain->isVisible());
    plain->Hide();

    QPointer<CSplashScreenEx> splash = new CSplashScreenEx;
    splash->Create(nullptr, "x", 0, 32);
    splash->SetBitmap(cmd::kSplashBitmap, -1, -1, -1);
    splash->Show();
    // With bit 32 a mouse move is not a press and leaves the splash, while the right-button press
    // after it hides and deletes it.
    QTest::mouseMove(splash.data(), QPoint(20, 20));
    FlushDeletes();
    ASSERT_FALSE(splash.isNull());
    QTest::mousePress(splash.data(), Qt::RightButton, {}, QPoint(20, 20));
    FlushDeletes();
    EXPECT_TRUE(splash.isNull());
    // The plain splash was hidden earlier, so the flushes since then have deleted it too.
    FlushDeletes();
    EXPECT_TRUE(plain.isNull());
}
