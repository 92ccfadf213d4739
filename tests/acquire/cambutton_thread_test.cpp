/*
 * Tests the search for the camera-button device and the worker that waits on it.
 * OpenCamButtonDevice tries only the first listed device that reports the camera key, and returns
 * 1 with the device or 0 without it. CamButtonThread registers twice, waits for presses until the
 * stop event, removes its registration and closes the device. It returns 1 once it had a device,
 * even when stopped at once or when the wait failed, and 0 when no device opened or registration
 * was refused.
 */
#include "acquire/CamButtonThread.h"
#include "cambutton_fakes.h"
#include "platform/cambutton/EvdevCamButtonSource.h"
#include "platform/cambutton/SimCamButton.h"

#include <gtest/gtest.h>

namespace {

// The path fills both string fields of the interface.
ScriptedSource::Entry Input(const char* path, bool cameraKey, bool openable = true) {
    return {CamButtonInterface{path, path, cameraKey}, openable};
}

TEST(CamButtonOpenTest, OpensTheFirstDeviceThatReportsTheCameraKey) {
    const struct {
        const char* label;
        std::vector<ScriptedSource::Entry> devices;
        int result;
        std::vector<std::string> opened;
    } cases[] = {
        {"second of two is the button", {Input("kbd", false), Input("cam", true)}, 1, {"cam"}},
        {"only other devices", {Input("kbd", false), Input("mouse", false)}, 0, {}},
        {"no device", {}, 0, {}},
        {"first button cannot be opened", {Input("cam1", true, false), Input("cam2", true)}, 0, {"cam1"}},
    };
    // In the last case the first button cannot be opened and that ends the search: the second is
    // never tried, so the result is 0.
    for (const auto& tc : cases) {
        ScriptedSource source(tc.devices);
        std::unique_ptr<CamButtonDevice> device;
        EXPECT_EQ(OpenCamButtonDevice(source, device), tc.result) << tc.label;
        EXPECT_EQ(device != nullptr, tc.result == 1) << tc.label;
        EXPECT_EQ(source.opened, tc.opened) << tc.label;
    }
}

// A folder that does not exist lists no input devices, so nothing is opened.
TEST(CamButtonOpenTest, MachineWithoutInputDevicesHasNoButton) {
    EvdevCamButtonSource source("/nonexistent/input");
    std::unique_ptr<CamButtonDevice> device;
    EXPECT_EQ(OpenCamButtonDevice(source, device), 0);
    EXPECT_EQ(device, nullptr);
}

// Each worker gets its own flag starting at 0, its own stop event, and a simulated button as its
// source.
struct Worker {
    std::shared_ptr<SimCamButton> button = std::make_shared<SimCamButton>();
    CamButtonWorkerParams params{std::make_shared<std::atomic<std::int32_t>>(0),
                                 std::shared_ptr<CamButtonStopEvent>(CamButtonStopEvent::Create()), button};
};

TEST(CamButtonThreadTest, RegistersTwiceWaitsAndRemovesTheRegistration) {
    Worker w;
    w.params.stopEvent->Signal();
    w.button->Press(); // comes with the stop: the stop wins
    // The result is 1 because a device was opened, though the stop signalled before the wait keeps
    // the press from setting the flag.
    EXPECT_EQ(CamButtonThread(w.params), 1);
    EXPECT_EQ(w.button->RegisterCount(), 2);
    EXPECT_EQ(w.button->UnregisterCount(), 1);
    EXPECT_EQ(w.button->OpenDevices(), 0) << "the device is closed";
    EXPECT_EQ(w.params.pressed->load(), 0);
}

TEST(CamButtonThreadTest, EndsWithZeroWithoutDeviceOrWhenRegistrationIsRefused) {
    Worker absent;
    absent.button->SetPresent(false);
    EXPECT_EQ(CamButtonThread(absent.params), 0);
    EXPECT_EQ(absent.button->OpenCount(), 0);

    Worker refused;
    refused.button->SetRegistrationRefused(true);
    EXPECT_EQ(CamButtonThread(refused.params), 0);
    // Both registration attempts are made; with none accepted there is nothing to unregister, yet
    // the device is still closed.
    EXPECT_EQ(refused.button->RegisterCount(), 2);
    EXPECT_EQ(refused.button->UnregisterCount(), 0);
    EXPECT_EQ(refused.button->OpenDevices(), 0);
}

TEST(CamButtonThreadTest, FailedWaitEndsTheWorkerNormally) {
    auto source = std::make_shared<ScriptedSource>(std::vector<ScriptedSource::Entry>{Input("cam", true)},
                                                   CamButtonWait::Failed);
    CamButtonWorkerParams params{std::make_shared<std::atomic<std::int32_t>>(0),
                                 std::shared_ptr<CamButtonStopEvent>(CamButtonStopEvent::Create()), source};
    EXPECT_EQ(CamButtonThread(params), 1);
}

TEST(CamButtonThreadTest, PressSetsTheFlagUntilStopped) {
    Worker w;
    std::thread worker([&] { CamButtonThread(w.params); });
    // Pressed once the worker waits for the button: a press from before is dropped.
    EXPECT_TRUE(Eventually([&] { return w.button->RegisterCount() == 2; }));
    w.button->Press();
    EXPECT_TRUE(Eventually([&] { return w.params.pressed->load() == 1; }));
    w.params.stopEvent->Signal();
    worker.join();
    EXPECT_EQ(w.button->UnregisterCount(), 1);
}

} // namespace
