// Child processes: started from an argument vector without a shell, waited for with a bound,
// killed and reaped.
#include "platform/process/ChildProcess.h"

#include "tests/support/ScratchDirTest.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace {

using namespace std::chrono_literals;

class ChildProcessTest : public testsupport::ScratchDirTest {};

// Start gives null for an empty vector, for a bare name that would need a search of PATH, and for
// an absolute path that does not exist; only an absolute path to a real program starts a child.
TEST_F(ChildProcessTest, OnlyAnAbsolutePathToAProgramStarts) {
    EXPECT_EQ(proc::ChildProcess::Start({}), nullptr);
    EXPECT_EQ(proc::ChildProcess::Start({"sh", "-c", "true"}), nullptr);
    EXPECT_EQ(proc::ChildProcess::Start({"/nonexistent/program"}), nullptr);
    EXPECT_NE(proc::ChildProcess::Start({"/bin/sh", "-c", "true"}), nullptr);
}

TEST_F(ChildProcessTest, ArgumentsReachTheProgramAsTheyAreAndItsExitCodeComesBack) {
    // Spaces, a semicolon, quotes and a command substitution: if anything parsed this as shell
    // text, touch would leave a file named bad.
    const std::string tricky = "a b;$(touch bad) 'c'";
    // The word sh fills $0, so tricky arrives whole as $1; exit 3 gives ExitCode a value other
    // than zero to return.
    auto child =
        proc::ChildProcess::Start({"/bin/sh", "-c", "printf '%s' \"$1\" > out; exit 3", "sh", tricky});
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->WaitForExit(10s));
    EXPECT_TRUE(child->HasExited());
    EXPECT_EQ(child->ExitCode(), 3);
    EXPECT_EQ(Get("out"), tricky);
    EXPECT_FALSE(std::filesystem::exists("bad"));
}

TEST_F(ChildProcessTest, AChildThatRunsOnIsKilledAndReaped) {
    // exec makes sleep take over the shell's process, so the recorded pid is the process that
    // keeps running.
    auto child = proc::ChildProcess::Start({"/bin/sh", "-c", "echo $$ > pid; exec sleep 60"});
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(testsupport::WaitFor([&] { return Get("pid").find('\n') != std::string::npos; }, 10s));
    const pid_t pid = std::stoi(Get("pid"));
    EXPECT_FALSE(child->WaitForExit(20ms));
    EXPECT_FALSE(child->HasExited());
    EXPECT_EQ(::kill(pid, 0), 0);

    // With no grace period, Kill ends the child at once; HasExited is true as soon as it returns,
    // and ExitCode reports -1 for the killed child.
    child->Kill();
    EXPECT_TRUE(child->HasExited());
    EXPECT_EQ(child->ExitCode(), -1);
    // Reaped: the process no longer exists, not even as a zombie.
    EXPECT_EQ(::kill(pid, 0), -1);
    // ESRCH, unlike a refusal of permission, shows that no process with that pid remains.
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(ChildProcessTest, AChildIsAskedToEndBeforeItIsKilled) {
    // One that tidies up on SIGTERM gets to do so; one that ignores it is killed after the grace.
    auto tidy = proc::ChildProcess::Start(
        {"/bin/sh", "-c",
         "trap 'echo tidied > done; exit 0' TERM; echo up > up; while :; do sleep 0.05; done"});
    ASSERT_NE(tidy, nullptr);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !Get("up").empty(); }, 10s));
    // A grace of 10 s gives the trap time to write done and exit before any forced kill.
    tidy->Kill(10s);
    EXPECT_EQ(Get("done"), "tidied\n");

    auto stubborn =
        proc::ChildProcess::Start({"/bin/sh", "-c", "trap '' TERM; echo up > up2; exec sleep 60"});
    ASSERT_NE(stubborn, nullptr);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !Get("up2").empty(); }, 10s));
    // SIGTERM is ignored and the grace is only 20 ms, so the forced kill ends this child; Kill
    // returns only after the child has exited.
    stubborn->Kill(20ms);
    EXPECT_TRUE(stubborn->HasExited());
}

TEST_F(ChildProcessTest, DestroyingARunningChildEndsIt) {
    auto child = proc::ChildProcess::Start({"/bin/sh", "-c", "echo $$ > pid; exec sleep 60"});
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(testsupport::WaitFor([&] { return Get("pid").find('\n') != std::string::npos; }, 10s));
    const pid_t pid = std::stoi(Get("pid"));
    // Resetting the pointer runs the destructor, and kill can fail afterwards only if the
    // destructor ended and reaped the sleeping process.
    child.reset();
    EXPECT_EQ(::kill(pid, 0), -1);
}

} // namespace
