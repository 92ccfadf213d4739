// The adjustment dialogs' rules without a display: the scroll table with its page steps and limits,
// the placement over the editor, the actions a confirmed dialog records, and the preview made from
// the source read once.
#include "editor/AdjustValues.h"
#include "editor/AdjustPreview.h"

#include "tests/imagestore/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace adjust;

constexpr ScrollRange kBright{-kBrightMax, kBrightMax};
constexpr ScrollRange kColor{-kColorMax, kColorMax};

TEST(AdjustValues, PageStepsAndLimitsOfBothDialogs) {
    const int brightPage = PageStep(kBrightMax, kBrightPageDivisor);
    const int colorPage = PageStep(kColorMax, kColorPageDivisor);
    EXPECT_EQ(brightPage, 20);
    EXPECT_EQ(colorPage, 20);
    // Page right five times from 0, then a sixth that stays at the end.
    int value = 0;
    for (int expected : {20, 40, 60, 80, 100, 100}) {
        value = ScrollValue(ScrollCode::PageRight, value, 0, kBright, brightPage);
        EXPECT_EQ(value, expected);
    }
    struct Case {
        ScrollCode code;
        int value;
        int thumb;
        ScrollRange range;
        int expected;
    };
    const Case cases[] = {
        {ScrollCode::PageLeft, -250, 0, kColor, -255},    {ScrollCode::PageLeft, 30, 0, kColor, 10},
        {ScrollCode::LineLeft, -100, 0, kBright, -100},   {ScrollCode::LineRight, 7, 0, kBright, 8},
        {ScrollCode::LineLeft, 7, 0, kBright, 6},         {ScrollCode::ThumbTrack, 0, -37, kBright, -37},
        {ScrollCode::ThumbPosition, 0, 300, kColor, 255}, {ScrollCode::Left, 12, 0, kColor, -255},
        {ScrollCode::Right, 12, 0, kBright, 100},         {ScrollCode::End, 12, 99, kBright, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollValue(c.code, c.value, c.thumb, c.range, 20), c.expected) << c.value;
}

TEST(AdjustValues, TheDialogSitsOverTheEditorsLowerLeftCorner) {
    // The frame's formula: x = left + 2, y = bottom - client height - 30, height client + 28.
    const Rect editor{0, 0, 1600, 1000};
    EXPECT_EQ(PlaceOverEditor(editor, 290, 128, 28), (Rect{2, 1000 - 128 - 30, 292, 1000 - 2}));
    EXPECT_EQ(PlaceOverEditor(Rect{100, 50, 700, 450}, 290, 128, 0), (Rect{102, 320, 392, 448}));
    // Never above the screen's top.
    EXPECT_EQ(PlaceOverEditor(Rect{10, 0, 200, 90}, 290, 128, 28).top, 0);
}

TEST(AdjustValues, TheConfirmedValuesAndTheActionsTheyRecord) {
    using Actions = std::vector<PicAction>;
    auto same = [](const Actions& a, const Actions& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].type != b[i].type || a[i].value != b[i].value)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(same(BrightContrastActions(10, 0), Actions{{PA_BRIGHTNESS, 266}}));
    EXPECT_TRUE(same(BrightContrastActions(0, -37), Actions{{PA_CONTRAST, 219}}));
    EXPECT_TRUE(same(BrightContrastActions(-100, 100), Actions{{PA_BRIGHTNESS, 156}, {PA_CONTRAST, 356}}));
    EXPECT_TRUE(BrightContrastActions(0, 0).empty());

    const auto color = ColorAction(10, -20, 0);
    ASSERT_TRUE(color);
    EXPECT_EQ(color->type, PA_COLOR);
    EXPECT_EQ(color->value, 266 + 236 * 512 + 256 * 262144);
    EXPECT_EQ(ColorAction(-255, 255, -255)->value, 1 + 511 * 512 + 1 * 262144);
    EXPECT_FALSE(ColorAction(0, 0, 0));
}

TEST(AdjustValues, TheTemplatesHoldTheirControlsAndKeys) {
    const DialogTemplate& bright = BrightTemplate();
    EXPECT_EQ(bright.id, 169);
    EXPECT_EQ(bright.width, 193);
    EXPECT_EQ(bright.height, 79);
    EXPECT_EQ(bright.controls.size(), 8u);
    const DialogTemplate& color = ColorTemplate();
    EXPECT_EQ(color.id, 171);
    EXPECT_EQ(color.controls.size(), 11u);
    int keys = 0;
    for (const TemplateControl& control : color.controls)
        keys += control.key ? 1 : 0;
    EXPECT_EQ(keys, 5); // OK, Cancel and the three labels
}

class AdjustPreviewTest : public StoreScratchDir {};

TEST_F(AdjustPreviewTest, PreviewsComeFromTheSourceReadOnceAndNeverAccumulate) {
    const CDib grey = MakePicture(9, 7, 8);
    ASSERT_TRUE(WritePreviewSource(grey, kPreviewSourceFile));
    AdjustPreview preview;
    ASSERT_TRUE(preview.LoadSource(kPreviewSourceFile));
    // What the file holds later does not reach the previews (the zoom view or anything else may
    // write it while the dialog runs).
    ASSERT_TRUE(WritePreviewSource(MakePicture(4, 4, 24), kPreviewSourceFile));

    CDib expected = Copy(grey);
    expected.AdjustBrightness(30);
    expected.AdjustContrast(-37);
    CDib shown;
    preview.BrightContrast(shown, 10, 0);
    preview.BrightContrast(shown, 30, 0);
    preview.BrightContrast(shown, 30, -37); // brightness first, then contrast
    EXPECT_TRUE(SamePicture(expected, shown));
    preview.BrightContrast(shown, 0, 0);
    EXPECT_TRUE(SamePicture(grey, shown));

    // Unequal colours make a colour preview; every preview starts again from the grey source.
    preview.Color(shown, 10, -20, 0);
    CDib coloured = Copy(grey);
    coloured.AdjustColor(0, 10, -20, 0);
    EXPECT_TRUE(SamePicture(coloured, shown));
    preview.Color(shown, 0, 0, 0);
    EXPECT_TRUE(SamePicture(grey, shown));
}

TEST_F(AdjustPreviewTest, AMissingOrStaleSourceGivesNoPreview) {
    ASSERT_TRUE(WritePreviewSource(MakePicture(5, 5, 24), kPreviewSourceFile));
    // A picture that cannot be written leaves no stale file behind for the dialog to read.
    EXPECT_FALSE(WritePreviewSource(CDib(), kPreviewSourceFile));
    EXPECT_FALSE(std::filesystem::exists(kPreviewSourceFile));
    AdjustPreview preview;
    std::string error;
    EXPECT_FALSE(preview.LoadSource(kPreviewSourceFile, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(preview.HasSource());
    CDib shown = MakePicture(3, 3, 8);
    preview.BrightContrast(shown, 20, 20);
    EXPECT_TRUE(shown.IsEmpty());
    testsupport::WriteFile(kPreviewSourceFile, "BM not a bitmap");
    EXPECT_FALSE(preview.LoadSource(kPreviewSourceFile));
}

} // namespace
