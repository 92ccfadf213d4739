// The workstation's program started on a folder whose instance runs: it asks the running one to come
// to the front and ends with code 0. Started from another program folder, it runs on its own. The
// program is copied into two program folders of the test's own.
#include "platform/ui/SingleInstance.h"

#include "app_test_support.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class ProgramFolders : public AppScratch {
protected:
    void SetUp() override {
        AppScratch::SetUp();
        for (const char* folder : {"first", "other", "runtime"}) {
            std::filesystem::create_directory(dir_ / folder);
            if (std::string(folder) != "runtime")
                std::filesystem::copy_file(ORVEX_PROGRAM_DIR "/orvex", dir_ / folder / "orvex");
        }
        std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
    }
    QString Path(const char* name) const { return QString::fromStdString((dir_ / name).string()); }

    void Start(QProcess& program, const char* folder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", Path("runtime"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(dir_.string()));
        program.start(Path(folder) + "/orvex", {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // Whether some process holds the folder's lock.
    bool LockTaken(const char* folder) const {
        const int fd = ::open((dir_ / folder / "orvex.lock").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return taken;
    }
};

} // namespace

TEST_F(ProgramFolders, SecondCopyOnTheFolderEndsWithCode0AndTheFirstIsAskedForward) {
    ui::SingleInstance first(Path("first"), Path("runtime"));
    ASSERT_EQ(first.Acquire(), ui::SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    QSignalSpy forward(&first, &ui::SingleInstance::activationRequested);

    QProcess program;
    Start(program, "first");
    // The splash shows for two seconds before the instance check.
    EXPECT_TRUE(forward.wait(30000));
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(forward.count(), 1);
}

TEST_F(ProgramFolders, CopyInAnotherFolderRunsOnItsOwn) {
    ui::SingleInstance first(Path("first"), Path("runtime"));
    ASSERT_EQ(first.Acquire(), ui::SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    QSignalSpy forward(&first, &ui::SingleInstance::activationRequested);

    QProcess program;
    Start(program, "other");
    // It takes its own folder's lock and goes on with its start-up (here it stops at the database
    // message, as the folder has none).
    EXPECT_TRUE(QTest::qWaitFor([&] { return LockTaken("other"); }, 30000));
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(forward.count(), 0);
    program.kill();
    program.waitForFinished(10000);
}
