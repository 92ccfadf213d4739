/*
 * Acquire works on a lock file in the program folder whose contents name the holder (pid, uid,
 * user, host, display). It reports First when it takes the lock, and Second when a holder
 * reachable here is asked through its local socket to come forward. It reports Elsewhere when the
 * holder cannot be reached or brought forward, and Unavailable when the lock file cannot be used.
 * A First instance must call Listen before later ones can reach it, and it emits
 * activationRequested for each request. Holders are played by other SingleInstance objects, by a
 * raw flock here, or by this executable run again.
 */
#include "platform/ui/SingleInstance.h"

#include "QtTestApp.h"
#include "tests/support/ScratchDirTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using ui::SingleInstance;

namespace {

// Two program folders and a runtime folder inside each test's scratch folder: instances of other
// tests, or a running workstation, never see them.
class SingleInstanceTest : public testsupport::ScratchDirTest {
protected:
    // Each test gets fresh folderA, folderB and runtime folders; the runtime folder's permissions
    // are set to owner-only (0700), replacing what the umask gave.
    void SetUp() override {
        ScratchDirTest::SetUp();
        for (const char* folder : {"folderA", "folderB", "runtime"})
            std::filesystem::create_directory(dir_ / folder);
        std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
    }
    QString Folder(const char* name) const { return QString::fromStdString((dir_ / name).string()); }
    QString runtime() const { return Folder("runtime"); }

    // A holder this test plays itself: the folder's lock taken through a descriptor of its own, with
    // `record` as the file's contents.
    struct SimulatedHolder {
        int fd = -1;
        ~SimulatedHolder() {
            if (fd >= 0)
                ::close(fd);
        }
    };
    // flock locks belong to the open file description, so this descriptor conflicts with any other
    // open of the file, even a SingleInstance in this same process. Truncating before the write
    // lets a shorter record replace an earlier one, and an empty record leaves an empty file.
    void Hold(SimulatedHolder& holder, const QString& folder, const std::string& record) {
        const std::string path = (std::filesystem::path(folder.toStdString()) / "orvex.lock").string();
        holder.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(holder.fd, 0);
        ASSERT_EQ(::flock(holder.fd, LOCK_EX | LOCK_NB), 0);
        ASSERT_EQ(::ftruncate(holder.fd, 0), 0);
        ASSERT_EQ(::pwrite(holder.fd, record.data(), record.size(), 0), static_cast<ssize_t>(record.size()));
    }
    // The zeroed buffer and the size minus one keep a terminating zero even if the name is cut.
    static std::string HostName() {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        return name;
    }
    // For example Record(42, 1000, "me", "h", "d") gives pid=42, uid=1000, user=me, host=h and
    // display=d, each on its own line ending in a newline.
    static std::string Record(long long pid, long long uid, const std::string& user, const std::string& host,
                              const std::string& display) {
        return "pid=" + std::to_string(pid) + "\nuid=" + std::to_string(uid) + "\nuser=" + user +
               "\nhost=" + host + "\ndisplay=" + display + "\n";
    }
};

} // namespace

TEST_F(SingleInstanceTest, SecondInstanceOfTheFolderAsksTheFirstToComeForward) {
    SingleInstance first(Folder("folderA"), runtime(), "display-1");
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    EXPECT_EQ(first.lockPath(), Folder("folderA") + "/orvex.lock");
    QSignalSpy spy(&first, &SingleInstance::activationRequested);

    SingleInstance second(Folder("folderA"), runtime(), "display-1");
    EXPECT_EQ(second.Acquire(), SingleInstance::Outcome::Second);
    EXPECT_FALSE(second.holdsLock());
    EXPECT_EQ(second.holder().pid, ::getpid());
    EXPECT_EQ(second.holder().display, "display-1");
    EXPECT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(SingleInstanceTest, TwoProgramFoldersEachRunTheirOwnInstance) {
    SingleInstance a(Folder("folderA"), runtime(), "display-1");
    SingleInstance b(Folder("folderB"), runtime(), "display-1");
    ASSERT_EQ(a.Acquire(), SingleInstance::Outcome::First);
    ASSERT_EQ(b.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(a.Listen());
    ASSERT_TRUE(b.Listen());
    EXPECT_NE(a.socketPath(), b.socketPath());
    QSignalSpy spyA(&a, &SingleInstance::activationRequested);
    QSignalSpy spyB(&b, &SingleInstance::activationRequested);

    SingleInstance again(Folder("folderB"), runtime(), "display-1");
    EXPECT_EQ(again.Acquire(), SingleInstance::Outcome::Second);
    EXPECT_TRUE(spyB.wait(5000));
    // Lets any stray request to folderA arrive before its count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(spyA.count(), 0);
}

// The lock's holder cannot be brought to the front from here: another display, user or machine,
// or a holder that does not answer. None is asked; the later instance learns who holds the lock.
TEST_F(SingleInstanceTest, HolderThatCannotBeBroughtForwardHereIsElsewhere) {
    {
        SingleInstance first(Folder("folderA"), runtime(), "display-1");
        ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
        ASSERT_TRUE(first.Listen());
        QSignalSpy spy(&first, &SingleInstance::activationRequested);
        SingleInstance second(Folder("folderA"), runtime(), "display-2");
        // Only the display differs from the holder's record, yet that is enough for Elsewhere, and
        // the holder is not asked.
        EXPECT_EQ(second.Acquire(), SingleInstance::Outcome::Elsewhere);
        EXPECT_EQ(second.holder().display, "display-1");
        EXPECT_EQ(second.holder().pid, ::getpid());
        QCoreApplication::processEvents();
        EXPECT_EQ(spy.count(), 0);
    }
    // In these rows only the uid, host or display differs from this instance. The exception is "no
    // answer", which matches it fully but has nothing listening on folderB's socket. With an empty
    // or damaged record, the reported user is empty.
    const long long me = ::getuid();
    const struct {
        const char* what;
        std::string record;
        const char* user; // as the later instance reports it
    } cases[] = {
        {"another user", Record(::getpid(), me + 1, "someone", HostName(), "display-1"), "someone"},
        {"another machine", Record(1, me, "me", "another-host.example", "display-1"), "me"},
        {"another display", Record(::getpid(), me, "me", HostName(), "display-9"), "me"},
        // This user here, but nothing listens: the holder cannot be reached.
        {"no answer", Record(::getpid(), me, "me", HostName(), "display-1"), "me"},
        {"no record", "", ""},
        {"damaged record", "pid=x\nuid=-4\n\x01\x02 garbage", ""},
    };
    for (const auto& c : cases) {
        // The braces above released folderA. Each case holds folderB through a SimulatedHolder
        // that closes its descriptor, and so unlocks, at the end of its iteration.
        SimulatedHolder holder;
        Hold(holder, Folder("folderB"), c.record);
        SingleInstance later(Folder("folderB"), runtime(), "display-1");
        later.setConnectPatience(100);
        EXPECT_EQ(later.Acquire(), SingleInstance::Outcome::Elsewhere) << c.what;
        EXPECT_FALSE(later.holdsLock()) << c.what;
        EXPECT_EQ(later.holder().user.toStdString(), c.user) << c.what;
    }
}

// A holder that could only read the lock file leaves an earlier holder's record in it. A record
// whose process of this host has ended says nothing: the socket is asked, and the holder answers.
TEST_F(SingleInstanceTest, RecordOfAProcessThatEndedIsNotTrusted) {
    // The child exits at once and is reaped, so its pid names no running process unless the system
    // reuses it.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);

    SingleInstance first(Folder("folderA"), runtime(), "display-1");
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);
    // The record now names the ended process and display-9 while first still holds the lock; were
    // it believed, the result would be Elsewhere.
    Put(dir_ / "folderA" / "orvex.lock", Record(gone, ::getuid(), "earlier", HostName(), "display-9"));

    SingleInstance later(Folder("folderA"), runtime(), "display-1");
    EXPECT_EQ(later.Acquire(), SingleInstance::Outcome::Second);
    EXPECT_TRUE(spy.wait(5000));
}

TEST_F(SingleInstanceTest, LockFileIsOpenToEveryUserOfTheFolderAndNamesItsHolder) {
    // umask 022 removes the group and other write bits, which gives the 0644 mode checked below;
    // the old mask is restored right after Acquire.
    const mode_t mask = ::umask(022);
    SingleInstance first(Folder("folderA"), runtime(), "display-1");
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(first.lockPath().toStdString().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u); // other users can open it to lock it
    const std::string record = Get(dir_ / "folderA" / "orvex.lock");
    EXPECT_NE(record.find("pid=" + std::to_string(::getpid()) + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("uid=" + std::to_string(::getuid()) + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("display=display-1\n"), std::string::npos) << record;

    // A user who may only read the file still takes the lock when it is free.
    first.Release();
    EXPECT_EQ(Get(dir_ / "folderA" / "orvex.lock"), ""); // the record went with the lock
    // The file becomes read-only for everyone. Root is skipped because mode bits do not hold root
    // back, so it would not show the read-only case.
    ASSERT_EQ(::chmod(first.lockPath().toStdString().c_str(), 0444), 0);
    if (::geteuid() != 0) {
        SingleInstance reader(Folder("folderA"), runtime(), "display-1");
        EXPECT_EQ(reader.Acquire(), SingleInstance::Outcome::First);
    }
}

TEST_F(SingleInstanceTest, LockIsNotInheritedByStartedPrograms) {
    SingleInstance first(Folder("folderA"), runtime());
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    // Find the lock descriptor through /proc and check its close-on-exec flag.
    bool found = false;
    // Descriptors 0 to 2 are the standard streams. Every descriptor whose /proc link points at the
    // lock file must carry FD_CLOEXEC, and at least one must exist.
    for (int fd = 3; fd < 1024; ++fd) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(link, ec);
        if (ec || target != dir_ / "folderA" / "orvex.lock")
            continue;
        found = true;
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    }
    EXPECT_TRUE(found);
}

TEST_F(SingleInstanceTest, LockThatIsNoRegularFileOrNoFolderRunsUnguarded) {
    Put(dir_ / "folderB" / "target", "keep me");
    std::filesystem::create_symlink(dir_ / "folderB" / "target", dir_ / "folderA" / "orvex.lock");
    SingleInstance linked(Folder("folderA"), runtime());
    // A symlink at the lock path gives Unavailable, and the file it points to keeps its contents.
    EXPECT_EQ(linked.Acquire(), SingleInstance::Outcome::Unavailable);
    EXPECT_EQ(Get(dir_ / "folderB" / "target"), "keep me"); // the link's target is left alone

    ASSERT_EQ(::mkfifo((dir_ / "folderB" / "orvex.lock").c_str(), 0600), 0);
    SingleInstance pipe(Folder("folderB"), runtime());
    // Opening a FIFO for reading normally blocks until a writer appears; Acquire must return
    // Unavailable instead.
    EXPECT_EQ(pipe.Acquire(), SingleInstance::Outcome::Unavailable); // without waiting for a writer

    SingleInstance missing(Folder("folderA") + "/missing", runtime());
    EXPECT_EQ(missing.Acquire(), SingleInstance::Outcome::Unavailable);
    // A folder that does not exist gives Unavailable, and Listen then fails too.
    EXPECT_FALSE(missing.Listen());
}

TEST_F(SingleInstanceTest, LockPassesOnAfterRelease) {
    SingleInstance first(Folder("folderA"), runtime());
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    first.Release();
    // Release removes the socket file as well as the lock, so the next instance can take both.
    EXPECT_FALSE(QFile::exists(first.socketPath()));
    first.Release(); // repeating is harmless

    SingleInstance next(Folder("folderA"), runtime());
    EXPECT_EQ(next.Acquire(), SingleInstance::Outcome::First);
    EXPECT_TRUE(next.Listen());
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedInstanceIsReplaced) {
    SingleInstance first(Folder("folderA"), runtime());
    { std::ofstream(first.socketPath().toStdString()) << "left behind"; }
    // A plain file was left at the socket path just above; Listen must still succeed and the
    // second instance must still reach it.
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);
    SingleInstance second(Folder("folderA"), runtime());
    EXPECT_EQ(second.Acquire(), SingleInstance::Outcome::Second);
    EXPECT_TRUE(spy.wait(5000));
}

TEST_F(SingleInstanceTest, NothingButAnActivationRequestCounts) {
    SingleInstance first(Folder("folderA"), runtime());
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);
    QLocalSocket peer;
    peer.connectToServer(first.socketPath());
    ASSERT_TRUE(peer.waitForConnected(1000));
    // One complete line that is not the request is followed by an unterminated start of the
    // request; neither raises the signal within 300 ms.
    peer.write("quit\nactivat");
    peer.waitForBytesWritten(1000);
    peer.disconnectFromServer();
    EXPECT_FALSE(spy.wait(300));
}

// Later instances as other processes: this executable run again with only the helper below, once
// on the first instance's folder and once on another folder.
TEST_F(SingleInstanceTest, SecondProcessOfTheFolderExitsAndTheFirstIsAskedForward) {
    SingleInstance first(Folder("folderA"), runtime());
    ASSERT_EQ(first.Acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);

    // Runs this executable filtered to the disabled child test, passing the folder, runtime folder
    // and expected outcome through the environment. The child's exit code is 0 only when its
    // expectation held, and its output is printed otherwise.
    const auto run = [&](const QString& folder, const char* expected) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVEX_TEST_FOLDER", folder);
        env.insert("ORVEX_TEST_RUNTIME_DIR", runtime());
        env.insert("ORVEX_TEST_OUTCOME", expected);
        child.setProcessEnvironment(env);
        child.start(
            QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=SingleInstanceChild.DISABLED_LaterInstance"});
        EXPECT_TRUE(child.waitForStarted(5000));
        EXPECT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << folder.toStdString() << "\n"
                                       << child.readAllStandardOutput().toStdString();
    };
    // folderB is free, so the child takes its lock, exits and releases it; the first instance must
    // not be asked.
    run(Folder("folderB"), "first");
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
    run(Folder("folderA"), "second");
    // The request may already be counted by the time the child has finished; otherwise wait for
    // it.
    EXPECT_TRUE(spy.count() == 1 || spy.wait(5000));
}

// The DISABLED_ prefix keeps this test out of normal runs, so only the parent's flags run it. Any
// outcome value other than "first" expects Second.
TEST(SingleInstanceChild, DISABLED_LaterInstance) {
    const QString folder = qEnvironmentVariable("ORVEX_TEST_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    SingleInstance later(folder, qEnvironmentVariable("ORVEX_TEST_RUNTIME_DIR"));
    const auto expected = qEnvironmentVariable("ORVEX_TEST_OUTCOME") == "first"
                              ? SingleInstance::Outcome::First
                              : SingleInstance::Outcome::Second;
    EXPECT_EQ(later.Acquire(), expected);
}
