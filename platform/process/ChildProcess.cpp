/*
 * Starts a program by absolute path with posix_spawn and the caller's environment, and tracks it
 * until it is reaped. Reap is the only place waitpid is called. WaitForExit retries it against a
 * steady-clock deadline, sleeping on a pidfd where one was opened and in 2 ms steps otherwise.
 * Kill sends SIGTERM, waits out the grace period, then sends SIGKILL and reaps blocking. The
 * destructor always goes through Kill, so a child still running is ended and reaped.
 */
#include "platform/process/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace proc {

namespace {

// Returns -1 when the kernel or headers lack pidfd_open; WaitForExit then falls back to sleeping.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv) {
    // posix_spawn does no PATH search, so a relative name is refused here.
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
        return nullptr;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return nullptr;
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

ChildProcess::ChildProcess(pid_t pid) : m_pid(pid), m_pidFd(OpenPidFd(pid)) {}

ChildProcess::~ChildProcess() {
    Kill();
    if (m_pidFd >= 0)
        ::close(m_pidFd);
}

bool ChildProcess::Reap(bool block) {
    if (m_exited)
        return true;
    int status = 0;
    pid_t done;
    do {
        // With WNOHANG, a result of 0 means the child still runs.
        done = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0)
        return false;
    // done < 0: the child is gone already (reaped elsewhere); count it as ended.
    m_exited = true;
    // Only a normal exit sets the code; a signal, or a child reaped elsewhere, leaves -1.
    if (done == m_pid && WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    return true;
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    while (!Reap(false)) {
        // For example, with a limit of 200 ms and 150 ms gone, left is 50 ms and poll waits at
        // most that long.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        if (m_pidFd >= 0) {
            pollfd fd{m_pidFd, POLLIN, 0};
            // Wakes when the child ends; an interruption only goes round again.
            ::poll(&fd, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(2)));
        }
    }
    return true;
}

void ChildProcess::Kill(std::chrono::milliseconds grace) {
    if (m_exited)
        return;
    ::kill(m_pid, SIGTERM);
    if (WaitForExit(grace))
        return;
    ::kill(m_pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait returns.
    Reap(true);
}

} // namespace proc
