/*
 * Checks the slide show dialog on a fixed array of cells without a database: its template texts,
 * where the bar controls sit for a given window size, what each timer tick paints, the interval
 * field's accepted and refused entries, and Stop. SetUp fills the cells, and Open shows the dialog
 * at an exact size before Rendered reads its pixels. Messages go to a scripted service whose log,
 * messages, the interval test inspects.
 */
#include "browser/ui/CPlayDlg.h"

#include "platform/ui/ControlId.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "tests/browser/PictureFixtures.h"
#include "tests/platform/ui/QtTestApp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <array>

namespace {

// Only cells 0 and 2 get pictures, so a count of 3 gives a picture, a grey turn, and then a
// picture.
class PlayDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        messages = ui::ScriptedMessageBoxService::Install(scope);
        cells[0].picture = SolidPicture(40, 30, Qt::red); // landscape
        // cell 1 holds no picture: its file could not be read
        cells[2].picture = SolidPicture(30, 60, Qt::blue); // portrait
    }

    // Shown at a size of our own (the offscreen screen is smaller than the cases).
    void Open(CPlayDlg& dialog, int count, QSize size) {
        dialog.SetCells(cells, count);
        dialog.show();
        // The window state is cleared before resizing. The assert at the end stops the helper if
        // the size did not take.
        dialog.setWindowState(Qt::WindowNoState);
        dialog.resize(size);
        // Delivers the queued resize and layout events before any geometry or pixel is read.
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(dialog.size(), size);
    }

    QLineEdit* Field(CPlayDlg& d) { return ui::FindControl<QLineEdit>(&d, kIdPlayInterval); }
    // The field's text takes effect only when the change button is clicked.
    void ChangeInterval(CPlayDlg& d, const QString& text) {
        Field(d)->setText(text);
        ui::FindControl<QPushButton>(&d, kIdPlayChangeInterval)->click();
    }

    std::unique_ptr<ui::ScopedMessageBoxService> scope;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> messages;
    std::array<ImageCell, kCellCount> cells;
};

TEST_F(PlayDialogTest, ControlsAndTextsOfTheTemplate) {
    CPlayDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Play");
    EXPECT_EQ(ui::FindControl<QPushButton>(&dialog, kIdPlayChangeInterval)->text(), "Change Interval");
    EXPECT_EQ(ui::FindControl<QPushButton>(&dialog, kIdPlayStop)->text(), "Stop");
    EXPECT_EQ(ui::FindControl<QLabel>(&dialog, kIdPlaySeconds)->text(), "Seconds");
    EXPECT_EQ(Field(dialog)->text(), "3");
    EXPECT_EQ(dialog.Interval(), 3u);
}

TEST_F(PlayDialogTest, BarEdgesFollowTheClientArea) {
    struct Row {
        QSize size;
        int editLeft, stopLeft;
    };
    // Each row gives a window size and the left edges of the field and Stop, all at y 973. The
    // label and the change button follow the field at +65 and +165, so at 1920 wide they start at
    // 405 and 505.
    for (const Row r : {Row{{1920, 1000}, 340, 1490}, Row{{1280, 1000}, 30, 1160}}) {
        CPlayDlg dialog;
        Open(dialog, 3, r.size);
        EXPECT_EQ(Field(dialog)->geometry(), QRect(r.editLeft, 973, 60, 24)) << r.size.width();
        EXPECT_EQ(ui::FindControl<QLabel>(&dialog, kIdPlaySeconds)->geometry(),
                  QRect(r.editLeft + 65, 975, 60, 20));
        EXPECT_EQ(ui::FindControl<QPushButton>(&dialog, kIdPlayChangeInterval)->geometry(),
                  QRect(r.editLeft + 165, 973, 115, 23));
        EXPECT_EQ(ui::FindControl<QPushButton>(&dialog, kIdPlayStop)->geometry(),
                  QRect(r.stopLeft, 973, 90, 23));
        const QImage shown = Rendered(dialog);
        EXPECT_EQ(ColourAt(shown, 5, 980), QColor(Qt::black));
    }
}

TEST_F(PlayDialogTest, TimerRunsThePicturesAndAnEmptyCellShowsGreyForItsTurn) {
    CPlayDlg dialog;
    Open(dialog, 3, {1280, 1000});
    // Picture area 1280 x 968, a little narrower than 4:3: the first paint shows picture 0 (4:3)
    // 1280 wide and centred vertically, (968 - 960) / 2 = 4 grey rows above and below.
    QImage shown = Rendered(dialog);
    EXPECT_EQ(dialog.Show().Shown(), 0);
    EXPECT_EQ(ColourAt(shown, 640, 484), QColor(Qt::red));
    EXPECT_EQ(ColourAt(shown, 640, 3), kGrey);
    EXPECT_EQ(ColourAt(shown, 640, 4), QColor(Qt::red));
    EXPECT_EQ(ColourAt(shown, 640, 963), QColor(Qt::red));
    EXPECT_EQ(ColourAt(shown, 640, 964), kGrey);
    // A repaint without a tick shows the same picture.
    shown = Rendered(dialog);
    EXPECT_EQ(ColourAt(shown, 640, 484), QColor(Qt::red));

    dialog.OnTimer(); // cell 1: no picture
    shown = Rendered(dialog);
    EXPECT_EQ(dialog.Show().Shown(), 1);
    EXPECT_EQ(ColourAt(shown, 640, 484), kGrey);

    dialog.OnTimer(); // cell 2: portrait, centred horizontally with grey bands
    shown = Rendered(dialog);
    EXPECT_EQ(ColourAt(shown, 640, 484), QColor(Qt::blue));
    EXPECT_EQ(ColourAt(shown, 300, 484), kGrey);
    EXPECT_EQ(ColourAt(shown, 1000, 484), kGrey);

    dialog.OnTimer(); // round again
    EXPECT_EQ(ColourAt(Rendered(dialog), 640, 484), QColor(Qt::red));
}

TEST_F(PlayDialogTest, CountOutsideTheCellsShowsNothing) {
    // A count of 0, one above the cells, or a negative one paints grey on a tick and reports no
    // shown index.
    for (int count : {0, 21, -3}) {
        CPlayDlg dialog;
        Open(dialog, count, {1280, 1000});
        dialog.OnTimer();
        const QImage shown = Rendered(dialog);
        EXPECT_EQ(ColourAt(shown, 640, 484), kGrey) << count;
        EXPECT_EQ(dialog.Show().Shown(), std::nullopt) << count;
    }
}

TEST_F(PlayDialogTest, IntervalEntries) {
    CPlayDlg dialog;
    Open(dialog, 3, {1280, 1000});
    EXPECT_TRUE(dialog.SlideTimer().isActive());
    // The period is the interval in seconds times 1000: 3 gives 3000 ms, 5 gives 5000.
    EXPECT_EQ(dialog.SlideTimer().interval(), 3000);

    ChangeInterval(dialog, "5");
    EXPECT_EQ(dialog.SlideTimer().interval(), 5000);
    EXPECT_EQ(dialog.Interval(), 5u);
    EXPECT_TRUE(messages->shown.empty());

    struct Refused {
        const char* text;
        const char* message;
    };
    for (const Refused r :
         {Refused{"", kPlayIntervalNotANumber}, Refused{"abc", kPlayIntervalNotANumber},
          Refused{"99999999999", kPlayIntervalOutOfRange}, Refused{"2147484", kPlayIntervalOutOfRange}}) {
        messages->shown.clear();
        ChangeInterval(dialog, r.text);
        ASSERT_EQ(messages->shown.size(), 1u) << r.text;
        EXPECT_EQ(messages->shown[0].text, r.message) << r.text;
        EXPECT_EQ(messages->shown[0].caption, "Dicom");
        // The timer runs on with the interval in force before.
        EXPECT_TRUE(dialog.SlideTimer().isActive()) << r.text;
        EXPECT_EQ(dialog.SlideTimer().interval(), 5000) << r.text;
        EXPECT_EQ(dialog.Interval(), 5u) << r.text;
    }

    messages->shown.clear();
    // Zero is accepted and reported as 0, but the timer runs at kMinSlidePeriodMs.
    ChangeInterval(dialog, "0");
    EXPECT_TRUE(messages->shown.empty());
    EXPECT_EQ(dialog.Interval(), 0u);
    EXPECT_EQ(dialog.SlideTimer().interval(), kMinSlidePeriodMs); // not a busy loop
}

TEST_F(PlayDialogTest, ShortIntervalChangesThePictureOnTheTimerAndStopEndsTheShow) {
    CPlayDlg dialog;
    Open(dialog, 3, {1280, 1000});
    Rendered(dialog);
    ASSERT_EQ(dialog.Show().Shown(), 0);
    ChangeInterval(dialog, "0");
    // QTRY processes events while polling, so the short period advances the show within 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.Show().Shown() != 0, 5000);
    // The spy is attached before Stop so that the single finished signal is counted.
    QSignalSpy finished(&dialog, &QDialog::finished);
    ui::FindControl<QPushButton>(&dialog, kIdPlayStop)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(PlayDialogTest, SmallWindowDrawsNothingAndKeepsTheControls) {
    CPlayDlg dialog;
    Open(dialog, 3, {600, 500});
    const QRect before = ui::FindControl<QPushButton>(&dialog, kIdPlayStop)->geometry();
    // At 399 wide the bar controls stay where they were at 600, and neither the black bar nor the
    // picture is painted.
    dialog.resize(399, 500);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ui::FindControl<QPushButton>(&dialog, kIdPlayStop)->geometry(), before);
    const QImage shown = Rendered(dialog);
    EXPECT_NE(ColourAt(shown, 200, 490), QColor(Qt::black));
    EXPECT_NE(ColourAt(shown, 200, 200), QColor(Qt::red));
}

} // namespace
