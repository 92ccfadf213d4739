#pragma once
// A program started as a child process from an argument vector: no shell, an absolute path, the
// working directory and environment of the caller. The caller waits for it with a bound and kills
// it when the bound runs out; a child is always reaped, so none is left behind as a zombie.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace proc {

class ChildProcess {
public:
    // Starts argv[0], which must be an absolute path, with `argv` as its arguments. Null when the
    // path is not absolute or the program cannot be started.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv);

    // A child still running is killed and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits at most `limit` for the child to end; true once it has ended (and was reaped).
    bool WaitForExit(std::chrono::milliseconds limit);
    // Ends a running child and reaps it: SIGTERM first, so that it can remove its temporary files,
    // then SIGKILL when it has not ended within `grace`.
    void Kill(std::chrono::milliseconds grace = std::chrono::milliseconds(200));
    bool HasExited() const { return m_exited; }
    // The exit code of a child that ended normally; -1 while it runs or when a signal ended it.
    int ExitCode() const { return m_exitCode; }

private:
    explicit ChildProcess(pid_t pid);
    // Reaps the child if it has ended; true once it has.
    bool Reap(bool block);

    pid_t m_pid = -1;
    int m_pidFd = -1; // readable once the child has ended; -1 where the kernel offers none
    bool m_exited = false;
    int m_exitCode = -1;
};

} // namespace proc
