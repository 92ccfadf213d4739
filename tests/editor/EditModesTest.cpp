// Drawing, measuring and the zoom view of the Edit Pictures dialog on the offscreen platform: the
// mode commands with their menu checks, a mouse table through QTest, the overlay's painting, and the
// zoom view's steps, scroll bars and kept copy.
#include "OpenEditor.h"

#include "tests/platform/ui/QtTestApp.h"

#include "editor/EditCommands.h"
#include "editor/ui/CPicSView.h"
#include "platform/ui/ControlId.h"

#include <QAction>
#include <QScrollBar>
#include <QToolBar>

#include <gmock/gmock.h>

#include <functional>

namespace {

// The colour the tests expect strokes and measurement lines to be painted in; kGrey is only ever
// checked as a colour the zoom viewport must not show once it holds a picture.
const QColor kRed(255, 0, 0);
const QColor kGrey(192, 192, 192);

class EditModesTest : public OpenEditor {
protected:
    // Offsets count from the picture area's top-left corner, so Inside(10, 10) is 10 pixels right
    // of and below that corner, in the client-area coordinates the QTest mouse calls use.
    QPoint Inside(int dx, int dy) const {
        const Rect area = dialog_->PicRect();
        return QPoint(area.left + dx, area.top + dy);
    }
    // Copies GetCount() points from GetPoints() into a vector so whole point lists compare by
    // value; in the expected tables every stroke opens with a {0, 0} entry before its points.
    std::vector<DrawPoint> Points() const {
        const CDrawPointList& list = dialog_->m_points;
        return std::vector<DrawPoint>(list.GetPoints(), list.GetPoints() + list.GetCount());
    }
    static DrawPoint P(const QPoint& p) { return DrawPoint{p.x(), p.y()}; }
    bool Checked(int command) const { return dialog_->MenuAction(command)->isChecked(); }
};

TEST_F(EditModesTest, ModeCommandsToggleWithTheirMenuChecksOnly) {
    ASSERT_NO_FATAL_FAILURE(Open(2));
    CEditPicDlg& dialog = *dialog_;
    // The menu action is triggered here while later steps call OnCommand directly; both routes are
    // expected to set the mode and its check mark.
    dialog.MenuAction(editcmd::kDrawing)->trigger();
    EXPECT_EQ(dialog.m_points.m_mode, kModeDrawing);
    EXPECT_TRUE(Checked(editcmd::kDrawing));
    // A single movement after the press gives a count of 2: the {0, 0} that opens the stroke and
    // the one point moved to.
    QTest::mousePress(dialog.ClientArea(), Qt::LeftButton, {}, Inside(10, 10));
    QTest::mouseMove(dialog.ClientArea(), Inside(20, 20));
    QTest::mouseRelease(dialog.ClientArea(), Qt::LeftButton, {}, Inside(20, 20));
    EXPECT_EQ(dialog.m_points.GetCount(), 2u);

    // Measure while drawing switches mode and clears the strokes.
    dialog.OnCommand(editcmd::kMeasure);
    EXPECT_EQ(dialog.m_points.m_mode, kModeMeasuring);
    EXPECT_EQ(dialog.m_points.GetCount(), 0u);
    EXPECT_FALSE(Checked(editcmd::kDrawing));
    EXPECT_TRUE(Checked(editcmd::kMeasure));
    // The commands toggle, so the second Measure turns measuring off again rather than keeping it
    // on.
    dialog.OnCommand(editcmd::kMeasure); // twice: no mode
    EXPECT_EQ(dialog.m_points.m_mode, kModeNone);
    EXPECT_FALSE(Checked(editcmd::kMeasure));

    // Zoom shows the view over the picture area and hides the frame 1128.
    dialog.OnCommand(editcmd::kZoom);
    EXPECT_TRUE(Checked(editcmd::kZoom));
    ASSERT_NE(dialog.ZoomView(), nullptr);
    EXPECT_TRUE(dialog.ZoomView()->isVisible());
    EXPECT_FALSE(ui::FindControl<QWidget>(dialog.ClientArea(), editlayout::kPictureArea)->isVisible());
    const Rect area = dialog.PicRect();
    // The zoom view covers exactly the picture area, and its own width field matches the area's
    // width.
    EXPECT_EQ(dialog.ZoomView()->geometry(), QRect(area.left, area.top, area.Width(), area.Height()));
    EXPECT_EQ(dialog.ZoomView()->m_viewWidth, area.Width());
    // Choosing Drawing while zoomed leaves zoom mode: the view hides and the Zoom check clears.
    dialog.OnCommand(editcmd::kDrawing);
    EXPECT_FALSE(dialog.ZoomView()->isVisible());
    EXPECT_FALSE(Checked(editcmd::kZoom));

    // The toolbar's buttons have no pressed state.
    for (QAction* button : dialog.ToolBar()->actions())
        EXPECT_FALSE(button->isCheckable()) << ui::ControlIdOf(button);

    // Another picture starts with no mode, no points and no checks.
    QTest::mousePress(dialog.ClientArea(), Qt::LeftButton, {}, Inside(10, 10));
    QTest::mouseMove(dialog.ClientArea(), Inside(20, 20));
    QTest::mouseRelease(dialog.ClientArea(), Qt::LeftButton, {}, Inside(20, 20));
    const Rect slot = dialog.Session().SlotRect(1);
    QTest::mouseDClick(dialog.ClientArea(), Qt::LeftButton, {}, QPoint(slot.left + 3, slot.top + 3));
    EXPECT_EQ(dialog.Session().CurPic(), 1);
    EXPECT_EQ(dialog.m_points.m_mode, kModeNone);
    EXPECT_EQ(dialog.m_points.GetCount(), 0u);
    EXPECT_FALSE(Checked(editcmd::kDrawing));
}

TEST_F(EditModesTest, MouseTableOfDrawingAndMeasuring) {
    ASSERT_NO_FATAL_FAILURE(Open(1, 0, {{200, 150}}));
    CEditPicDlg& dialog = *dialog_;
    QWidget* client = dialog.ClientArea();
    enum Kind { Press, Move, ShiftMove, ControlMove, Release };
    struct Step {
        Kind kind;
        QPoint at;
    };
    // All four points lie inside the picture area; outside sits 5 pixels left of the area at a's
    // height, so a move there leaves the area.
    const QPoint a = Inside(10, 10), b = Inside(30, 20), c = Inside(50, 40), d = Inside(60, 70);
    const QPoint outside(dialog.PicRect().left - 5, a.y());
    struct Case {
        const char* name;
        std::int32_t mode;
        std::vector<Step> steps;
        std::vector<DrawPoint> points;
    };
    // Drawing records {0, 0} and then every point moved to, and leaving the area ends the stroke
    // so re-entering opens another; measuring keeps only the first movement and the release,
    // dropping c, and discards everything on a release outside; moves with Shift or Control record
    // nothing.
    const Case cases[] = {
        {"no movement records nothing", kModeDrawing, {{Press, a}, {Release, a}}, {}},
        {"no movement measures nothing", kModeMeasuring, {{Press, a}, {Release, a}}, {}},
        {"a modifier draws nothing",
         kModeDrawing,
         {{Press, a}, {ShiftMove, b}, {ControlMove, c}, {Release, c}},
         {}},
        {"a modifier measures nothing", kModeMeasuring, {{Press, a}, {ShiftMove, a}, {Release, c}}, {}},
        {"leaving and re-entering starts a second stroke",
         kModeDrawing,
         {{Press, a}, {Move, a}, {Move, b}, {Move, outside}, {Move, c}, {Move, d}, {Release, d}},
         {{0, 0}, P(a), P(b), {0, 0}, P(c), P(d)}},
        {"a measurement from the first movement to the release",
         kModeMeasuring,
         {{Press, a}, {Move, b}, {Move, c}, {Release, d}},
         {{0, 0}, P(b), P(d)}},
        {"a release outside records nothing",
         kModeMeasuring,
         {{Press, a}, {Move, b}, {Release, outside}},
         {}},
        {"strokes of two presses",
         kModeDrawing,
         {{Press, a}, {Move, a}, {Move, b}, {Release, b}, {Press, c}, {Move, c}, {Move, d}, {Release, d}},
         {{0, 0}, P(a), P(b), {0, 0}, P(c), P(d)}},
    };
    // The commands toggle, so the mode is reset to none first; otherwise a case with the same mode
    // as the one before would switch it off instead of on.
    for (const Case& test : cases) {
        dialog.m_points.m_mode = kModeNone;
        dialog.OnCommand(test.mode == kModeDrawing ? editcmd::kDrawing : editcmd::kMeasure);
        ASSERT_EQ(dialog.m_points.m_mode, test.mode) << test.name;
        for (const Step& step : test.steps) {
            switch (step.kind) {
            case Press:
                QTest::mousePress(client, Qt::LeftButton, {}, step.at);
                break;
            case Move:
                QTest::mouseMove(client, step.at);
                break;
            case ShiftMove:
                QTest::mouseEvent(QTest::MouseMove, client, Qt::NoButton, Qt::ShiftModifier, step.at);
                break;
            case ControlMove:
                QTest::mouseEvent(QTest::MouseMove, client, Qt::NoButton, Qt::ControlModifier, step.at);
                break;
            case Release:
                QTest::mouseRelease(client, Qt::LeftButton, {}, step.at);
                break;
            }
        }
        EXPECT_EQ(Points(), test.points) << test.name;
        // After every release no pending last point may remain, or the next case's first movement
        // would join the previous stroke.
        EXPECT_FALSE(dialog.m_points.HasLastPoint()) << test.name;
    }
    // Only the left button draws: a right-button drag records nothing.
    dialog.OnCommand(editcmd::kDrawing);
    dialog.OnCommand(editcmd::kDrawing);
    QTest::mousePress(client, Qt::RightButton, {}, a);
    QTest::mouseMove(client, b);
    QTest::mouseRelease(client, Qt::RightButton, {}, b);
    EXPECT_TRUE(Points().empty());
}

TEST_F(EditModesTest, StrokesAndMeasurementsArePaintedOverLaterPaints) {
    ASSERT_NO_FATAL_FAILURE(Open(1, 0, {{200, 150}}));
    CEditPicDlg& dialog = *dialog_;
    QWidget* client = dialog.ClientArea();
    dialog.OnCommand(editcmd::kDrawing);
    // Both strokes run along the same row, 20 pixels down: a to b and c to e, with the gap from
    // 120 to 200 between them.
    const QPoint a = Inside(20, 20), b = Inside(120, 20), c = Inside(200, 20), e = Inside(300, 20);
    QTest::mousePress(client, Qt::LeftButton, {}, a);
    QTest::mouseMove(client, a);
    QTest::mouseMove(client, b);
    QTest::mouseRelease(client, Qt::LeftButton, {}, b);
    QTest::mousePress(client, Qt::LeftButton, {}, c);
    QTest::mouseMove(client, c);
    QTest::mouseMove(client, e);
    QTest::mouseRelease(client, Qt::LeftButton, {}, e);
    QImage image = Grab();
    EXPECT_EQ(image.pixelColor(Inside(70, 20)), kRed);
    EXPECT_EQ(image.pixelColor(Inside(70, 21)), kRed);  // 3 pixels wide
    EXPECT_NE(image.pixelColor(Inside(160, 20)), kRed); // the gap between the strokes
    // An edit repaints the picture and the strokes over it.
    dialog.OnCommand(editcmd::kNegative);
    image = Grab();
    EXPECT_EQ(image.pixelColor(Inside(250, 20)), kRed);
    // Two strokes, each a {0, 0} opener plus two points.
    EXPECT_EQ(dialog.m_points.GetCount(), 6u);

    // A measurement of 96 x 128 pixels: 5.00 mm, the text in black on white at the midpoint.
    dialog.OnCommand(editcmd::kMeasure);
    // The segment is 160 pixels long, since 96 and 128 are sides of a 3-4-5 triangle, and that
    // length is what the text reports as 5.00 mm.
    const QPoint start = Inside(40, 60), end = start + QPoint(96, 128);
    QTest::mousePress(client, Qt::LeftButton, {}, start);
    QTest::mouseMove(client, start);
    QTest::mouseMove(client, end);
    QTest::mouseRelease(client, Qt::LeftButton, {}, end);
    // One press, movement and release in measuring mode yield exactly one segment.
    const std::vector<OverlaySegment> segments = OverlaySegments(dialog.m_points);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(MeasurementText(segments[0]), "5.00 mm");
    // After a full repaint, the text box at the midpoint, start plus (48, 64), must start with a
    // white pixel and hold more than 10 dark pixels in the 40 by 12 block to its lower right.
    dialog.OnCommand(editcmd::kRotate180); // another paint of the whole dialog
    image = Grab();
    const QPoint origin = start + QPoint(48, 64);
    EXPECT_EQ(image.pixelColor(origin), QColor(Qt::white));
    int dark = 0;
    for (int y = origin.y(); y < origin.y() + 12; ++y)
        for (int x = origin.x(); x < origin.x() + 40; ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 10);
    // start plus (12, 16) is one eighth of the way along the 96 by 128 segment, so this pixel lies
    // on the measurement line itself.
    EXPECT_EQ(image.pixelColor(start + QPoint(12, 16)), kRed);
    // The strokes went with the mode change.
    EXPECT_NE(image.pixelColor(Inside(250, 20)), kRed);
}

TEST_F(EditModesTest, ZoomClicksStepTheViewWithScrollBarsAndKeepOneCopyPerStep) {
    ASSERT_NO_FATAL_FAILURE(Open(1, 0, {{80, 60}}));
    CEditPicDlg& dialog = *dialog_;
    dialog.OnCommand(editcmd::kZoom);
    CPicSView* view = dialog.ZoomView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_picture, &dialog.Session().Working());
    QWidget* viewport = view->viewport();
    // CopiesMade counts the scaled copies the view makes; the wait of up to 5 seconds gives the
    // first paint time to run.
    QTRY_VERIFY_WITH_TIMEOUT(view->CopiesMade() == 1u, 5000); // the first paint made the copy
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    // Two repaints at the same step must not add a copy.
    viewport->repaint();
    viewport->repaint();
    EXPECT_EQ(view->CopiesMade(), 1u); // painting again copies only the visible part

    // Each left click raises the step by one; three steps give the scale 1.1 cubed, 1.331.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(view->m_step, 3);
    EXPECT_NEAR(view->GetScale(), 1.331, 1e-9);
    // At 1.331 the rectangle reaches beyond the area, and a scroll bar shows for each side it passes.
    const Rect area = dialog.PicRect();
    const bool wider = view->m_zoomRect.Width() > area.Width();
    const bool taller = view->m_zoomRect.Height() > area.Height();
    EXPECT_TRUE(wider || taller);
    // At this step the scroll size is the zoom rectangle's own size.
    EXPECT_EQ(view->ScrollSize(), (ZoomSize{view->m_zoomRect.Width(), view->m_zoomRect.Height()}));
    QTRY_VERIFY_WITH_TIMEOUT(
        view->horizontalScrollBar()->isVisible() || view->verticalScrollBar()->isVisible(), 5000);
    // Each of these holds trivially unless its side passed the area, in which case that side's bar
    // must show.
    EXPECT_TRUE(!wider || view->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(!taller || view->verticalScrollBar()->isVisible());
    const QImage shown = viewport->grab().toImage();
    EXPECT_NE(shown.pixelColor(2, 2), kGrey);
    // At most one copy per step reached: the first paint plus three steps gives 4.
    EXPECT_LE(view->CopiesMade(), 4u);

    // Rotate 90 in zoom mode: the rectangle follows the picture's new proportions at once.
    dialog.OnCommand(editcmd::kRotate90);
    EXPECT_EQ(view->m_step, 3);
    EXPECT_GT(view->m_zoomRect.Height(), view->m_zoomRect.Width());
    // Undo brings the picture back to its earlier proportions, wider than tall, while the step
    // stays.
    dialog.OnCommand(editcmd::kUndo);
    EXPECT_GT(view->m_zoomRect.Width(), view->m_zoomRect.Height());

    // Three right clicks bring the step back to 0, where the rectangle fits again and both bars
    // must hide.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(view->m_step, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!view->verticalScrollBar()->isVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!view->horizontalScrollBar()->isVisible(), 5000);
    // Zooming out further goes below step 0.
    QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(view->m_step, -1);

    // Leaving zoom mode and coming back starts at step 0 again.
    dialog.OnCommand(editcmd::kZoom);
    // A second Zoom hides the view; a third one shows it again at step 0, whatever step it had
    // reached.
    EXPECT_FALSE(view->isVisible());
    dialog.OnCommand(editcmd::kZoom);
    EXPECT_EQ(view->m_step, 0);
}

TEST_F(EditModesTest, TheScaledCopyIsFreedWhenZoomModeEndsAndWhenAnotherPictureIsChosen) {
    ASSERT_NO_FATAL_FAILURE(Open(2, 0, {{80, 60}, {60, 80}}));
    CEditPicDlg& dialog = *dialog_;
    // The view is fetched before zoom mode is ever entered and must already exist; the same object
    // is reused on every entry.
    CPicSView* view = dialog.ZoomView();
    ASSERT_NE(view, nullptr);
    const Rect slot = dialog.Session().SlotRect(1);
    struct Leave {
        const char* how;
        std::function<void()> run;
    };
    const Leave leaves[] = {
        {"Zoom again", [&] { dialog.OnCommand(editcmd::kZoom); }},
        {"Drawing", [&] { dialog.OnCommand(editcmd::kDrawing); }},
        {"another picture",
         [&] {
             QTest::mouseDClick(dialog.ClientArea(), Qt::LeftButton, {}, QPoint(slot.left + 3, slot.top + 3));
         }},
    };
    // The Drawing round leaves drawing on, so that mode is switched off first and each round
    // enters zoom from no mode.
    for (const Leave& leave : leaves) {
        if (dialog.m_points.m_mode != kModeNone)
            dialog.OnCommand(dialog.m_points.m_mode == kModeDrawing ? editcmd::kDrawing : editcmd::kMeasure);
        dialog.OnCommand(editcmd::kZoom);
        // One left click steps the zoom, and the wait then requires a scaled copy to exist before
        // the view is left.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY2_WITH_TIMEOUT(view->HoldsCopy(), leave.how, 5000);
        leave.run();
        // Every way out must end zoom mode, free the copy and drop the view's picture pointer.
        EXPECT_NE(dialog.m_points.m_mode, kModeZoom) << leave.how;
        EXPECT_FALSE(view->HoldsCopy()) << leave.how;
        EXPECT_EQ(view->m_picture, nullptr) << leave.how;
    }
    // The last round double-clicked slot 1, so that picture is now current.
    EXPECT_EQ(dialog.Session().CurPic(), 1);
    // Back in zoom mode the view shows the picture now being edited.
    dialog.OnCommand(editcmd::kZoom);
    // On re-entry the view points at the working picture of picture 1, not the one it showed
    // before.
    EXPECT_EQ(view->m_picture, &dialog.Session().Working());
    QTRY_VERIFY_WITH_TIMEOUT(view->HoldsCopy(), 5000);
    EXPECT_NE(view->viewport()->grab().toImage().pixelColor(2, 2), kGrey);
}

TEST(PicSView, ThreeStepsOnA400By300ViewAndTheBoundOfTheSteps) {
    CDib square = MakePicture(50, 50, 24);
    CPicSView view;
    view.resize(400, 300);
    view.SetViewSize(400, 300);
    view.SetPicture(&square, 1);
    view.UpdateZoom(false);
    // At step 0 the 50 by 50 square is fitted to the view's 300-pixel height; the scroll size, 380
    // by 285, here equals 95 percent of the 400 by 300 view.
    EXPECT_EQ(view.m_zoomRect, (Rect{0, 0, 300, 300}));
    EXPECT_EQ(view.ScrollSize(), (ZoomSize{380, 285}));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Three steps turn 300 into 300 times 1.331, 399.3, which gives the 399 by 399 rectangle
    // below.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(view.m_zoomRect, (Rect{0, 0, 399, 399}));
    EXPECT_EQ(view.ScrollSize(), (ZoomSize{399, 399}));
    QTRY_VERIFY_WITH_TIMEOUT(view.verticalScrollBar()->isVisible(), 5000);
    // The view shows the scaled copy from its top-left corner, and after scrolling the part scrolled to.
    CDib scaled = Copy(square);
    ASSERT_TRUE(scaled.ChangeImageSize(399, 399));
    auto pixel = [&](int x, int y) {
        // The row index 398 - y turns a top-down y into the stored row order of the 399 rows, and
        // each pixel's three bytes are read as blue, green, red.
        const std::vector<std::uint8_t> row = StoredRow(scaled, 398 - y);
        return QColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    };
    EXPECT_EQ(view.viewport()->grab().toImage().pixelColor(0, 0), pixel(0, 0));
    QScrollBar* across = view.horizontalScrollBar();
    QScrollBar* down = view.verticalScrollBar();
    // Scrolled to both maxima, the viewport's top-left pixel must be the copy's pixel at the
    // scroll offsets and its bottom-right pixel the copy's last one.
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    ASSERT_GT(down->value(), 0);
    const QImage scrolled = view.viewport()->grab().toImage();
    EXPECT_EQ(scrolled.pixelColor(0, 0), pixel(across->value(), down->value()));
    EXPECT_EQ(scrolled.pixelColor(scrolled.width() - 1, scrolled.height() - 1), pixel(398, 398));
    view.hide();

    // The step stops where the scaled copy would leave its bounds; an empty picture has only step 0.
    const ZoomSteps steps = view.Steps();
    // A button release at the highest step must leave the step there, with the rectangle within
    // both bounds; the 64-bit product keeps width times height from overflowing int.
    view.SetStep(steps.highest);
    view.UpdateZoom(false);
    view.OnLButtonUp();
    EXPECT_EQ(view.m_step, steps.highest);
    EXPECT_LE(view.m_zoomRect.Width(), kMaxZoomSide);
    EXPECT_LE(std::int64_t{view.m_zoomRect.Width()} * view.m_zoomRect.Height(), kMaxZoomPixels);
    // Likewise a right-button release at the lowest step must not go lower, and the rectangle
    // there is still not empty.
    view.SetStep(steps.lowest);
    view.OnRButtonUp();
    EXPECT_EQ(view.m_step, steps.lowest);
    EXPECT_FALSE(view.m_zoomRect.IsEmpty());

    const CDib empty;
    view.SetPicture(&empty, 2);
    // With an empty picture a left-button release keeps the step at 0 and the rectangle stays
    // empty.
    view.OnLButtonUp();
    EXPECT_EQ(view.m_step, 0);
    EXPECT_TRUE(view.m_zoomRect.IsEmpty());
}

} // namespace
