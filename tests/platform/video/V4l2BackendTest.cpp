// The V4L2 backend without hardware: device enumeration over folders and capability records, and
// the source (formats, controls, streaming, conversion to bottom-up BGR24) on an emulated device.

#include "FakeV4l2Device.h"

#include "platform/video/V4l2Backend.h"
#include "platform/video/V4l2Source.h"

#include "tests/support/ScratchDir.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testsupport::ScratchDir;

// Creates a one-byte file. Only its name matters: node listing goes by names, and the capability
// query decides the rest.
void Touch(const ScratchDir& dir, const std::string& name) {
    testsupport::WriteFile(dir.Path() / name, "x");
}

// Builds the record the injected query returns. Setting V4L2_CAP_DEVICE_CAPS in capabilities makes
// device_caps the field that counts, as the V4L2 API defines. In the standard header card is 32
// bytes, so a longer name is cut to its first 32 bytes with no terminator.
v4l2_capability Caps(std::uint32_t deviceCaps, const char* card) {
    v4l2_capability caps{};
    caps.capabilities = deviceCaps | V4L2_CAP_DEVICE_CAPS;
    caps.device_caps = deviceCaps;
    std::memcpy(caps.card, card, std::min(std::strlen(card), sizeof caps.card)); // no NUL when full
    return caps;
}

using testsupport::WaitFor;

// An empty folder and a folder that does not exist both give an empty list rather than an error.
TEST(V4l2Enumeration, NoDeviceGivesAnEmptyList) {
    ScratchDir empty;
    EXPECT_TRUE(V4l2Backend(empty.Path()).EnumerateDevices().empty());
    EXPECT_TRUE(V4l2Backend(empty.Join("missing")).EnumerateDevices().empty());
    // Files named like nodes that are no devices are skipped by the real capability query.
    ScratchDir files;
    Touch(files, "video0");
    Touch(files, "video1");
    EXPECT_TRUE(V4l2Backend(files.Path()).EnumerateDevices().empty());
    // The machine's own /dev lists whatever it has without failing.
    EXPECT_LE(V4l2Backend().EnumerateDevices().size(), VideoBackend::kMaxDevices);
}

// Only names of the form video followed by digits are kept, sorted by their number; lexical order
// would put video10 before video2. The test expects videoX, the bare video, video1a, media0 and
// video99999999 all to be left out.
TEST(V4l2Enumeration, ListsNodesInNumericOrderAndIgnoresOtherNames) {
    ScratchDir dir;
    for (const char* name :
         {"video10", "video2", "video0", "videoX", "video", "video1a", "media0", "video99999999"})
        Touch(dir, name);
    EXPECT_EQ(V4l2Backend::ListVideoNodes(dir.Path()),
              (std::vector<std::string>{"video0", "video2", "video10"}));
}

// Of the nine nodes, video1 (metadata only), video2 (query fails), video3 (no streaming) and
// video4 (output only) are rejected. That leaves video0, video5, video6, video7 and video8, in
// node order.
TEST(V4l2Enumeration, KeepsStreamingCaptureDevicesUpToFive) {
    ScratchDir dir;
    for (int i = 0; i < 9; ++i)
        Touch(dir, "video" + std::to_string(i));
    // Capability query handed to the backend. It receives the node's full path and answers by the
    // file name alone.
    const auto query = [](const std::string& path) -> std::optional<v4l2_capability> {
        const std::string node = fs::path(path).filename().string();
        if (node == "video1")
            return Caps(V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING, "Cam A metadata");
        if (node == "video2")
            return std::nullopt; // busy or gone
        if (node == "video3")
            return Caps(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE, "Read only");
        if (node == "video4")
            return Caps(V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING, "Output");
        if (node == "video5") // a full-width card name has no NUL
            return Caps(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING,
                        "0123456789012345678901234567890123456789");
        // Every other node is a streaming capture device named after its node.
        return Caps(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, ("Cam " + node).c_str());
    };
    const auto devices = V4l2Backend(dir.Path(), query).EnumerateDevices();
    ASSERT_EQ(devices.size(), 5u);
    EXPECT_EQ(devices[0].name, "Cam video0");
    EXPECT_EQ(devices[0].path, dir.Join("video0"));
    // video5's 40-character name has no NUL within the 32-byte card field, so the backend keeps
    // just the first 32 characters.
    EXPECT_EQ(devices[1].name, std::string("01234567890123456789012345678901"));
    EXPECT_EQ(devices[2].name, "Cam video6");
    EXPECT_EQ(devices[4].name, "Cam video8");
    for (const auto& d : devices)
        EXPECT_EQ(d.kind, VideoBackendKind::V4l2);
}

// Without V4L2_CAP_DEVICE_CAPS the driver-wide capabilities decide. With it, only this node's
// device_caps count, even when the driver as a whole captures.
TEST(V4l2Enumeration, DriverCapabilitiesCountOnlyWithoutDeviceCapabilities) {
    v4l2_capability old{};
    old.capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    EXPECT_TRUE(V4l2Backend::IsCaptureDevice(old));
    // The driver captures, but this node is its metadata node.
    v4l2_capability node{};
    node.capabilities =
        V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
    node.device_caps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    EXPECT_FALSE(V4l2Backend::IsCaptureDevice(node));
}

// A source on an emulated device; the device outlives the source through the raw pointer kept.
struct OpenedSource {
    // Not owning: after Open the source owns the device, so this pointer is usable only while
    // source is alive.
    FakeV4l2Device* device = nullptr;
    std::unique_ptr<V4l2Source> source;
};

// Moves the device into the source and keeps a raw pointer so the test can drive and inspect it.
OpenedSource OpenFake(FakeV4l2Device::State state) {
    auto device = std::make_unique<FakeV4l2Device>(std::move(state));
    OpenedSource opened;
    opened.device = device.get();
    opened.source =
        V4l2Source::Open({"Fake Camera", "/dev/video0", VideoBackendKind::V4l2}, std::move(device));
    return opened;
}

TEST(V4l2Source, ListsConvertibleFormatsWithDiscreteAndStepwiseSizes) {
    auto [device, source] = OpenFake(TypicalWebcam());
    ASSERT_TRUE(source);
    const auto formats = source->GetFormats();
    std::vector<std::string> listed;
    for (const auto& f : formats)
        listed.push_back(FourccToString(f.pixelFormat) + " " + std::to_string(f.width) + "x" +
                         std::to_string(f.height));
    // YUYV's two sizes appear as the device lists them, and the MJPG range as six ascending sizes.
    // H.264 is absent because the source offers only formats it can convert.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"YUYV 640x480", "YUYV 320x240", "MJPG 160x120", "MJPG 320x240",
                                        "MJPG 352x288", "MJPG 640x480", "MJPG 800x600", "MJPG 1280x720"}));
    EXPECT_EQ(formats[0].description, "YUYV 4:2:2");
    // The device's own format was convertible and is kept.
    ASSERT_TRUE(source->GetCurrentFormat());
    EXPECT_EQ(*source->GetCurrentFormat(), (VideoFormat{V4L2_PIX_FMT_YUYV, "", 640, 480}));
}

// Rotating by two puts the webcam's third format, H.264, first, and the device takes it as
// current. Open must therefore switch to a convertible one, which the test expects to be YUYV
// 640x480.
TEST(V4l2Source, OpensOnAConvertibleFormatWhenTheDeviceHoldsAnotherOne) {
    FakeV4l2Device::State state = TypicalWebcam();
    std::rotate(state.formats.begin(), state.formats.begin() + 2,
                state.formats.end()); // H.264 first, current
    auto [device, source] = OpenFake(state);
    ASSERT_TRUE(source);
    EXPECT_EQ(device->CurrentFormat().pixelformat, V4L2_PIX_FMT_YUYV);
    EXPECT_EQ(device->CurrentFormat().width, 640u);
}

// A device with only H.264, an output-only device and a null device all make Open return null.
TEST(V4l2Source, RefusesDevicesWithoutConvertibleFormatOrCapture) {
    FakeV4l2Device::State h264Only;
    h264Only.formats = {{V4L2_PIX_FMT_H264, "H.264", {{1920, 1080}}, false, 0}};
    EXPECT_FALSE(OpenFake(h264Only).source);
    FakeV4l2Device::State output = TypicalWebcam();
    output.capabilities = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
    EXPECT_FALSE(OpenFake(output).source);
    EXPECT_FALSE(V4l2Source::Open({}, nullptr));
}

TEST(V4l2Source, SetFormatAppliesTheChoiceAndIsRefusedWhileStreaming) {
    auto [device, source] = OpenFake(TypicalWebcam());
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->SetFormat({V4L2_PIX_FMT_MJPEG, "", 1280, 720}));
    EXPECT_EQ(device->CurrentFormat().pixelformat, V4L2_PIX_FMT_MJPEG);
    EXPECT_EQ(source->GetCurrentFormat()->description, "Motion-JPEG");
    // H.264 is refused even though the device lists it, because it is not among the convertible
    // formats.
    EXPECT_FALSE(source->SetFormat({V4L2_PIX_FMT_H264, "", 1920, 1080}));
    ASSERT_TRUE(source->SetFormat({V4L2_PIX_FMT_YUYV, "", 320, 240}));
    // Start accepts an empty callback and no preview buffer.
    ASSERT_TRUE(source->Start({}, nullptr));
    // While streaming, SetFormat fails and the frame size stays at the streamed 320x240. After
    // Stop the size drops to zero and formats can be changed again.
    EXPECT_FALSE(source->SetFormat({V4L2_PIX_FMT_YUYV, "", 640, 480}));
    EXPECT_EQ(source->FrameWidth(), 320);
    EXPECT_EQ(source->FrameHeight(), 240);
    source->Stop();
    EXPECT_EQ(source->FrameWidth(), 0);
    EXPECT_TRUE(source->SetFormat({V4L2_PIX_FMT_YUYV, "", 640, 480}));
}

TEST(V4l2Source, ARefusedFormatKeepsThePreviousOne) {
    auto [device, source] = OpenFake(TypicalWebcam());
    ASSERT_TRUE(source);
    // The device now rejects every format change. SetFormat fails, and both device and source
    // still hold YUYV 640x480.
    device->RefuseFormats(true);
    EXPECT_FALSE(source->SetFormat({V4L2_PIX_FMT_MJPEG, "", 1280, 720}));
    EXPECT_EQ(device->CurrentFormat().pixelformat, V4L2_PIX_FMT_YUYV);
    EXPECT_EQ(*source->GetCurrentFormat(), (VideoFormat{V4L2_PIX_FMT_YUYV, "", 640, 480}));
    device->RefuseFormats(false);
    // A size the device does not have is adjusted by it; the source reports what was set.
    ASSERT_TRUE(source->SetFormat({V4L2_PIX_FMT_YUYV, "", 330, 250}));
    EXPECT_EQ(*source->GetCurrentFormat(), (VideoFormat{V4L2_PIX_FMT_YUYV, "", 320, 240}));
}

TEST(V4l2Source, ControlsSkipClassesAndDisabledOnesAndReadMenus) {
    auto [device, source] = OpenFake(TypicalWebcam());
    ASSERT_TRUE(source);
    const auto controls = source->GetControls();
    std::vector<std::string> names;
    for (const auto& c : controls)
        names.push_back(c.name);
    // The list leaves out control-class entries and the disabled Contrast control, and keeps the
    // device's order.
    EXPECT_EQ(names, (std::vector<std::string>{"Brightness", "White Balance, Automatic", "Gain",
                                               "Power Line Frequency", "White Balance Temperature"}));
    const VideoControl& menu = controls[3];
    EXPECT_EQ(menu.type, VideoControlType::Menu);
    ASSERT_EQ(menu.menu.size(), 3u); // entry 2 is a gap
    // Menu items keep the device's own index, so with index 2 missing the third item carries index
    // 3.
    EXPECT_EQ(menu.menu[2], (std::pair<std::int32_t, std::string>{3, "Auto"}));
    EXPECT_EQ(menu.value, 1);
    // Gain is read-only and White Balance Temperature is inactive, yet both are still listed.
    EXPECT_TRUE(controls[2].readOnly);
    EXPECT_TRUE(controls[4].inactive);
    EXPECT_EQ(controls[1].type, VideoControlType::Boolean);
}

TEST(V4l2Source, SetControlClampsAndRefusesReadOnlyAndUnknownControls) {
    auto [device, source] = OpenFake(TypicalWebcam());
    ASSERT_TRUE(source);
    // 300 lies above Brightness's maximum; it is clamped to 255 rather than refused.
    EXPECT_TRUE(source->SetControl(V4L2_CID_BRIGHTNESS, 300));
    EXPECT_EQ(device->ControlValue(V4L2_CID_BRIGHTNESS), 255);
    EXPECT_TRUE(source->SetControl(V4L2_CID_POWER_LINE_FREQUENCY, 2)); // the gap: nearest lower entry
    EXPECT_EQ(device->ControlValue(V4L2_CID_POWER_LINE_FREQUENCY), 1);
    // A read-only control refuses the write and keeps its value of 3.
    EXPECT_FALSE(source->SetControl(V4L2_CID_GAIN, 5));
    EXPECT_EQ(device->ControlValue(V4L2_CID_GAIN), 3);
    EXPECT_FALSE(source->SetControl(V4L2_CID_CONTRAST, 60)); // disabled, not offered
    // An ID the device does not list is refused.
    EXPECT_FALSE(source->SetControl(0x12345678, 1));
}

TEST(V4l2Source, DriverWithoutNextCtrlStillListsUserControls) {
    FakeV4l2Device::State state = TypicalWebcam();
    // With nextCtrl off, as for a driver without NEXT_CTRL enumeration, the source still finds the
    // same five controls as above.
    state.nextCtrl = false;
    auto [device, source] = OpenFake(state);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetControls().size(), 5u);
}

// Records the frames of a stream: their geometry and the bytes of the first one.
struct FrameLog {
    // Guards frames and pixels, which the streaming thread appends to while the test reads them.
    std::mutex mutex;
    std::vector<VideoFrame> frames;
    std::vector<std::vector<std::uint8_t>> pixels;
    // Atomic so WaitFor can poll it without taking the mutex.
    std::atomic<int> count{0};
    // Starts true and turns false if any frame arrives on the thread that built the log. A true
    // value therefore shows that every callback ran elsewhere.
    std::atomic<bool> otherThread{true};
    // Captured when the log is built, on the test thread.
    std::thread::id caller = std::this_thread::get_id();

    FrameCallback Callback() {
        return [this](const VideoFrame& f) {
            std::lock_guard lock(mutex);
            if (std::this_thread::get_id() == caller)
                otherThread = false;
            frames.push_back(f);
            // Copies the frame's bytes so they can be compared after the stream has stopped.
            pixels.emplace_back(f.data, f.data + f.size);
            ++count;
        };
    }
};

// Has the shape of a fill callback for the device: buffer, bytes per line, width and height. bpl
// may exceed 2 * w, so rows are addressed by bpl and their padding is left alone.
void FillRowsYuyv(std::uint8_t* data, std::uint32_t bpl, std::uint32_t w, std::uint32_t h) {
    // Row y has luma 40 + 50 * y and neutral chroma, so it converts to grey 40 + 50 * y.
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // In YUYV each pixel takes two bytes: the even one is its luma, the odd one
            // alternately U or V. 128 on every odd byte makes every pixel grey.
            data[y * bpl + 2 * x] = static_cast<std::uint8_t>(40 + 50 * y);
            data[y * bpl + 2 * x + 1] = 128;
        }
}

TEST(V4l2Source, ConvertsYuyvToBottomUpBgrWithPaddedRows) {
    FakeV4l2Device::State state;
    state.formats = {{V4L2_PIX_FMT_YUYV, "YUYV", {{6, 3}}, false, 4}}; // source rows padded by 4 bytes
    auto [device, source] = OpenFake(state);
    ASSERT_TRUE(source);
    FrameLog log;
    auto preview = std::make_shared<PreviewBuffer>();
    ASSERT_TRUE(source->Start(log.Callback(), preview));
    ASSERT_TRUE(device->PushFrame(FillRowsYuyv));
    ASSERT_TRUE(WaitFor([&] { return log.count.load() == 1; }));
    source->Stop();

    std::lock_guard lock(log.mutex);
    const VideoFrame& f = log.frames[0];
    EXPECT_EQ(f.width, 6);
    EXPECT_EQ(f.height, 3);
    // Six BGR pixels take 18 bytes, rounded up to a multiple of four that gives 20; three rows of
    // 20 give 60.
    EXPECT_EQ(f.stride, 20u);
    EXPECT_EQ(f.size, 60u);
    EXPECT_EQ(f.sequence, 0u);
    // The callback ran on the source's own thread, not the test thread.
    EXPECT_TRUE(log.otherThread.load());
    const auto& px = log.pixels[0];
    // Bottom stored row first: the source's last row (grey 140), then 90, then 40.
    for (int row = 0; row < 3; ++row) {
        const int grey = 140 - 50 * row;
        for (int i = 0; i < 18; ++i)
            EXPECT_NEAR(px[static_cast<std::size_t>(row * 20 + i)], grey, 2)
                << "row " << row << " byte " << i;
        // Bytes 18 and 19 are the row padding and are expected to be zero.
        EXPECT_EQ(px[static_cast<std::size_t>(row * 20 + 18)], 0);
        EXPECT_EQ(px[static_cast<std::size_t>(row * 20 + 19)], 0);
    }
    // With seen at 0 the preview hands out its frame, which matches the callback's copy byte for
    // byte.
    std::uint64_t seen = 0;
    const auto shown = preview->TakeNewer(seen);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixels, px);
}

TEST(V4l2Source, TakesBgrRowsAsTheyAreWithTheDriversStride) {
    FakeV4l2Device::State state;
    // A 2x2 BGR24 frame whose driver rows carry 10 bytes of padding.
    state.formats = {{V4L2_PIX_FMT_BGR24, "BGR", {{2, 2}}, false, 10}};
    auto [device, source] = OpenFake(state);
    ASSERT_TRUE(source);
    FrameLog log;
    ASSERT_TRUE(source->Start(log.Callback(), nullptr));
    ASSERT_TRUE(device->PushFrame([](std::uint8_t* d, std::uint32_t bpl, std::uint32_t, std::uint32_t) {
        const std::uint8_t top[6] = {1, 2, 3, 4, 5, 6};
        const std::uint8_t bottom[6] = {7, 8, 9, 10, 11, 12};
        std::memcpy(d, top, 6);
        std::memcpy(d + bpl, bottom, 6);
    }));
    ASSERT_TRUE(WaitFor([&] { return log.count.load() == 1; }));
    source->Stop();
    std::lock_guard lock(log.mutex);
    // Bytes keep their order, with no conversion. Output rows are 6 bytes rounded to 8 and stored
    // bottom row first. The zero padding replaces the driver's padding, which is dropped.
    EXPECT_EQ(log.pixels[0], (std::vector<std::uint8_t>{7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST(V4l2Source, ConvertsOtherUncompressedFormats) {
    struct Case {
        std::uint32_t fourcc;
        std::uint32_t padding;
        std::function<void(std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t)> fill;
        std::vector<std::uint8_t> firstPixel; // BGR of the bottom-left pixel
    };
    // Each case fills an 8x4 frame so that its bottom row, stored first, has a known colour. RGB24
    // 200,100,10 must come out swapped as 10,100,200. GREY's last row of 77 fills all three
    // channels. UYVY's luma of 99 gives grey 99.
    const std::vector<Case> cases{
        {V4L2_PIX_FMT_RGB24,
         4,
         [](std::uint8_t* d, std::uint32_t bpl, std::uint32_t w, std::uint32_t h) {
             for (std::uint32_t y = 0; y < h; ++y)
                 for (std::uint32_t x = 0; x < w; ++x) {
                     d[y * bpl + 3 * x] = 200; // red
                     d[y * bpl + 3 * x + 1] = 100;
                     d[y * bpl + 3 * x + 2] = 10;
                 }
         },
         {10, 100, 200}},
        {V4L2_PIX_FMT_GREY,
         8,
         [](std::uint8_t* d, std::uint32_t bpl, std::uint32_t w, std::uint32_t h) {
             for (std::uint32_t y = 0; y < h; ++y)
                 std::memset(d + y * bpl, y == h - 1 ? 77 : 5, w);
         },
         {77, 77, 77}},
        {V4L2_PIX_FMT_UYVY,
         4,
         [](std::uint8_t* d, std::uint32_t bpl, std::uint32_t w, std::uint32_t h) {
             for (std::uint32_t y = 0; y < h; ++y)
                 for (std::uint32_t x = 0; x < w; ++x) {
                     // UYVY puts chroma on even bytes and luma on odd ones, the reverse of YUYV.
                     d[y * bpl + 2 * x] = 128;
                     d[y * bpl + 2 * x + 1] = 99;
                 }
         },
         {99, 99, 99}},
    };
    for (const Case& c : cases) {
        FakeV4l2Device::State state;
        state.formats = {{c.fourcc, "x", {{8, 4}}, false, c.padding}};
        auto [device, source] = OpenFake(state);
        ASSERT_TRUE(source) << FourccToString(c.fourcc);
        FrameLog log;
        ASSERT_TRUE(source->Start(log.Callback(), nullptr));
        ASSERT_TRUE(device->PushFrame(c.fill));
        ASSERT_TRUE(WaitFor([&] { return log.count.load() == 1; })) << FourccToString(c.fourcc);
        source->Stop();
        std::lock_guard lock(log.mutex);
        // Eight pixels take 24 bytes, already a multiple of four, so the stride is 24 whatever
        // each case's driver padding.
        EXPECT_EQ(log.frames[0].stride, 24u);
        // Only the first stored pixel is checked, which is the bottom-left one.
        const std::vector<std::uint8_t> first(log.pixels[0].begin(), log.pixels[0].begin() + 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(first[static_cast<std::size_t>(i)], c.firstPixel[static_cast<std::size_t>(i)], 2)
                << FourccToString(c.fourcc) << " channel " << i;
    }
}

TEST(V4l2Source, DropsFlaggedAndUndecodableFramesAndGoesOn) {
    auto [device, source] = OpenFake(TypicalWebcam());
    ASSERT_TRUE(source);
    // MJPEG at 160x120, so every pushed frame has to be decoded.
    ASSERT_TRUE(source->SetFormat({V4L2_PIX_FMT_MJPEG, "", 160, 120}));
    FrameLog log;
    ASSERT_TRUE(source->Start(log.Callback(), nullptr));
    // Zero bytes are no JPEG: dropped, the buffer goes back and the stream goes on.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(WaitFor([&] {
            // Each push is retried until the device accepts it, so all six empty frames reach the
            // source even while earlier buffers are still being handled.
            return device->PushFrame([](std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t) {});
        }));
    // Drops are counted although no callback ever runs.
    ASSERT_TRUE(WaitFor([&] { return source->FramesDropped() == 6; }));
    EXPECT_TRUE(source->IsRunning());
    source->Stop();
    EXPECT_EQ(log.count.load(), 0);

    ASSERT_TRUE(source->SetFormat({V4L2_PIX_FMT_YUYV, "", 320, 240}));
    ASSERT_TRUE(source->Start(log.Callback(), nullptr));
    // This frame carries an error flag and is dropped, raising the count to seven. The good frame
    // after it is the first one delivered.
    device->FlagNextFrameError();
    ASSERT_TRUE(device->PushFrame(FillRowsYuyv));
    ASSERT_TRUE(WaitFor([&] { return device->PushFrame(FillRowsYuyv); }));
    ASSERT_TRUE(WaitFor([&] { return log.count.load() == 1; }));
    EXPECT_EQ(source->FramesDropped(), 7u);
    source->Stop();
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.frames[0].sequence, 0u); // drops do not count
}

TEST(V4l2Source, UnpluggedDeviceEndsTheStreamAndStopStillCleansUp) {
    auto [device, source] = OpenFake(TypicalWebcam());
    ASSERT_TRUE(source);
    FrameLog log;
    ASSERT_TRUE(source->Start(log.Callback(), nullptr));
    // Dequeuing now fails with ENODEV, as for an unplugged device, and the streaming thread ends
    // by itself.
    device->FailDequeue(ENODEV);
    ASSERT_TRUE(WaitFor([&] { return !source->IsRunning(); }));
    // A Stop after the thread has ended still turns streaming off once and unmaps every buffer.
    source->Stop();
    EXPECT_EQ(device->StreamOffCount(), 1);
    EXPECT_EQ(device->MappedBuffers(), 0u);
    EXPECT_FALSE(device->Streaming());
}

TEST(V4l2Source, StopJoinsTheStreamingThreadAndReleasesTheBuffers) {
    auto [device, source] = OpenFake(TypicalWebcam());
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->SetFormat({V4L2_PIX_FMT_YUYV, "", 320, 240}));
    // The callback says when it has begun and then holds until the test is about to stop, so that
    // every Stop comes while a callback runs however loaded the machine is. Both waits are on the
    // event itself; their bound only keeps a broken source from hanging the run.
    constexpr auto kBound = 60s;
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    bool stopping = false;
    std::atomic<bool> inCallback{false};
    std::atomic<int> calls{0};
    const auto slow = [&](const VideoFrame&) {
        inCallback = true;
        {
            std::unique_lock lock(mutex);
            ++entered;
            changed.notify_all();
            // The predicate form also sees a stopping value that was set before the callback got
            // here, so no wake-up is lost.
            changed.wait_for(lock, kBound, [&] { return stopping; });
        }
        std::this_thread::sleep_for(30ms); // still busy while Stop begins to join
        ++calls;
        inCallback = false;
    };
    for (int round = 0; round < 5; ++round) {
        {
            std::lock_guard lock(mutex);
            // Cleared under the mutex before each round's stream starts.
            stopping = false;
        }
        ASSERT_TRUE(source->Start(slow, nullptr)) << "round " << round;
        EXPECT_FALSE(source->Start(slow, nullptr)); // already streaming
        ASSERT_TRUE(device->PushFrame(FillRowsYuyv));
        bool began = false;
        {
            std::unique_lock lock(mutex);
            // entered counts across rounds, so round n waits for callback n + 1. stopping is set
            // in the same locked section, which ties it to that entry.
            began = changed.wait_for(lock, kBound, [&] { return entered == round + 1; });
            stopping = true;
        }
        // Notified after the lock is released; the callback's predicate still sees stopping.
        changed.notify_all();
        ASSERT_TRUE(began) << "round " << round;
        EXPECT_TRUE(inCallback.load());
        source->Stop(); // while the callback runs
        // Stop returned only after the callback finished, so inCallback is false and calls
        // includes this round.
        EXPECT_FALSE(inCallback.load());
        EXPECT_FALSE(source->IsRunning());
        EXPECT_EQ(device->MappedBuffers(), 0u);
        EXPECT_EQ(calls.load(), round + 1);
    }
    // Each of the five rounds turned streaming on once and off once.
    EXPECT_EQ(device->StreamOnCount(), 5);
    EXPECT_EQ(device->StreamOffCount(), 5);
    source->Stop(); // a second stop does nothing
    EXPECT_EQ(device->StreamOffCount(), 5);
}

TEST(V4l2Source, DestroyingAStreamingSourceStopsIt) {
    auto [device, source] = OpenFake(TypicalWebcam());
    ASSERT_TRUE(source);
    FrameLog log;
    // One delivered frame proves the streaming thread is running before the source is destroyed.
    ASSERT_TRUE(source->Start(log.Callback(), nullptr));
    ASSERT_TRUE(device->PushFrame(FillRowsYuyv));
    ASSERT_TRUE(WaitFor([&] { return log.count.load() == 1; }));
    source.reset(); // the device goes with it; ASan reports any use after
    SUCCEED();
}

} // namespace
