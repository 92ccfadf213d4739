/*
 * Tests RunGuarded and Guarded, which run work and catch anything it throws. Each failure is
 * written to stderr as "<name> failed: <message>" and shown as an error box captioned "Dicom". The
 * fixture installs a scripted message box service that records each box instead of showing it. A
 * non-standard exception is reported as "unknown error".
 */
#include "platform/ui/Guarded.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "QtTestApp.h"

#include <QAction>
#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ui;

namespace {

class GuardedTest : public ::testing::Test {
protected:
    // Declared before boxes because members are initialised in declaration order and Install fills
    // scope while boxes is set up.
    std::unique_ptr<ScopedMessageBoxService> scope;
    std::shared_ptr<ScriptedMessageBoxService::Log> boxes = ScriptedMessageBoxService::Install(scope);
};

} // namespace

TEST_F(GuardedTest, WorkThatSucceedsShowsNothing) {
    int runs = 0;
    EXPECT_TRUE(RunGuarded("Save", [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(GuardedTest, AnExceptionIsShownAndLoggedAndGoesNoFurther) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RunGuarded("Save", [] { throw std::runtime_error("no space left"); }));
    // A thrown int carries no message, so the text falls back to "unknown error".
    EXPECT_FALSE(RunGuarded("Load", [] { throw 7; }));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Save failed: no space left"), std::string::npos) << log;
    EXPECT_NE(log.find("Load failed: unknown error"), std::string::npos) << log;
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].text, GuardFailureText("Save", "no space left"));
    EXPECT_EQ(boxes->shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes->shown[0].caption, "Dicom");
    EXPECT_EQ(boxes->shown[1].text, GuardFailureText("Load", "unknown error"));
}

TEST_F(GuardedTest, AGuardedSlotTakesTheSignalsArgumentsItWantsAndStopsItsException) {
    testing::internal::CaptureStderr();
    QAction action;
    // Checkable, so triggered carries the toggled state: true on the first trigger and false on
    // the second.
    action.setCheckable(true);
    std::vector<bool> seen;
    int plain = 0;
    // One slot takes the signal's argument, one takes none: connect works out which.
    QObject::connect(&action, &QAction::triggered,
                     ui::Guarded([&](bool checked) { seen.push_back(checked); }));
    QObject::connect(&action, &QAction::triggered, ui::Guarded([&] { ++plain; }));
    QObject::connect(&action, &QAction::triggered,
                     ui::Guarded([] { throw std::logic_error("broken handler"); }, "Teeth Location"));
    // Each trigger runs all three slots. Only the throwing one shows a box, so two triggers give
    // two boxes, and the slots after it still run.
    action.trigger();
    action.trigger();
    // Stderr is captured only to keep the failure log out of the test output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(plain, 2);
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].text, GuardFailureText("Teeth Location", "broken handler"));
}
