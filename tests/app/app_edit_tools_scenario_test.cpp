// The editor's adjustment, measuring and zoom tools in the program's own main window, as a user
// meets them: a picture of the view opened in the editor, Bright/Contrast dragged to 10 while the
// picture area previews it, Colors with red 10 and green -20, Save; a measured drag of 96 x 128
// pixels showing "5.00 mm"; three zoom clicks bringing scroll bars and right clicks zooming back.
// The picture's file then holds both actions with their encoded values.
#include "acquire/StoreNewImage.h"
#include "app/CDiComApp.h"
#include "app/CMainFrame.h"
#include "browser/SeriesLayout.h"
#include "browser/ui/CDiComView.h"
#include "editor/AdjustValues.h"
#include "editor/EditCommands.h"
#include "editor/PictureOverlay.h"
#include "editor/ui/CAdjustBrightDlg.h"
#include "editor/ui/CAdjustColorDlg.h"
#include "editor/ui/CEditPicDlg.h"
#include "editor/ui/CPicSView.h"
#include "imagestore/DcmConverter.h"
#include "platform/ui/ControlId.h"
#include "records/DoDbRequest.h"
#include "records/FieldText.h"
#include "services/ImageSource.h"

#include "ScenarioSupport.h"
#include "tests/imagestore/StoreTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Clicks the editor's toolbar button of `command`, as the user does.
void ClickTool(CEditPicDlg& editor, int command) {
    auto* button = ui::FindControl<QToolButton>(editor.ToolBar(), command);
    ASSERT_NE(button, nullptr) << command;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The picture area's centre as the editor paints it.
QColor AreaCentre(CEditPicDlg& editor) {
    const Rect area = editor.PicRect();
    return editor.ClientArea()->grab().toImage().pixelColor((area.left + area.right) / 2,
                                                            (area.top + area.bottom) / 2);
}

// A click on the bar's arrow at its right or left end: one line.
void ClickArrow(QScrollBar* bar, bool right) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(right ? bar->width() - 3 : 2, bar->height() / 2));
}

// Drags the bar's box with the mouse from its place at 0 until it shows `value` or more, then settles
// it there with the arrows.
void DragTo(QScrollBar* bar, int value) {
    const QPoint grip = bar->rect().center(); // the box sits in the middle at 0
    QPoint at = grip;
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    while (at.x() < bar->width() && bar->value() < value) {
        at += QPoint(1, 0);
        QTest::mouseMove(bar, at);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    for (int i = 0; i < 20 && bar->value() != value; ++i)
        ClickArrow(bar, bar->value() < value);
}

class EditToolsScenarioTest : public ProgramFolderTest {};

} // namespace

TEST_F(EditToolsScenarioTest, AdjustMeasureAndZoomAPictureFromTheView) {
    std::string path;
    CDib stored;
    bool editorOpened = false;
    env_.duringLoop = [&] {
        // A patient with one picture, shown in the view.
        DbRequest request{};
        request.type = DBREQ_NEW_PATIENT;
        CopyToField(request.patient.FirstName, "Ida");
        CopyToField(request.patient.LastName, "Tools");
        request.study.SAlignment = LAYOUT_4X5;
        request.context = &g_curPatient;
        ASSERT_TRUE(DoDbRequest(request));
        stored = MakePicture(160, 120, 24);
        ASSERT_TRUE(StoreNewImage(stored, SRC_IMPORT));
        CMainFrame* frame = CMainFrame::GetMainFrame();
        ASSERT_NE(frame, nullptr);
        auto* view = qobject_cast<CDiComView*>(frame->m_view);
        ASSERT_NE(view, nullptr);
        view->LoadSeries(&g_curPatient);
        ASSERT_EQ(view->LoadedCount(), 1);
        path = g_curPatient.GetImagePath(0);

        WhenModalOpens([&](QWidget* modal) {
            auto* editor = qobject_cast<CEditPicDlg*>(modal);
            ASSERT_NE(editor, nullptr);
            editorOpened = true;
            QTRY_VERIFY_WITH_TIMEOUT(editor->HomeRect() != Rect{} && editor->PicRect() != editor->HomeRect(),
                                     5000);
            const QColor before = AreaCentre(*editor);

            // Bright/Contrast: the brightness dragged to 10 previews live, then OK.
            bool adjusted = false;
            WhenModalOpens([&](QWidget* adjustModal) {
                auto* bright = qobject_cast<CAdjustBrightDlg*>(adjustModal);
                ASSERT_NE(bright, nullptr);
                DragTo(bright->m_brightBar, 10);
                EXPECT_EQ(bright->m_brightness, 10);
                EXPECT_EQ(ui::FindControl<QLabel>(bright, adjust::kIdBrightValue)->text(),
                          QStringLiteral("10"));
                EXPECT_GT(AreaCentre(*editor).red(), before.red());
                adjusted = true;
                ui::FindControl<QPushButton>(bright, adjust::kIdOk)->click();
            });
            ClickTool(*editor, editcmd::kBrightContrast);
            EXPECT_TRUE(adjusted);

            // Colors: red 10 by ten clicks on its right arrow, green -20 by one click into the bar
            // left of its box (a page), then OK.
            adjusted = false;
            WhenModalOpens([&](QWidget* adjustModal) {
                auto* colors = qobject_cast<CAdjustColorDlg*>(adjustModal);
                ASSERT_NE(colors, nullptr);
                for (int i = 0; i < 10; ++i)
                    ClickArrow(colors->m_redBar, true);
                QScrollBar* green = colors->m_greenBar;
                QTest::mouseClick(green, Qt::LeftButton, {}, QPoint(green->width() / 5, green->height() / 2));
                EXPECT_EQ(colors->m_red, 10);
                EXPECT_EQ(colors->m_green, -20);
                EXPECT_EQ(ui::FindControl<QLabel>(colors, adjust::kIdGreenValue)->text(),
                          QStringLiteral("-20"));
                adjusted = true;
                ui::FindControl<QPushButton>(colors, adjust::kIdOk)->click();
            });
            ClickTool(*editor, editcmd::kColors);
            EXPECT_TRUE(adjusted);
            EXPECT_EQ(editor->Preview(), nullptr);
            ClickTool(*editor, editcmd::kSave);
            EXPECT_FALSE(editor->MenuAction(editcmd::kSave)->isEnabled());

            // Measure: a drag of 96 x 128 pixels shows 5.00 mm at its midpoint.
            ClickTool(*editor, editcmd::kMeasure);
            EXPECT_TRUE(editor->MenuAction(editcmd::kMeasure)->isChecked());
            QWidget* client = editor->ClientArea();
            const QPoint start(editor->PicRect().left + 30, editor->PicRect().top + 30);
            const QPoint end = start + QPoint(96, 128);
            QTest::mousePress(client, Qt::LeftButton, {}, start);
            QTest::mouseMove(client, start);
            QTest::mouseMove(client, end);
            QTest::mouseRelease(client, Qt::LeftButton, {}, end);
            const std::vector<OverlaySegment> measured = OverlaySegments(editor->m_points);
            ASSERT_EQ(measured.size(), 1u);
            EXPECT_EQ(MeasurementText(measured[0]), "5.00 mm");
            const QImage shown = client->grab().toImage();
            EXPECT_EQ(shown.pixelColor(start + QPoint(48, 64)), QColor(Qt::white));
            EXPECT_EQ(shown.pixelColor(start + QPoint(24, 32)), QColor(255, 0, 0));

            // Zoom: three clicks bring scroll bars, three right clicks take them away.
            ClickTool(*editor, editcmd::kZoom);
            CPicSView* zoom = editor->ZoomView();
            ASSERT_NE(zoom, nullptr);
            EXPECT_TRUE(zoom->isVisible());
            EXPECT_FALSE(editor->MenuAction(editcmd::kMeasure)->isChecked());
            auto barsShown = [zoom] {
                return zoom->horizontalScrollBar()->isVisible() || zoom->verticalScrollBar()->isVisible();
            };
            EXPECT_FALSE(barsShown());
            for (int i = 0; i < 3; ++i)
                QTest::mouseClick(zoom->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            EXPECT_EQ(zoom->m_step, 3);
            QTRY_VERIFY_WITH_TIMEOUT(barsShown(), 5000);
            EXPECT_NE(zoom->viewport()->grab().toImage().pixelColor(5, 5), QColor(192, 192, 192));
            for (int i = 0; i < 3; ++i)
                QTest::mouseClick(zoom->viewport(), Qt::RightButton, {}, QPoint(20, 20));
            EXPECT_EQ(zoom->m_step, 0);
            QTRY_VERIFY_WITH_TIMEOUT(!barsShown(), 5000);

            ClickTool(*editor, editcmd::kClose);
        });
        view->EnsureLayout();
        const Rect cell = view->Controller().Cells().CellRect(0);
        DoubleClickAt(view, QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        ASSERT_TRUE(editorOpened);
        // The view shows the saved edits.
        CDib expected = Copy(stored);
        CDcmConverter converter;
        for (const PicAction& action :
             {PicAction{PA_BRIGHTNESS, 266}, PicAction{PA_COLOR, EncodeColorValue(10, -20, 0)}})
            converter.ImplementOneAction(&expected, &action);
        EXPECT_TRUE(SamePicture(expected, view->Cells()[0].picture));
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);

    // The file's history holds both actions, in one save, with their encoded values.
    CDcmConverter converter;
    PicActions history{};
    ASSERT_EQ(converter.readDealInfo(path, &history), 0);
    ASSERT_EQ(history.saveNum, 1u);
    ASSERT_EQ(history.saves[0].actionNum, 2u);
    EXPECT_EQ(history.saves[0].actions[0].type, PA_BRIGHTNESS);
    EXPECT_EQ(history.saves[0].actions[0].value, 266);
    EXPECT_EQ(history.saves[0].actions[1].type, PA_COLOR);
    EXPECT_EQ(history.saves[0].actions[1].value, 266 + 236 * 512 + 256 * 262144);
    EXPECT_TRUE(messages_->shown.empty());
}
