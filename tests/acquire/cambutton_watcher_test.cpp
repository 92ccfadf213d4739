#include "acquire/CamButtonWatcher.h"
#include "cambutton_fakes.h"
#include "platform/cambutton/SimCamButton.h"

#include <gtest/gtest.h>

namespace {

TEST(CamButtonWatcherTest, TwoPressesBetweenPollsGiveOneThenZero) {
    auto button = std::make_shared<SimCamButton>();
    CCamButtonWatcher watcher(button);
    watcher.Start();
    ASSERT_EQ(button->RegisterCount(), 2) << "Start gives the worker time to register";
    button->Press();
    button->Press();
    ASSERT_TRUE(Eventually([&] { return button->PressesSeen() == 2; }));
    EXPECT_EQ(watcher.Poll(), 1);
    EXPECT_EQ(watcher.LastState(), 1);
    EXPECT_EQ(watcher.Poll(), 0);
    EXPECT_EQ(watcher.LastState(), 0);
    watcher.Stop();
    EXPECT_EQ(button->OpenDevices(), 0);
    EXPECT_EQ(button->UnregisterCount(), 1);
}

TEST(CamButtonWatcherTest, StopWithoutStartAndStopTwiceAreHarmless) {
    auto button = std::make_shared<SimCamButton>();
    CCamButtonWatcher watcher(button);
    watcher.Stop();
    EXPECT_FALSE(watcher.IsWatching());
    EXPECT_EQ(button->OpenCount(), 0);
    watcher.Start();
    EXPECT_TRUE(watcher.IsWatching());
    watcher.Stop();
    watcher.Stop();
    EXPECT_FALSE(watcher.IsWatching());
    EXPECT_EQ(button->OpenCount(), 1);
    EXPECT_EQ(button->UnregisterCount(), 1);
    EXPECT_EQ(watcher.Poll(), 0);
}

TEST(CamButtonWatcherTest, StartTwiceReplacesTheWorker) {
    auto button = std::make_shared<SimCamButton>();
    {
        CCamButtonWatcher watcher(button);
        watcher.Start();
        watcher.Start();
        EXPECT_EQ(button->OpenCount(), 2);
        EXPECT_EQ(button->OpenDevices(), 1);
        EXPECT_EQ(button->UnregisterCount(), 1);
        // Pressed once the new worker waits for the button: a press from before is dropped.
        ASSERT_TRUE(Eventually([&] { return button->RegisterCount() == 4; }));
        button->Press();
        ASSERT_TRUE(Eventually([&] { return button->PressesSeen() == 1; }));
        EXPECT_EQ(watcher.Poll(), 1);
    } // the destructor stops the worker
    EXPECT_EQ(button->OpenDevices(), 0);
    EXPECT_EQ(button->UnregisterCount(), 2);
}

TEST(CamButtonWatcherTest, WithoutButtonOrRegistrationPollStaysZero) {
    for (bool present : {false, true}) {
        auto button = std::make_shared<SimCamButton>();
        button->SetPresent(present);
        button->SetRegistrationRefused(true);
        CCamButtonWatcher watcher(button);
        watcher.Start();
        EXPECT_TRUE(watcher.IsWatching()) << "formally watching until stopped";
        button->Press();
        EXPECT_EQ(watcher.Poll(), 0);
        watcher.Stop();
        EXPECT_EQ(button->OpenDevices(), 0);
        EXPECT_EQ(button->UnregisterCount(), 0);
    }
}

// The worker is held in its wait past Stop's bound: Stop returns while it is still held, the
// watcher is destroyed, and the worker that wakes later still finds its flag and stop event.
TEST(CamButtonWatcherTest, WorkerStuckPastTheBoundOutlivesTheWatcher) {
    auto control = std::make_shared<HeldWaitControl>();
    auto source = std::make_shared<ScriptedSource>(
        std::vector<ScriptedSource::Entry>{{CamButtonInterface{"cam", "cam", true}, true}});
    source->held = control;
    std::weak_ptr<CamButtonSource> sourceAlive = source;
    {
        CCamButtonWatcher watcher(std::move(source));
        watcher.Start();
        ASSERT_TRUE(Eventually([&] { return control->InWait(); }));
        watcher.Stop();
        EXPECT_TRUE(control->InWait()) << "Stop returned within its bound";
        EXPECT_FALSE(watcher.IsWatching());
    }
    control->Release(); // the late worker reports a press, then sees the stop and ends
    EXPECT_TRUE(Eventually([&] { return control->destroyed.load() && sourceAlive.expired(); }));
}

} // namespace
