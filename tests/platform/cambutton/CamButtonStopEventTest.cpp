/*
 * Checks the camera-button pieces a worker relies on: a stop event that stays signalled once set,
 * the choice between the evdev source and the simulated button made from DeviceConfig, and how the
 * simulated button behaves. A worker opens an interface from the source's list, registers it, then
 * calls Wait with a stop event, which returns Press, NoPress, Stopped or Failed. The simulated
 * tests check that a raised signal and a direct Press both reach a waiting device, that presses
 * made before Register are dropped, and that a signalled stop ends the wait.
 */
#include "platform/cambutton/CamButtonStopEvent.h"
#include "platform/cambutton/CamButtonBackends.h"
#include "platform/cambutton/EvdevCamButtonSource.h"
#include "platform/cambutton/SimCamButton.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(CamButtonStopEventTest, StaysSignalledOnceSignalled) {
    auto stop = CamButtonStopEvent::Create();
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->IsSignalled());
    stop->Signal();
    EXPECT_TRUE(stop->IsSignalled());
    EXPECT_TRUE(stop->IsSignalled()) << "manual reset";
    stop->Signal();
    EXPECT_TRUE(stop->IsSignalled());
}

TEST(CamButtonBackendsTest, SettingsChooseTheSimulatedButton) {
    DeviceConfig config;
    // With default settings the factory builds the evdev source.
    EXPECT_NE(dynamic_cast<EvdevCamButtonSource*>(CreateCamButtonSource(config).get()), nullptr);
    config.simulatedCamButton = true;
    auto source = CreateCamButtonSource(config);
    ASSERT_NE(dynamic_cast<SimCamButton*>(source.get()), nullptr);
    const auto devices = source->EnumerateInterfaces();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_TRUE(devices[0].reportsCameraKey);
    EXPECT_NE(source->Open(devices[0]), nullptr);

    // The named input device is looked for, and nothing else.
    config.simulatedCamButton = false;
    // A named device that does not exist yields an empty list, and the stderr line carries the
    // configured path so the missing node can be found.
    config.camButtonDevice = "/nonexistent/input/by-id/usb-Handpiece-event-kbd";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CreateCamButtonSource(config)->EnumerateInterfaces().empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find(config.camButtonDevice), std::string::npos);
}

TEST(CamButtonBackendsTest, TheSignalPressesTheSharedSimulatedButton) {
    DeviceConfig config;
    config.simulatedCamButton = true;
    const auto source = CreateCamButtonSource(config);
    // The factory hands back the process-wide shared instance, which is the one the signal handler
    // presses; a separate instance would never see the signal.
    EXPECT_EQ(source, SimCamButton::Shared()); // the one the signal reaches
    ASSERT_TRUE(SimCamButton::InstallPressSignal(SIGUSR1));
    const int seen = SimCamButton::Shared()->PressesSeen();
    // raise returns 0 and the test keeps running only because InstallPressSignal replaced the
    // default action of SIGUSR1, which ends the process.
    ASSERT_EQ(std::raise(SIGUSR1), 0); // the process goes on: the signal is a press
    auto device = source->Open(source->EnumerateInterfaces().at(0));
    ASSERT_NE(device, nullptr);
    auto stop = CamButtonStopEvent::Create();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(device->Wait(*stop), CamButtonWait::Press);
    // The signal raised before Open still arrives as exactly one press.
    EXPECT_EQ(SimCamButton::Shared()->PressesSeen(), seen + 1);
    stop->Signal();
    EXPECT_EQ(device->Wait(*stop), CamButtonWait::Stopped);
    // Restores the default action so SIGUSR1 is no longer turned into presses after this test.
    std::signal(SIGUSR1, SIG_DFL);
}

TEST(SimCamButtonTest, PressesMadeBeforeTheRegistrationAreDropped) {
    // As an input device delivers nothing from before it was opened and registered.
    SimCamButton button;
    button.Press(); // nobody waits for the button
    auto device = button.Open(button.EnumerateInterfaces().at(0));
    ASSERT_NE(device, nullptr);
    button.Press(); // opened, not yet registered
    ASSERT_TRUE(device->Register());
    // A second Register also succeeds.
    ASSERT_TRUE(device->Register());
    button.Press(); // the one press made while a worker waits
    auto stop = CamButtonStopEvent::Create();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(device->Wait(*stop), CamButtonWait::Press);
    // Only the press made after registration is counted; the two earlier ones were dropped, not
    // queued.
    EXPECT_EQ(button.PressesSeen(), 1);
    stop->Signal();
    EXPECT_EQ(device->Wait(*stop), CamButtonWait::Stopped);
    // A stopped wait counts no press.
    EXPECT_EQ(button.PressesSeen(), 1);
}

} // namespace
