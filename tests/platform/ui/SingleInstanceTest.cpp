#include "platform/ui/SingleInstance.h"

#include "QtTestApp.h"
#include "tests/support/ScratchDirTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>

using ui::SingleInstance;

namespace {

// The runtime folder of each test is its scratch folder: instances of other tests, or a running
// workstation, never see it.
class SingleInstanceTest : public testsupport::ScratchDirTest {
protected:
    QString runtime() const { return QString::fromStdString(dir_.string()); }
};

} // namespace

TEST_F(SingleInstanceTest, SecondInstanceAsksTheFirstToComeForward) {
    SingleInstance first(runtime());
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);

    SingleInstance second(runtime());
    EXPECT_EQ(second.Acquire(), SingleInstance::Outcome::Second);
    EXPECT_FALSE(second.holdsLock());
    EXPECT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(SingleInstanceTest, LockPassesOnAfterRelease) {
    SingleInstance first(runtime());
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    first.Release();
    EXPECT_FALSE(QFile::exists(first.socketPath()));
    first.Release(); // repeating is harmless

    SingleInstance next(runtime());
    EXPECT_EQ(next.Acquire(), SingleInstance::Outcome::First);
    EXPECT_TRUE(next.Listen());
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedInstanceIsReplaced) {
    { std::ofstream(dir_ / "orvex.socket") << "left behind"; }
    SingleInstance first(runtime());
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);
    SingleInstance second(runtime());
    EXPECT_EQ(second.Acquire(), SingleInstance::Outcome::Second);
    EXPECT_TRUE(spy.wait(5000));
}

TEST_F(SingleInstanceTest, LockIsNotInheritedByStartedPrograms) {
    SingleInstance first(runtime());
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    // Find the lock descriptor through /proc and check its close-on-exec flag.
    bool found = false;
    for (int fd = 3; fd < 1024; ++fd) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(link, ec);
        if (ec || target != dir_ / "orvex.lock")
            continue;
        found = true;
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    }
    EXPECT_TRUE(found);
}

TEST_F(SingleInstanceTest, MissingRuntimeFolderRunsUnguarded) {
    SingleInstance instance(runtime() + "/missing");
    EXPECT_EQ(instance.Acquire(), SingleInstance::Outcome::Unavailable);
    EXPECT_FALSE(instance.Listen());
}

TEST_F(SingleInstanceTest, NothingButAnActivationRequestCounts) {
    SingleInstance first(runtime());
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);
    QLocalSocket peer;
    peer.connectToServer(first.socketPath());
    ASSERT_TRUE(peer.waitForConnected(1000));
    peer.write("quit\nactivat");
    peer.waitForBytesWritten(1000);
    peer.disconnectFromServer();
    EXPECT_FALSE(spy.wait(300));
}

// The second instance as another process: this executable run again with only the helper below.
TEST_F(SingleInstanceTest, SecondProcessExitsAndTheFirstIsAskedForward) {
    SingleInstance first(runtime());
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVEX_TEST_RUNTIME_DIR", runtime());
    child.setProcessEnvironment(env);
    child.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=SingleInstanceChild.DISABLED_SecondInstance"});
    ASSERT_TRUE(child.waitForStarted(5000));
    EXPECT_TRUE(spy.wait(10000));
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(SingleInstanceChild, DISABLED_SecondInstance) {
    const QString dir = qEnvironmentVariable("ORVEX_TEST_RUNTIME_DIR");
    ASSERT_FALSE(dir.isEmpty());
    SingleInstance second(dir);
    EXPECT_EQ(second.Acquire(), SingleInstance::Outcome::Second);
}
