#include "platform/cambutton/CamButtonStopEvent.h"
#include "platform/cambutton/CamButtonBackends.h"
#include "platform/cambutton/EvdevCamButtonSource.h"
#include "platform/cambutton/SimCamButton.h"

#include <gtest/gtest.h>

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
    config.camButtonDevice = "/nonexistent/input/by-id/usb-Handpiece-event-kbd";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CreateCamButtonSource(config)->EnumerateInterfaces().empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find(config.camButtonDevice), std::string::npos);
}

} // namespace
