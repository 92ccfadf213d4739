// The Bright/Contrast and Colors dialogs on the offscreen platform: their controls and texts, the
// scroll page steps and limits through the bars, the live preview in the editor that never
// accumulates, Cancel recording nothing, the placement over the maximised editor, and a preview
// source that cannot be handed over.
#include "OpenEditor.h"

#include "tests/platform/ui/QtTestApp.h"

#include "editor/AdjustPreview.h"
#include "editor/AdjustValues.h"
#include "editor/EditCommands.h"
#include "editor/ui/AdjustDialog.h"
#include "editor/ui/CAdjustBrightDlg.h"
#include "editor/ui/CAdjustColorDlg.h"
#include "editor/ui/CPicSView.h"
#include "platform/ui/ControlId.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <filesystem>

namespace {

using namespace adjust;

QString Label(QWidget* dialog, int id) {
    const auto* label = ui::FindControl<QLabel>(dialog, id);
    return label ? label->text() : QStringLiteral("<none>");
}

// A drag of the bar's box to `value`, as the mouse moves it.
void Drag(QScrollBar* bar, int value) {
    bar->setSliderDown(true);
    bar->setSliderPosition(value);
    bar->setSliderDown(false);
}

class AdjustDialogsTest : public OpenEditor {
protected:
    // The picture area's centre in the editor as painted.
    QColor Centre() const {
        const Rect area = dialog_->PicRect();
        return Grab().pixelColor((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    }
};

TEST_F(AdjustDialogsTest, BrightContrastControlsTextsAndScrollSteps) {
    const CDib source = MakePicture(12, 9, 8);
    ASSERT_TRUE(WritePreviewSource(source, kPreviewSourceFile));
    CAdjustBrightDlg dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(ui::ControlIdOf(&dialog), kBrightTemplate);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Helligkeit/Kontrast"));
    EXPECT_EQ(Label(&dialog, kIdBrightLabel), QStringLiteral("Helligkeit"));
    EXPECT_EQ(Label(&dialog, kIdContrastLabel), QStringLiteral("Kontrast"));
    auto* ok = ui::FindControl<QPushButton>(&dialog, kIdOk);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->text(), QStringLiteral("Gut"));
    EXPECT_EQ(ui::FindControl<QPushButton>(&dialog, kIdCancel)->text(), QStringLiteral("Abbruch"));
    ASSERT_EQ(dialog.m_brightBar, ui::FindControl<QScrollBar>(&dialog, kIdBrightBar));
    ASSERT_EQ(dialog.m_contrastBar, ui::FindControl<QScrollBar>(&dialog, kIdContrastBar));
    EXPECT_EQ(dialog.m_brightBar->minimum(), -100);
    EXPECT_EQ(dialog.m_contrastBar->maximum(), 100);
    EXPECT_EQ(Label(&dialog, kIdBrightValue), QStringLiteral("0"));
    EXPECT_TRUE(dialog.m_previewPic.IsEmpty()); // until the first change

    for (int expected : {20, 40, 60, 80, 100, 100}) {
        dialog.m_brightBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(dialog.m_brightness, expected);
        EXPECT_EQ(dialog.m_brightBar->value(), expected);
        EXPECT_EQ(Label(&dialog, kIdBrightValue), QString::number(expected));
    }
    dialog.m_brightBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dialog.m_brightness, 99);
    Drag(dialog.m_contrastBar, -37);
    EXPECT_EQ(dialog.m_contrast, -37);
    EXPECT_EQ(Label(&dialog, kIdContrastValue), QStringLiteral("-37"));
    dialog.m_contrastBar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(dialog.m_contrast, -100);
    Drag(dialog.m_contrastBar, -37);
    // Brightness first, then contrast, on the source read at the opening.
    CDib expected = Copy(source);
    expected.AdjustBrightness(99);
    expected.AdjustContrast(-37);
    EXPECT_TRUE(SamePicture(expected, dialog.m_previewPic));
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(AdjustDialogsTest, ColorControlsTextsAndScrollLimits) {
    const CDib source = MakePicture(10, 6, 24);
    ASSERT_TRUE(WritePreviewSource(source, kPreviewSourceFile));
    CAdjustColorDlg dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(ui::ControlIdOf(&dialog), kColorTemplate);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Farben"));
    EXPECT_EQ(Label(&dialog, kIdRedLabel), QStringLiteral("Rot"));
    EXPECT_EQ(Label(&dialog, kIdGreenLabel), QStringLiteral("Gruen"));
    EXPECT_EQ(Label(&dialog, kIdBlueLabel), QString()); // a missing text leaves the label empty
    EXPECT_EQ(dialog.m_redBar, ui::FindControl<QScrollBar>(&dialog, kIdRedBar));
    EXPECT_EQ(dialog.m_greenBar, ui::FindControl<QScrollBar>(&dialog, kIdGreenBar));
    EXPECT_EQ(dialog.m_blueBar, ui::FindControl<QScrollBar>(&dialog, kIdBlueBar));

    Drag(dialog.m_redBar, -250);
    dialog.m_redBar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(dialog.m_red, -255);
    EXPECT_EQ(Label(&dialog, kIdRedValue), QStringLiteral("-255"));
    dialog.m_greenBar->triggerAction(QAbstractSlider::SliderToMaximum);
    dialog.m_greenBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(dialog.m_green, 255);
    EXPECT_EQ(Label(&dialog, kIdGreenValue), QStringLiteral("255"));
    dialog.m_blueBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    dialog.m_blueBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dialog.m_blue, 21);
    EXPECT_EQ(Label(&dialog, kIdBlueValue), QStringLiteral("21"));
    CDib expected = Copy(source);
    expected.AdjustColor(0, -255, 255, 21);
    EXPECT_TRUE(SamePicture(expected, dialog.m_previewPic));
}

TEST_F(AdjustDialogsTest, BrightContrastPreviewsLiveSitsOverTheEditorAndRecordsOnlyOnOk) {
    ASSERT_NO_FATAL_FAILURE(Open(1));
    const QColor before = Centre();
    const PicActions history = dialog_->Session().History();

    // Cancel after moving the bars records nothing and the editor shows its picture again.
    ASSERT_TRUE(WithModal<CAdjustBrightDlg>(editcmd::kBrightContrast, [&](CAdjustBrightDlg& adjust) {
        // Over the maximised editor's lower-left corner: 2 pixels in from its left edge, its bottom
        // 2 pixels above the editor's bottom edge.
        const QRect editor = dialog_->frameGeometry();
        const QRect placed = adjust.frameGeometry();
        EXPECT_EQ(placed.left(), editor.left() + 2);
        EXPECT_EQ(placed.bottom(), editor.bottom() - 2);
        EXPECT_EQ(adjust.m_editor, dialog_.get());
        EXPECT_EQ(dialog_->Preview(), &adjust.m_previewPic);
        for (int i = 0; i < 3; ++i)
            adjust.m_brightBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const QColor previewed = Centre();
        EXPECT_GT(previewed.red(), before.red());
        // Back to 0: the preview shows the picture as it was, nothing accumulated.
        Drag(adjust.m_brightBar, 0);
        EXPECT_EQ(Centre(), before);
        adjust.m_brightBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        ui::FindControl<QPushButton>(&adjust, kIdCancel)->click();
    }));
    EXPECT_EQ(dialog_->Preview(), nullptr);
    EXPECT_FALSE(dialog_->Session().IsModified());
    EXPECT_EQ(dialog_->Session().History().saves[0].actionNum, history.saves[0].actionNum);
    EXPECT_EQ(Centre(), before);

    // OK with both at 0 records nothing either.
    ASSERT_TRUE(WithModal<CAdjustBrightDlg>(editcmd::kBrightContrast, [&](CAdjustBrightDlg& adjust) {
        ui::FindControl<QPushButton>(&adjust, kIdOk)->click();
    }));
    EXPECT_FALSE(dialog_->Session().IsModified());

    // Brightness 10 and contrast 0 confirmed: one action, type 30 with 266.
    ASSERT_TRUE(WithModal<CAdjustBrightDlg>(editcmd::kBrightContrast, [&](CAdjustBrightDlg& adjust) {
        Drag(adjust.m_brightBar, 10);
        ui::FindControl<QPushButton>(&adjust, kIdOk)->click();
    }));
    const PicSaveRecord& save = dialog_->Session().History().saves[0];
    ASSERT_EQ(save.actionNum, 1u);
    EXPECT_EQ(save.actions[0].type, PA_BRIGHTNESS);
    EXPECT_EQ(save.actions[0].value, 266);
    EXPECT_TRUE(SamePicture(Applied(pictures_[0], {{PA_BRIGHTNESS, 266}}), dialog_->Session().Working()));
    EXPECT_TRUE(dialog_->MenuAction(editcmd::kSave)->isEnabled());
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(AdjustDialogsTest, APreviewInZoomModeKeepsItsSourceAndShowsOverTheZoomView) {
    ASSERT_NO_FATAL_FAILURE(Open(2, 1));
    dialog_->OnCommand(editcmd::kZoom);
    CPicSView* view = dialog_->ZoomView();
    ASSERT_TRUE(view->isVisible());
    ASSERT_TRUE(WithModal<CAdjustColorDlg>(editcmd::kColors, [&](CAdjustColorDlg& adjust) {
        EXPECT_TRUE(view->isVisible()); // no preview yet: the zoom view still shows
        adjust.m_redBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_FALSE(view->isVisible());
        const CDib first = Copy(adjust.m_previewPic);
        // Something else writes the file meanwhile; the previews still come from the opening's copy.
        ASSERT_TRUE(WritePreviewSource(MakePicture(3, 3, 8), kPreviewSourceFile));
        adjust.m_redBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        adjust.m_redBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_TRUE(SamePicture(first, adjust.m_previewPic));
        EXPECT_EQ(adjust.m_previewPic.GetWidth(), dialog_->Session().DisplayCopy().GetWidth());
        Drag(adjust.m_greenBar, -20);
        ui::FindControl<QPushButton>(&adjust, kIdOk)->click();
    }));
    EXPECT_TRUE(view->isVisible());
    const PicSaveRecord& save = dialog_->Session().History().saves[0];
    ASSERT_EQ(save.actionNum, 1u);
    EXPECT_EQ(save.actions[0].type, PA_COLOR);
    EXPECT_EQ(save.actions[0].value, EncodeColorValue(1, -20, 0));
}

TEST_F(AdjustDialogsTest, APreviewSourceThatCannotBeWrittenIsReportedAndTheValuesStillApply) {
    ASSERT_NO_FATAL_FAILURE(Open(1));
    // A folder that cannot be removed stands where the file goes.
    std::filesystem::create_directory(kPreviewSourceFile);
    Put(std::filesystem::path(kPreviewSourceFile) / "keep", "x");
    ASSERT_TRUE(WithModal<CAdjustBrightDlg>(editcmd::kBrightContrast, [&](CAdjustBrightDlg& adjust) {
        Drag(adjust.m_contrastBar, 25);
        EXPECT_TRUE(adjust.m_previewPic.IsEmpty()); // nothing to preview, nothing painted
        ui::FindControl<QPushButton>(&adjust, kIdOk)->click();
    }));
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, kPreviewUnavailableText);
    const PicSaveRecord& save = dialog_->Session().History().saves[0];
    ASSERT_EQ(save.actionNum, 1u);
    EXPECT_EQ(save.actions[0].type, PA_CONTRAST);
    EXPECT_EQ(save.actions[0].value, 281);
}

} // namespace
