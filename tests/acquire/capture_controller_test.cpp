// The video capture without a window: the frame file, the capture state across the streaming
// thread, the device choice, the Capture button and the camera's button (watcher and register)
// against the picture limit, the teardown, and the maximised layout's arithmetic. The cameras are
// simulated and deliver frames only when the test asks; pictures go to a real database.
#include "acquire/PictureLimit.h"
#include "acquire/SampleGrabber.h"
#include "acquire/VideoAreaLayout.h"
#include "acquire/VideoCaptureController.h"
#include "platform/cambutton/SimCamButton.h"
#include "platform/cambutton/SimCamChipRegister.h"
#include "platform/dib/Dib.h"
#include "platform/video/FrameLayout.h"
#include "settings/Settings.h"

#include "capture_fixture.h"
#include "tests/support/WaitFor.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A 3 x 2 frame (rows of 12 bytes, 9 of them pixels) with recognisable bytes.
struct SmallFrame {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(24);
    VideoFrame frame;
    SmallFrame() {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
        frame.data = bytes.data();
        frame.size = bytes.size();
        frame.width = 3;
        frame.height = 2;
        frame.stride = 12;
    }
};

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

class SampleGrabberTest : public testsupport::ScratchDirTest {};

TEST_F(SampleGrabberTest, TheFrameFileHoldsTheHeadersAndTheBufferAsDelivered) {
    SmallFrame small;
    Put("vcap_t.bmp", "a stale frame of another size");
    ASSERT_TRUE(WriteCapturedFrame(small.frame, "./vcap_t.bmp"));
    const std::string file = Get("vcap_t.bmp");
    ASSERT_EQ(file.size(), 54u + 24u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Le32(file, 2), 24u + 54u);
    EXPECT_EQ(Le32(file, 6), 0u);
    EXPECT_EQ(Le32(file, 10), 54u);
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(Le32(file, 18), 3u); // the frame's own size, whatever else is known
    EXPECT_EQ(Le32(file, 22), 2u);
    EXPECT_EQ(Le32(file, 26), 1u | (24u << 16)); // planes 1, 24 bits
    for (std::size_t at = 30; at < 54; ++at)
        EXPECT_EQ(file[at], 0) << at;
    EXPECT_EQ(file.substr(54), std::string(small.bytes.begin(), small.bytes.end()));

    CDib back;
    ASSERT_TRUE(back.Load("./vcap_t.bmp"));
    EXPECT_EQ(back.GetWidth(), 3);
    EXPECT_EQ(back.GetBitCount(), 24);
    EXPECT_EQ(back.GetBits()[0], small.bytes[0]); // bottom row first, as delivered

    // A failed write leaves no file, neither the new one nor the stale one.
    EXPECT_FALSE(WriteCapturedFrame(small.frame, "./missing/vcap_t.bmp"));
    VideoFrame empty = small.frame;
    empty.height = 0;
    EXPECT_FALSE(WriteCapturedFrame(empty, "./vcap_t.bmp"));
    EXPECT_FALSE(fs::exists("vcap_t.bmp"));
}

TEST_F(SampleGrabberTest, OnlyARequestedFrameIsWrittenAndAFailedWriteIsRetried) {
    SmallFrame small;
    int notices = 0;
    CSampleGrabberCB grabber("./frames/vcap_t.bmp");
    grabber.BufferCB(0, small.frame);
    EXPECT_EQ(grabber.State(), CAPTURE_IDLE);

    ASSERT_TRUE(grabber.Request());
    EXPECT_FALSE(grabber.Request());  // one capture in flight at a time
    grabber.BufferCB(0, small.frame); // no dialog registered
    EXPECT_EQ(grabber.State(), CAPTURE_REQUESTED);

    grabber.Register([&] { ++notices; });
    grabber.BufferCB(0, small.frame); // the folder is missing: the request stays for the next frame
    EXPECT_EQ(grabber.State(), CAPTURE_REQUESTED);
    EXPECT_EQ(grabber.FailedWrites(), 1u);
    EXPECT_EQ(notices, 0);

    fs::create_directory("frames");
    grabber.BufferCB(0, small.frame);
    EXPECT_EQ(grabber.State(), CAPTURE_WRITTEN);
    EXPECT_EQ(notices, 1);
    grabber.BufferCB(0, small.frame); // written, waiting to be stored: no second file
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(grabber.Cancel());
    EXPECT_TRUE(grabber.Finish());
    EXPECT_EQ(grabber.State(), CAPTURE_IDLE);

    grabber.Unregister();
    ASSERT_TRUE(grabber.Request());
    grabber.BufferCB(0, small.frame);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(grabber.Cancel());
}

TEST(PictureLimitTest, EachSeriesLayoutHoldsItsSlots) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 20}, {2, 4},  {3, 2},  {4, 18},
                                                           {5, 5},  {0, 20}, {6, 20}, {-1, 20}};
    for (const auto& [alignment, limit] : cases)
        EXPECT_EQ(StudyPictureLimit(alignment), limit) << alignment;
}

TEST(VideoAreaLayoutTest, MaximisedAreasAreNarrowedToAboutFourThirds) {
    const VideoAreaRect area{10, 20, 330, 260};
    EXPECT_EQ(VideoAreaForSize({}, 1600, 1000, true), std::nullopt); // not set up yet
    EXPECT_EQ(VideoAreaForSize(area, 1600, 1000, false), area);      // the template's place
    struct Case {
        int right, bottom;
        VideoAreaRect expected;
    };
    const Case cases[] = {
        // Wide: W 1590, H 980, e = trunc((1590 - 1306.67) / 2) = 141.
        {1600, 1000, {10 + 141 - 8, 20, 1600 - 141 - 8, 1000}},
        // Tall: W 790, H 980; the bottom rises by trunc(980 - 774 * 0.75) = 399.
        {800, 1000, {10, 20, 800 - 16, 1000 - 399}},
        // Exactly 4:3 is not wide: W 400, H 300, bottom rises by trunc(300 - 288) = 12.
        {410, 320, {10, 20, 410 - 16, 320 - 12}},
        // A client of no height counts as wide: e = trunc(400 / 2).
        {410, 20, {10 + 200 - 8, 20, 410 - 200 - 8, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoAreaForSize(area, c.right, c.bottom, true), c.expected) << c.right << "x" << c.bottom;
}

class CaptureControllerTest : public CaptureDb {
protected:
    void SetUp() override {
        CaptureDb::SetUp();
        button = std::make_shared<SimCamButton>();
        watcher = std::make_unique<CCamButtonWatcher>(button);
    }
    void TearDown() override {
        controller.reset();
        watcher.reset();
        CaptureDb::TearDown();
    }

    VideoCaptureController& Make(VideoBackend& backend) {
        VideoCaptureHooks hooks;
        hooks.showMessage = [this](const std::string& text) {
            boxes.push_back(text);
            if (onMessage)
                onMessage();
        };
        hooks.frameWritten = [this] { ++notices; };
        controller = std::make_unique<VideoCaptureController>(backend, *watcher, chip, g_curPatient, hooks);
        controller->SetLanguage("Test");
        controller->SetPreviewSize(40, 30);
        return *controller;
    }
    // Lets the camera deliver one frame; the frame-written notice (when one came) is then handled
    // as the dialog handles it.
    void Deliver(ListedCameras& cameras) {
        ASSERT_NE(cameras.last, nullptr);
        ASSERT_TRUE(cameras.last->DeliverFrame());
        if (notices > handled) {
            handled = notices.load();
            controller->StoreCapturedFrame();
        }
    }

    std::shared_ptr<SimCamButton> button;
    std::unique_ptr<CCamButtonWatcher> watcher;
    SimCamChipRegister chip;
    std::unique_ptr<VideoCaptureController> controller;
    std::vector<std::string> boxes;
    std::function<void()> onMessage;
    std::atomic<int> notices{0};
    int handled = 0;
};

TEST_F(CaptureControllerTest, NoCameraEndsWithTheMessageAndBuildsNothing) {
    PatientWithStudy(1);
    ListedCameras none({});
    VideoCaptureController& capture = Make(none);
    EXPECT_FALSE(capture.OnInitDialog());
    EXPECT_EQ(boxes, std::vector<std::string>{"Keine Kamera"});
    EXPECT_FALSE(watcher->IsWatching());
    EXPECT_FALSE(chip.IsInitialised());
    EXPECT_EQ(capture.Source(), nullptr);
    EXPECT_TRUE(capture.Grabber().IsRegistered());
    controller.reset(); // destroyed without a close: unregistered, nothing left running
    EXPECT_FALSE(fs::exists("vcap_t.bmp"));
}

TEST_F(CaptureControllerTest, TheStoredCameraIsChosenAndOneBeyondTheListGivesTheFirst) {
    PatientWithStudy(1);
    ListedCameras two({"Cam A", "Cam B"});
    Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\nCurVideoCamera=3\r\n");
    {
        VideoCaptureController& capture = Make(two);
        ASSERT_TRUE(capture.OnInitDialog());
        EXPECT_EQ(capture.EnumerateDevices(), (std::vector<std::string>{"Cam A", "Cam B"}));
        EXPECT_EQ(capture.CurrentDevice(), 0);
        EXPECT_EQ(two.opened, std::vector<std::string>{"sim:0"});
        EXPECT_TRUE(capture.IsGraphRunning());
        EXPECT_TRUE(watcher->IsWatching());
        EXPECT_TRUE(chip.IsInitialised());
        EXPECT_EQ(chip.Register(5), 5); // cleared when the dialog opens

        capture.OnSelchangeDevice(1); // written, and that camera's graph built
        EXPECT_EQ(ReadIniInt("CurVideoCamera"), 1);
        EXPECT_EQ(two.opened, (std::vector<std::string>{"sim:0", "sim:1"}));
        EXPECT_TRUE(capture.IsGraphRunning());
        capture.OnClose(false);
    }
    EXPECT_EQ(CaptureDb::Get("orvex.ini").find("CurVideoCamera=1") != std::string::npos, true);
    Make(two);
    ASSERT_TRUE(controller->OnInitDialog());
    EXPECT_EQ(controller->CurrentDevice(), 1);
    EXPECT_EQ(ReadIniInt("VideoMaximized"), 0);
    controller->OnClose(true);
    EXPECT_EQ(ReadIniInt("VideoMaximized"), 1);
}

TEST_F(CaptureControllerTest, ADoubleCaptureStoresOnePictureAndItsPreview) {
    PatientWithStudy(1);
    ListedCameras camera({"Cam"});
    VideoCaptureController& capture = Make(camera);
    ASSERT_TRUE(capture.OnInitDialog());
    Deliver(camera); // frames without a request write nothing
    EXPECT_FALSE(fs::exists("vcap_t.bmp"));

    capture.OnCapture();
    capture.OnCapture();
    EXPECT_EQ(capture.State(), CAPTURE_REQUESTED);
    Deliver(camera);
    Deliver(camera);
    capture.StoreCapturedFrame(); // a late second notice stores nothing more
    EXPECT_EQ(capture.State(), CAPTURE_IDLE);
    EXPECT_EQ(notices.load(), 1);
    EXPECT_EQ(Pictures("IntraCamera", 2), 1);
    EXPECT_EQ(g_curPatient.GetImageCount(), 1u);
    EXPECT_EQ(PictureFiles(), 1);
    EXPECT_EQ(capture.FramePicture().GetWidth(), 640);
    EXPECT_EQ(capture.FramePicture().GetHeight(), 480);
    EXPECT_EQ(capture.PreviewPicture().GetWidth(), 40); // stretched into the preview box
    EXPECT_EQ(capture.PreviewPicture().GetHeight(), 30);
    EXPECT_TRUE(boxes.empty());

    // The next press takes the next frame.
    capture.OnCapture();
    Deliver(camera);
    EXPECT_EQ(Pictures("IntraCamera", 2), 2);
    capture.OnClose(false);
}

TEST_F(CaptureControllerTest, AFullStudyShowsOneBoxForEachPress) {
    PatientWithStudy(3, 2); // 1 x 2, holding 2
    ListedCameras camera({"Cam"});
    VideoCaptureController& capture = Make(camera);
    ASSERT_TRUE(capture.OnInitDialog());
    EXPECT_EQ(capture.PictureLimit(), 2);

    capture.OnCapture();
    EXPECT_EQ(boxes, std::vector<std::string>{"Studie voll"});

    // A press on the register while the box of a previous tick is still open: the ticks that run
    // inside the box do nothing, and the press is taken once, with the register cleared.
    chip.PressButton();
    onMessage = [&] {
        chip.PressButton();
        capture.OnTimer();
        capture.OnTimer();
    };
    capture.OnTimer();
    onMessage = nullptr;
    EXPECT_EQ(boxes.size(), 2u);
    capture.OnTimer(); // the press made inside the box
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(chip.Register(5), 5);
    for (int tick = 0; tick < 5; ++tick)
        capture.OnTimer();
    EXPECT_EQ(boxes.size(), 3u);

    // A press of the handpiece button counts the same way (made once its worker waits).
    ASSERT_TRUE(testsupport::WaitFor([&] { return button->RegisterCount() == 2; }, 30s));
    button->Press();
    ASSERT_TRUE(testsupport::WaitFor([&] { return button->PressesSeen() == 1; }, 30s));
    capture.OnTimer();
    capture.OnTimer();
    EXPECT_EQ(boxes.size(), 4u);
    EXPECT_EQ(capture.State(), CAPTURE_IDLE);
    Deliver(camera);
    EXPECT_EQ(g_curPatient.GetImageCount(), 2u);
    capture.OnClose(false);
}

TEST_F(CaptureControllerTest, ButtonPressesStorePicturesAndClearTheRegister) {
    PatientWithStudy(1);
    ListedCameras camera({"Cam"});
    VideoCaptureController& capture = Make(camera);
    ASSERT_TRUE(capture.OnInitDialog());

    chip.PressButton();
    capture.OnTimer();
    EXPECT_EQ(capture.State(), CAPTURE_REQUESTED);
    EXPECT_EQ(chip.Register(5), 5);
    Deliver(camera);
    EXPECT_EQ(Pictures("IntraCamera", 2), 1);

    ASSERT_TRUE(testsupport::WaitFor([&] { return button->RegisterCount() == 2; }, 30s));
    button->Press();
    ASSERT_TRUE(testsupport::WaitFor([&] { return button->PressesSeen() == 1; }, 30s));
    capture.OnTimer();
    EXPECT_EQ(capture.State(), CAPTURE_REQUESTED);
    Deliver(camera);
    EXPECT_EQ(Pictures("IntraCamera", 2), 2);
    EXPECT_EQ(PictureFiles(), 2);
    EXPECT_TRUE(boxes.empty());
    capture.OnClose(false);
}

TEST_F(CaptureControllerTest, APressMadeWhileNoDialogWaitsStoresNothing) {
    PatientWithStudy(1);
    ListedCameras camera({"Cam"});
    button->Press(); // before the dialog opens
    VideoCaptureController& capture = Make(camera);
    ASSERT_TRUE(capture.OnInitDialog());
    ASSERT_TRUE(testsupport::WaitFor([&] { return button->RegisterCount() == 2; }, 30s));

    // Only the press made while the dialog waits is taken: one picture.
    button->Press();
    ASSERT_TRUE(testsupport::WaitFor([&] { return button->PressesSeen() >= 1; }, 30s));
    capture.OnTimer();
    ASSERT_EQ(capture.State(), CAPTURE_REQUESTED);
    Deliver(camera);
    capture.OnTimer();
    EXPECT_EQ(capture.State(), CAPTURE_IDLE);
    capture.OnClose(false); // the button's worker has ended: it took what it will ever take
    EXPECT_EQ(button->PressesSeen(), 1);
    EXPECT_EQ(Pictures("IntraCamera", 2), 1);
}

TEST_F(CaptureControllerTest, AStopWhileACaptureIsRequestedLeavesNothingHanging) {
    PatientWithStudy(1);
    ListedCameras camera({"Cam"});
    VideoCaptureController& capture = Make(camera);
    ASSERT_TRUE(capture.OnInitDialog());

    // No frame came: the request goes back to idle.
    capture.OnCapture();
    capture.StopGraph();
    EXPECT_EQ(capture.State(), CAPTURE_IDLE);
    EXPECT_FALSE(fs::exists("vcap_t.bmp"));
    EXPECT_FALSE(capture.IsGraphRunning());
    capture.OnCapture(); // nothing while the stream is stopped
    EXPECT_EQ(capture.State(), CAPTURE_IDLE);

    // The frame was written and its notice not yet handled: the stop stores it.
    ASSERT_TRUE(capture.ConnectGrabber(std::nullopt));
    capture.OnCapture();
    ASSERT_TRUE(camera.last->DeliverFrame());
    EXPECT_EQ(capture.State(), CAPTURE_WRITTEN);
    capture.StopGraph();
    EXPECT_EQ(capture.State(), CAPTURE_IDLE);
    EXPECT_EQ(Pictures("IntraCamera", 2), 1);
    capture.StoreCapturedFrame(); // the notice that comes after stores nothing more
    EXPECT_EQ(Pictures("IntraCamera", 2), 1);
    capture.OnClose(false);
}

TEST_F(CaptureControllerTest, StopsRacingWithAStreamingCameraStoreEachWrittenFrameOnce) {
    PatientWithStudy(1);
    ListedCameras camera({"Cam"}, 1ms); // frames on their own, as fast as they come
    VideoCaptureController& capture = Make(camera);
    ASSERT_TRUE(capture.OnInitDialog());
    std::int64_t stored = 0;
    for (int round = 0; round < 15; ++round) {
        ASSERT_TRUE(capture.ConnectGrabber(std::nullopt) || capture.IsGraphRunning()) << round;
        capture.OnCapture();
        capture.StopGraph(); // the frame may or may not have been written
        EXPECT_EQ(capture.State(), CAPTURE_IDLE) << round;
        const std::int64_t now = Pictures("IntraCamera", 2);
        EXPECT_LE(now - stored, 1) << round;
        stored = now;
    }
    EXPECT_EQ(static_cast<std::int64_t>(g_curPatient.GetImageCount()), stored);
    EXPECT_EQ(PictureFiles(), stored);
    EXPECT_TRUE(boxes.empty());
    capture.OnClose(false);
}

TEST_F(CaptureControllerTest, TheCloseStoresAWrittenFrameAndReleasesEverything) {
    PatientWithStudy(1);
    ListedCameras camera({"Cam"});
    VideoCaptureController& capture = Make(camera);
    ASSERT_TRUE(capture.OnInitDialog());
    capture.OnCapture();
    ASSERT_TRUE(camera.last->DeliverFrame()); // its notice is still on the way
    capture.OnClose(true);
    EXPECT_EQ(Pictures("IntraCamera", 2), 1);
    EXPECT_EQ(capture.State(), CAPTURE_IDLE);
    // The frame is stored and the button register cleared while the register library is open.
    const std::vector<SimCamChipRegister::Call> calls = chip.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].op, SimCamChipRegister::Op::Write);
    EXPECT_EQ(calls.back().op, SimCamChipRegister::Op::Release);
    EXPECT_EQ(capture.Source(), nullptr);
    EXPECT_FALSE(capture.Grabber().IsRegistered());
    EXPECT_FALSE(watcher->IsWatching());
    EXPECT_FALSE(chip.IsInitialised());
    EXPECT_EQ(ReadIniInt("VideoMaximized"), 1);
    capture.OnClose(false); // once only
    EXPECT_EQ(ReadIniInt("VideoMaximized"), 1);
    capture.OnTimer();
    capture.OnCapture();
    EXPECT_EQ(capture.State(), CAPTURE_IDLE);
}

TEST_F(CaptureControllerTest, AFrameThatCannotBeReadBackIsDiscardedWithItsFile) {
    PatientWithStudy(1);
    ListedCameras camera({"Cam"});
    VideoCaptureController& capture = Make(camera);
    ASSERT_TRUE(capture.OnInitDialog());
    capture.OnCapture();
    ASSERT_TRUE(camera.last->DeliverFrame());
    Put("vcap_t.bmp", "BM and nothing more");
    capture.StoreCapturedFrame();
    EXPECT_EQ(capture.State(), CAPTURE_IDLE);
    EXPECT_EQ(Pictures("IntraCamera", 2), 0);
    EXPECT_FALSE(fs::exists("vcap_t.bmp"));
    EXPECT_EQ(boxes, std::vector<std::string>{kCaptureNotStoredMessage});
    capture.OnClose(false);
}

TEST_F(CaptureControllerTest, TheFormatIsChosenOnlyWhileTheStreamRuns) {
    PatientWithStudy(1);
    ListedCameras camera({"Cam"});
    VideoCaptureController& capture = Make(camera);
    ASSERT_TRUE(capture.OnInitDialog());
    capture.StopGraph();
    EXPECT_FALSE(capture.BeginFormatSetting()); // not running: nothing
    ASSERT_TRUE(capture.ConnectGrabber(std::nullopt));

    std::optional<VideoFormat> wide;
    for (const VideoFormat& format : capture.Source()->GetFormats())
        if (format.width == 1280)
            wide = format;
    ASSERT_TRUE(wide);
    ASSERT_TRUE(capture.BeginFormatSetting());
    EXPECT_FALSE(capture.Source()->IsRunning());
    capture.OnTimer(); // the timer leaves a stream stopped for its format alone
    EXPECT_FALSE(capture.Source()->IsRunning());
    capture.EndFormatSetting(wide);
    EXPECT_TRUE(capture.IsGraphRunning());
    capture.OnCapture();
    Deliver(camera);
    EXPECT_EQ(capture.FramePicture().GetWidth(), 1280);
    EXPECT_EQ(capture.FramePicture().GetHeight(), 720);

    ASSERT_TRUE(capture.BeginFormatSetting());
    capture.EndFormatSetting(std::nullopt); // cancelled: the format in use
    EXPECT_EQ(capture.Source()->FrameWidth(), 1280);
    capture.OnClose(false);
}

} // namespace
