// The Video Capture dialog on simulated cameras: its template, the end without a camera, the live
// picture and the preview, Capture and the camera's button, the device and format settings, every
// way out through the one teardown, and the maximised layout.
#include "acquire/VideoAreaLayout.h"
#include "acquire/ui/CVideoCaptureDlg.h"
#include "acquire/ui/VideoCaptureViews.h"
#include "acquire/ui/VideoSettingsDialogs.h"
#include "platform/cambutton/SimCamButton.h"
#include "platform/cambutton/SimCamChipRegister.h"
#include "platform/ui/ControlId.h"
#include "services/PictureActions.h"
#include "settings/Settings.h"

#include "capture_fixture.h"
#include "dialog_support.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

using namespace std::chrono_literals;

class CaptureDialogTest : public CaptureDb, public ScriptedBoxes {
protected:
    void SetUp() override {
        CaptureDb::SetUp();
        watcher = std::make_unique<CCamButtonWatcher>(button);
    }
    void TearDown() override {
        dialog.reset();
        watcher.reset();
        CaptureDb::TearDown();
    }
    CVideoCaptureDlg& Make(VideoBackend& backend) {
        dialog = std::make_unique<CVideoCaptureDlg>(nullptr, backend, *watcher, chip, g_curPatient);
        return *dialog;
    }
    template <class T> T* Control(int id) { return ui::FindControl<T>(dialog.get(), id); }
    // Lets the camera deliver a frame and the dialog handle what that posted.
    static void Deliver(ListedCameras& cameras) {
        ASSERT_TRUE(cameras.last->DeliverFrame());
        QCoreApplication::processEvents();
    }
    // The preview box's inside holds a captured picture (not the empty light grey).
    bool PreviewShowsAPicture() {
        const QImage shot = dialog->Preview()->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2) != QColor(192, 192, 192);
    }

    std::shared_ptr<SimCamButton> button = std::make_shared<SimCamButton>();
    std::unique_ptr<CCamButtonWatcher> watcher;
    SimCamChipRegister chip;
    std::unique_ptr<CVideoCaptureDlg> dialog;
};

TEST_F(CaptureDialogTest, TheTemplateHasItsControlsIdsAndTexts) {
    PatientWithStudy(1);
    ListedCameras cameras({"Cam A", "Cam B"});
    CVideoCaptureDlg& capture = Make(cameras);
    ASSERT_TRUE(capture.OnInitDialog());
    EXPECT_EQ(capture.windowTitle(), "Videoaufnahme");
    const std::pair<int, const char*> buttons[] = {
        {1007, "Geraet"}, {1008, "Format"}, {1009, "Schliessen"}, {1010, "Aufnehmen"}};
    for (const auto& [id, text] : buttons) {
        QPushButton* b = Control<QPushButton>(id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_EQ(b->text(), text);
        EXPECT_FALSE(b->autoDefault()) << id; // Enter belongs to the dialog
    }
    QComboBox* devices = Control<QComboBox>(1001);
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->count(), 2);
    EXPECT_EQ(devices->itemText(1), "Cam B");
    EXPECT_EQ(devices->currentIndex(), 0);
    EXPECT_NE(Control<QGroupBox>(1166), nullptr);
    EXPECT_NE(Control<QGroupBox>(1167), nullptr);
    ASSERT_NE(Control<VideoArea>(1011), nullptr);
    EXPECT_FALSE(Control<VideoArea>(1011)->isEnabled());
    ASSERT_NE(Control<PreviewBox>(-1), nullptr);
    // The preview box is 106 x 80 units; the video area lies right of the two groups.
    EXPECT_GT(Control<PreviewBox>(-1)->width(), Control<PreviewBox>(-1)->height());
    EXPECT_GT(capture.Video()->x(), Control<QGroupBox>(1167)->geometry().right());
    EXPECT_TRUE(capture.Timer().isActive());
    EXPECT_EQ(capture.Timer().interval(), 400);
    EXPECT_EQ(capture.Controller().PictureLimit(), 20);

    // A device chosen in the list is written and opened.
    devices->setCurrentIndex(1);
    emit devices->activated(1);
    EXPECT_EQ(ReadIniInt("CurVideoCamera"), 1);
    EXPECT_EQ(cameras.opened.back(), "sim:1");
    capture.done(QDialog::Rejected);
}

TEST_F(CaptureDialogTest, WithoutACameraTheDialogEndsWithCodeThreeUnseen) {
    PatientWithStudy(1);
    ListedCameras none({});
    CVideoCaptureDlg& capture = Make(none);
    EXPECT_EQ(capture.exec(), kNoDeviceResult);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "Keine Kamera");
    EXPECT_FALSE(capture.isVisible());
    EXPECT_FALSE(capture.Timer().isActive());
    EXPECT_FALSE(watcher->IsWatching());
}

TEST_F(CaptureDialogTest, LivePictureCaptureAndTheCameraButtonStorePictures) {
    PatientWithStudy(1);
    ListedCameras camera({"Cam"});
    CVideoCaptureDlg& capture = Make(camera);
    ASSERT_TRUE(capture.OnInitDialog());
    capture.show();
    EXPECT_FALSE(PreviewShowsAPicture());

    // The live area shows the simulated camera's bars, stretched over the whole area.
    Deliver(camera);
    const QImage live = capture.Video()->grab().toImage();
    EXPECT_GE(capture.Video()->FramesShown(), 1u);
    EXPECT_NE(live.pixelColor(live.width() / 8, live.height() / 2),
              live.pixelColor(live.width() * 7 / 8, live.height() / 2));
    EXPECT_EQ(capture.Video()->Picture().size(), capture.Video()->size());

    // Capture twice before the frame comes: one picture, shown in the preview box.
    QTest::mouseClick(ui::FindControl<QPushButton>(&capture, 1010), Qt::LeftButton);
    QTest::mouseClick(ui::FindControl<QPushButton>(&capture, 1010), Qt::LeftButton);
    Deliver(camera);
    Deliver(camera);
    EXPECT_EQ(Pictures("IntraCamera", 2), 1);
    EXPECT_TRUE(PreviewShowsAPicture());

    // The camera's button, through the register, at the timer's next tick.
    chip.PressButton();
    capture.OnTimer();
    Deliver(camera);
    EXPECT_EQ(Pictures("IntraCamera", 2), 2);
    EXPECT_EQ(chip.Register(5), 5);
    EXPECT_EQ(PictureFiles(), 2);
    EXPECT_TRUE(boxes->shown.empty());
    capture.done(QDialog::Rejected);
}

TEST_F(CaptureDialogTest, EveryWayOutPassesThroughTheTeardown) {
    PatientWithStudy(1);
    ListedCameras camera({"Cam"});
    struct Way {
        const char* name;
        std::function<void(CVideoCaptureDlg&)> leave;
        int result;
    };
    const std::vector<Way> ways = {
        {"Close Dialog", [](CVideoCaptureDlg& d) { ui::FindControl<QPushButton>(&d, 1009)->click(); },
         QDialog::Rejected},
        {"the window's close", [](CVideoCaptureDlg& d) { d.close(); }, QDialog::Rejected},
        {"Escape", [](CVideoCaptureDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected},
        {"Enter",
         [](CVideoCaptureDlg& d) {
             ui::FindControl<QComboBox>(&d, 1001)->setFocus();
             QTest::keyClick(ui::FindControl<QComboBox>(&d, 1001), Qt::Key_Return);
         },
         QDialog::Accepted},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        CVideoCaptureDlg& capture = Make(camera);
        // A capture asked for as the dialog closes is not lost: its frame is stored at the stop.
        WhenModal<CVideoCaptureDlg>([&](CVideoCaptureDlg* open) {
            ASSERT_EQ(open, &capture);
            capture.OnCapture();
            ASSERT_TRUE(camera.last->DeliverFrame());
            way.leave(capture);
        });
        const std::int64_t before = Pictures("IntraCamera", 2);
        EXPECT_EQ(capture.exec(), way.result);
        EXPECT_TRUE(capture.Controller().IsClosed());
        EXPECT_FALSE(capture.Timer().isActive());
        EXPECT_FALSE(watcher->IsWatching());
        EXPECT_EQ(capture.Controller().Source(), nullptr);
        EXPECT_FALSE(capture.Controller().Grabber().IsRegistered());
        EXPECT_EQ(capture.Controller().State(), CAPTURE_IDLE);
        EXPECT_EQ(Pictures("IntraCamera", 2), before + 1);
        EXPECT_FALSE(chip.IsInitialised());
        EXPECT_EQ(ReadIniInt("VideoMaximized"), 0);
    }
}

TEST_F(CaptureDialogTest, TheDeviceAndFormatSettingsWorkOnTheRunningCamera) {
    PatientWithStudy(1);
    ListedCameras camera({"Cam"});
    CVideoCaptureDlg& capture = Make(camera);
    ASSERT_TRUE(capture.OnInitDialog());
    VideoSource& source = *capture.Controller().Source();

    // Device Setting: the brightness as it is changed; Cancel puts it back.
    WhenModal<VideoControlsDlg>([&](VideoControlsDlg* frame) {
        ASSERT_NE(frame, nullptr);
        auto* brightness = qobject_cast<QSpinBox*>(frame->Field(SimVideoSource::kBrightness));
        ASSERT_NE(brightness, nullptr);
        brightness->setValue(200);
        EXPECT_EQ(source.GetControls()[0].value, 200);
        frame->reject();
    });
    ui::FindControl<QPushButton>(&capture, 1007)->click();
    EXPECT_EQ(source.GetControls()[0].value, 128);

    // Format Setting: the stream stops while the format is chosen, then runs with it.
    WhenModal<VideoFormatDlg>([&](VideoFormatDlg* frame) {
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(source.IsRunning());
        capture.OnTimer(); // the timer leaves it stopped
        EXPECT_FALSE(source.IsRunning());
        QListWidget* list = frame->List();
        EXPECT_EQ(list->currentItem()->text(), "Simulated BGR  640 x 480");
        list->setCurrentRow(2);
        EXPECT_EQ(list->currentItem()->text(), "Simulated BGR  1280 x 720");
        frame->accept();
    });
    ui::FindControl<QPushButton>(&capture, 1008)->click();
    EXPECT_TRUE(source.IsRunning());
    EXPECT_EQ(source.FrameWidth(), 1280);

    // Neither opens while the stream does not run.
    capture.Controller().StopGraph();
    ui::FindControl<QPushButton>(&capture, 1007)->click();
    ui::FindControl<QPushButton>(&capture, 1008)->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    capture.done(QDialog::Rejected);
}

TEST_F(CaptureDialogTest, AMaximisedDialogOpensMaximisedAgainWithItsVideoAreaNarrowed) {
    PatientWithStudy(1);
    ListedCameras camera({"Cam"});
    Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\nVideoMaximized=1\r\n");
    CVideoCaptureDlg& capture = Make(camera);
    QRect placed;
    QSize client;
    WhenModal<CVideoCaptureDlg>([&](CVideoCaptureDlg* open) {
        ASSERT_NE(open, nullptr);
        EXPECT_TRUE(capture.isMaximized());
        placed = capture.Video()->geometry();
        client = capture.size();
        capture.close();
    });
    capture.exec();
    ASSERT_FALSE(client.isEmpty());
    const QRect t = capture.TemplateVideoArea();
    const auto expected = VideoAreaForSize({t.left(), t.top(), t.left() + t.width(), t.top() + t.height()},
                                           client.width(), client.height(), true);
    ASSERT_TRUE(expected);
    EXPECT_EQ(placed, QRect(expected->left, expected->top, expected->Width(), expected->Height()));
    EXPECT_EQ(ReadIniInt("VideoMaximized"), 1);

    // Shown normally, the video area keeps the template's place, and the close writes 0.
    Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\nVideoMaximized=0\r\n");
    CVideoCaptureDlg& normal = Make(camera);
    WhenModal<CVideoCaptureDlg>([&](CVideoCaptureDlg*) {
        EXPECT_FALSE(normal.isMaximized());
        EXPECT_EQ(normal.Video()->geometry(), normal.TemplateVideoArea());
        normal.close();
    });
    normal.exec();
    EXPECT_EQ(ReadIniInt("VideoMaximized"), 0);
}

} // namespace
