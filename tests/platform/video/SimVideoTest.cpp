// The simulated camera, the preview buffer and the device list: frames of the right geometry on
// the streaming thread, frames on demand, and stops that join the thread.

#include "platform/video/PreviewBuffer.h"
#include "platform/video/SimPattern.h"
#include "platform/video/SimVideoBackend.h"
#include "platform/video/SimVideoSource.h"
#include "platform/video/VideoDeviceList.h"

#include "tests/support/ScratchDir.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// With a zero period the camera makes no frames of its own. Every frame then comes from one
// DeliverFrame call, which keeps the frame counts exact.
std::unique_ptr<SimVideoSource> OnDemandCamera() {
    return std::make_unique<SimVideoSource>(VideoDeviceInfo{SimVideoBackend::kDeviceName,
                                                            SimVideoBackend::kDevicePath,
                                                            VideoBackendKind::Simulated},
                                            0ms);
}

using testsupport::WaitFor;

// Collects the frames that arrive on the streaming thread. The mutex guards the vectors because
// the callback runs off the test thread, and pixels keeps each frame's bytes so frames can still
// be compared after Stop.
struct Delivered {
    std::mutex mutex;
    std::vector<VideoFrame> frames;
    std::vector<std::vector<std::uint8_t>> pixels;
    std::vector<std::thread::id> threads;

    FrameCallback Callback() {
        return [this](const VideoFrame& f) {
            std::lock_guard lock(mutex);
            frames.push_back(f);
            pixels.emplace_back(f.data, f.data + f.size);
            threads.push_back(std::this_thread::get_id());
        };
    }
};

TEST(SimVideoSource, DeliversFramesWhoseSizeAndStrideMatchEachFormat) {
    auto camera = OnDemandCamera();
    const auto formats = camera->GetFormats();
    ASSERT_GE(formats.size(), 3u);
    for (const VideoFormat& format : formats) {
        ASSERT_TRUE(camera->SetFormat(format));
        Delivered log;
        ASSERT_TRUE(camera->Start(log.Callback(), nullptr));
        EXPECT_EQ(camera->FrameWidth(), format.width);
        EXPECT_EQ(camera->FrameHeight(), format.height);
        ASSERT_TRUE(camera->DeliverFrame());
        camera->Stop();
        ASSERT_EQ(log.frames.size(), 1u);
        const VideoFrame& f = log.frames[0];
        // Rows hold three bytes per pixel padded to a multiple of four, so a 320-wide format
        // expects 960 bytes per row and a frame size of stride times height.
        const std::size_t stride = (static_cast<std::size_t>(format.width) * 3 + 3) / 4 * 4;
        EXPECT_EQ(f.width, format.width);
        EXPECT_EQ(f.height, format.height);
        EXPECT_EQ(f.stride, stride);
        EXPECT_EQ(f.size, stride * static_cast<std::size_t>(format.height));
        // The callback has to run on the source's own thread, not on the thread that called
        // DeliverFrame.
        EXPECT_NE(log.threads[0], std::this_thread::get_id());
    }
}

TEST(SimVideoSource, DeliverFrameGivesExactlyOneFrameWithARisingCounter) {
    auto camera = OnDemandCamera();
    Delivered log;
    // Before Start there is no stream to deliver into, and the same holds again after Stop at the
    // end of the test.
    EXPECT_FALSE(camera->DeliverFrame()); // not streaming
    ASSERT_TRUE(camera->Start(log.Callback(), nullptr));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(camera->DeliverFrame());
    // The sleep shows that a zero period adds no frames beyond the three requested.
    std::this_thread::sleep_for(20ms); // no frames of its own with a zero period
    camera->Stop();
    ASSERT_EQ(log.frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(log.frames[i].sequence, i);
    // The counter is drawn into the picture: successive frames differ.
    EXPECT_NE(log.pixels[0], log.pixels[1]);
    // Sample times must not run backwards; the 1e-9 slack lets equal stamps pass.
    EXPECT_LT(log.frames[0].sampleTime, log.frames[2].sampleTime + 1e-9);
    EXPECT_FALSE(camera->DeliverFrame());
}

TEST(SimVideoSource, PeriodicFramesFeedTheGrabberAndThePreview) {
    SimVideoSource camera({"Sim", "sim:camera", VideoBackendKind::Simulated}, 5ms);
    // Index 1 of the formats is 320x240, as the preview checks below confirm.
    ASSERT_TRUE(camera.SetFormat({camera.GetFormats()[1]}));
    std::atomic<int> grabbed{0};
    std::atomic<int> notified{0};
    auto preview = std::make_shared<PreviewBuffer>();
    preview->SetNotify([&] { ++notified; });
    ASSERT_TRUE(camera.Start([&](const VideoFrame&) { ++grabbed; }, preview));
    ASSERT_TRUE(WaitFor([&] { return grabbed.load() >= 3 && notified.load() >= 3; }));
    camera.Stop();
    // Once Stop has returned no callback may run, so the count read here must stay the same
    // through the sleep.
    const int atStop = grabbed.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(grabbed.load(), atStop); // nothing after Stop returned
    std::uint64_t seen = 0;
    // seen starts at zero, so any published image counts as newer. TakeNewer moves seen forward,
    // which is why the second call finds nothing.
    const auto image = preview->TakeNewer(seen);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 320);
    EXPECT_EQ(image->height, 240);
    EXPECT_EQ(image->pixels.size(), image->stride * 240);
    EXPECT_FALSE(preview->TakeNewer(seen)); // nothing newer
}

TEST(SimVideoSource, StopJoinsAStreamWhoseCallbackIsStillRunning) {
    auto camera = OnDemandCamera();
    std::atomic<bool> inCallback{false};
    std::atomic<bool> finished{false};
    // The callback holds the streaming thread for 50 ms. A separate thread requests the frame,
    // leaving the test thread free to call Stop while the callback is still inside.
    ASSERT_TRUE(camera->Start(
        [&](const VideoFrame&) {
            inCallback = true;
            std::this_thread::sleep_for(50ms);
            finished = true;
            inCallback = false;
        },
        nullptr));
    std::thread demand([&] { camera->DeliverFrame(); });
    ASSERT_TRUE(WaitFor([&] { return inCallback.load(); }));
    camera->Stop();
    // Stop returns only after the running callback has finished, and the frame width reads 0 once
    // the stream has stopped.
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(inCallback.load());
    EXPECT_FALSE(camera->IsRunning());
    EXPECT_EQ(camera->FrameWidth(), 0);
    demand.join();
}

TEST(SimVideoSource, StartAndStopRepeatedAndOutOfOrder) {
    SimVideoSource camera({"Sim", "sim:camera", VideoBackendKind::Simulated}, 1ms);
    // Stop on a source that was never started, and a second Stop right after the first, must both
    // do nothing.
    camera.Stop(); // never started
    std::atomic<int> frames{0};
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(camera.Start([&](const VideoFrame&) { ++frames; }, nullptr)) << round;
        // A second Start while the stream runs is refused, as is a format change.
        EXPECT_FALSE(camera.Start([&](const VideoFrame&) { ++frames; }, nullptr));
        EXPECT_FALSE(camera.SetFormat(camera.GetFormats()[1])); // refused while streaming
        if (round % 2 == 0) {
            ASSERT_TRUE(camera.DeliverFrame());
        }
        camera.Stop();
        camera.Stop();
        EXPECT_FALSE(camera.IsRunning());
    }
    // Even rounds each deliver one frame on demand, 10 in all. The 1 ms period may add more
    // frames, hence "at least" 10.
    EXPECT_GE(frames.load(), 10);
}

TEST(SimVideoSource, StopFromTheFrameCallbackEndsTheStreamWithoutDeadlock) {
    auto camera = OnDemandCamera();
    SimVideoSource* raw = camera.get();
    std::atomic<int> frames{0};
    ASSERT_TRUE(camera->Start(
        [&](const VideoFrame&) {
            ++frames;
            // Stop called from the streaming thread itself must end the stream without deadlock.
            // IsRunning may only turn false after the callback returns, which is why the test
            // waits for it.
            raw->Stop();
        },
        nullptr));
    camera->DeliverFrame();
    ASSERT_TRUE(WaitFor([&] { return !camera->IsRunning(); }));
    // The stream can be started again, and destroying the source joins what is left.
    ASSERT_TRUE(camera->Start([&](const VideoFrame&) { ++frames; }, nullptr));
    ASSERT_TRUE(camera->DeliverFrame());
    // Destroying the source while it still streams joins the thread, so the count of 2 (one frame
    // per Start) is final when it is checked.
    camera.reset();
    EXPECT_EQ(frames.load(), 2);
}

TEST(SimVideoSource, ControlsChangeThePatternAndAreClamped) {
    auto camera = OnDemandCamera();
    ASSERT_TRUE(camera->SetFormat({camera->GetFormats()[1]}));
    ASSERT_TRUE(camera->SetControl(SimVideoSource::kShowCounter, 0));
    Delivered log;
    ASSERT_TRUE(camera->Start(log.Callback(), nullptr));
    ASSERT_TRUE(camera->DeliverFrame());
    // The value 9999 exceeds the brightness range and is stored as 255, as controls[0] shows
    // below.
    ASSERT_TRUE(camera->SetControl(SimVideoSource::kBrightness, 9999)); // clamped to 255
    ASSERT_TRUE(camera->DeliverFrame());
    camera->Stop();
    // A control id the camera does not have is refused.
    EXPECT_FALSE(camera->SetControl(77, 1));
    const auto controls = camera->GetControls();
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0].value, 255);
    EXPECT_EQ(controls[1].value, 0);
    EXPECT_EQ(controls[2].type, VideoControlType::Menu);
    // The black bar (last eighth) of the bottom-right pixel lightens with the brightness.
    const VideoFrame& f = log.frames[0];
    // This is the byte offset of the last pixel in the first stored row, which lies in the black
    // bar. Its first byte goes from 0 to 127 once the brightness is raised.
    const std::size_t lastPixel = static_cast<std::size_t>(f.width - 1) * 3;
    EXPECT_EQ(log.pixels[0][lastPixel], 0);
    EXPECT_EQ(log.pixels[1][lastPixel], 127);
}

TEST(SimPattern, DrawsTheCounterAndZeroesRowPadding) {
    const std::int32_t w = 65, h = 60;
    // Sixty-five pixels take 195 bytes, so byte 195 of each 196-byte row is padding and must come
    // out zero despite the 0xEE fill.
    const std::size_t stride = 196;
    std::vector<std::uint8_t> a(stride * h, 0xEE), b(stride * h, 0xEE);
    DrawSimPattern(a.data(), w, h, stride, 7, {});
    DrawSimPattern(b.data(), w, h, stride, 8, {});
    for (std::int32_t y = 0; y < h; ++y)
        EXPECT_EQ(a[static_cast<std::size_t>(y) * stride + 195], 0) << "row " << y;
    // Only the counter box (top left) and the moving bar differ between frames 7 and 8.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        differing += a[i] != b[i];
    EXPECT_GT(differing, 0u);
    SimPatternParams noCounter;
    noCounter.showCounter = false;
    DrawSimPattern(a.data(), w, h, stride, 7, noCounter);
    // Without the counter only the bar changes between frames, and 65 frames later it is drawn in
    // the same place, so both buffers match.
    DrawSimPattern(b.data(), w, h, stride, 7 + 65, noCounter); // the bar is back where it was
    EXPECT_EQ(a, b);
    // These calls only need to return: one has a null buffer, and the other has a 10-byte stride,
    // shorter than the 195-byte row.
    DrawSimPattern(nullptr, w, h, stride, 0, {}); // nothing to draw into
    DrawSimPattern(a.data(), w, h, 10, 0, {});    // a stride shorter than a row is refused
}

TEST(PreviewBuffer, TakesOnlyNewerFramesAndStopsNotifyingOnceCleared) {
    PreviewBuffer preview;
    std::uint64_t seen = 0;
    // A buffer that has never been published to has nothing newer to hand out.
    EXPECT_FALSE(preview.TakeNewer(seen));
    const std::uint8_t pixels[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    VideoFrame frame{pixels, 8, 1, 2, 4, 0.0, 0};
    std::atomic<int> calls{0};
    preview.SetNotify([&] { ++calls; });
    preview.Publish(frame);
    auto first = preview.TakeNewer(seen);
    ASSERT_TRUE(first);
    // The first published frame gets serial 1, and the image carries that frame's bytes.
    EXPECT_EQ(first->serial, 1u);
    EXPECT_EQ(first->pixels, std::vector<std::uint8_t>(pixels, pixels + 8));
    EXPECT_FALSE(preview.TakeNewer(seen));
    // An empty notify function stops the callbacks, so calls stays at 1 even though the second
    // frame is still published and taken.
    preview.SetNotify({});
    preview.Publish(frame);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(preview.TakeNewer(seen));
    // After Clear, publishing an empty frame leaves nothing to take.
    preview.Clear();
    preview.Publish(VideoFrame{}); // an empty frame is not kept
    EXPECT_FALSE(preview.TakeNewer(seen));
}

// A backend that lists a fixed number of devices and opens none.
class ListingBackend final : public VideoBackend {
public:
    ListingBackend(std::string prefix, int count) : m_prefix(std::move(prefix)), m_count(count) {}
    std::vector<VideoDeviceInfo> EnumerateDevices() override {
        std::vector<VideoDeviceInfo> list;
        for (int i = 0; i < m_count; ++i)
            list.push_back(
                {m_prefix + std::to_string(i), "/dev/video" + std::to_string(i), VideoBackendKind::V4l2});
        return list;
    }
    // Open always returns nullptr, so opening any listed device fails.
    std::unique_ptr<VideoSource> Open(const VideoDeviceInfo&) override { return nullptr; }

private:
    std::string m_prefix;
    int m_count;
};

TEST(VideoDeviceList, ListsRealDevicesFirstThenTheSimulatorUpToFive) {
    std::vector<std::unique_ptr<VideoBackend>> backends;
    // Two real devices plus the simulator give three entries, with the simulator last.
    backends.push_back(std::make_unique<ListingBackend>("Cam ", 2));
    backends.push_back(std::make_unique<SimVideoBackend>(0ms));
    VideoDeviceList list(std::move(backends));
    const auto devices = list.EnumerateDevices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[2].name, "Simulated Camera");
    EXPECT_FALSE(list.Open(devices[0]));
    auto sim = list.Open(devices[2]);
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->Info().name, "Simulated Camera");

    std::vector<std::unique_ptr<VideoBackend>> many;
    many.push_back(std::make_unique<ListingBackend>("Cam ", 4));
    many.push_back(std::make_unique<ListingBackend>("More ", 4));
    many.push_back(std::make_unique<SimVideoBackend>(0ms));
    // Eight real devices go past the cap. Real devices fill the list before the simulator, so the
    // list is cut at kMaxDevices and entry 4 is the second backend's first device.
    const auto capped = VideoDeviceList(std::move(many)).EnumerateDevices();
    ASSERT_EQ(capped.size(), VideoBackend::kMaxDevices);
    EXPECT_EQ(capped[4].name, "More 0");
}

TEST(VideoDeviceList, SimulatedCameraOnlyWhenAskedFor) {
    const auto names = [](VideoBackend& backend) {
        std::vector<std::string> list;
        for (const auto& d : backend.EnumerateDevices())
            list.push_back(d.name);
        return list;
    };
    const auto with = names(*VideoDeviceList::Create(true));
    const auto without = names(*VideoDeviceList::Create(false));
    // The host's real devices may already fill all five places, and in that case the simulator is
    // not expected.
    EXPECT_EQ(std::count(with.begin(), with.end(), "Simulated Camera"), with.size() < 5 ? 1 : 0);
    EXPECT_EQ(std::count(without.begin(), without.end(), "Simulated Camera"), 0);
}

TEST(VideoDeviceList, SettingsFileTurnsTheSimulatedCameraOn) {
    testsupport::ScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string ini = dir.Join("orvex.ini");
    const auto hasSimulator = [&] {
        for (const auto& d : VideoDeviceList::FromSettings(ini)->EnumerateDevices())
            if (d.kind == VideoBackendKind::Simulated)
                return true;
        return false;
    };
    // Each call reads the settings file again through FromSettings. While no file exists, no
    // simulator is listed.
    EXPECT_FALSE(hasSimulator()); // no file: real devices only
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // hasSimulator reads it. The next write truncates the file and replaces the setting.
    std::ofstream(ini) << "[Devices]\r\nSimulatedCamera=1\r\n";
    EXPECT_TRUE(hasSimulator());
    std::ofstream(ini) << "[Devices]\r\nSimulatedCamera=0\r\n";
    EXPECT_FALSE(hasSimulator());
}

} // namespace
