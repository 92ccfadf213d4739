#pragma once
// Running part of a test in a child process of its own, so that a call that never returns fails the
// test instead of hanging the run.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs `work` in a forked child and gives back the text it returned; nothing when the child had not
// ended within `limit` (it is killed then) or ended without finishing its work.
inline std::optional<std::string> RunInChild(const std::function<std::string()>& work,
                                             std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const std::string text = work();
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0)
                ::_exit(1);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    bool ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{fds[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            ended = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

// What a piece of work run by RunMeasuredInChild gave: its text, and by how much it grew the peak
// resident memory of its process.
struct MeasuredRun {
    std::string text;
    long growthMb = 0;
};

// Runs `work` as RunInChild does and measures the memory it takes in the child, where the peaks of
// earlier work do not count.
inline std::optional<MeasuredRun>
RunMeasuredInChild(const std::function<std::string()>& work,
                   std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const std::optional<std::string> text = RunInChild(
        [&work] {
            long startKb = 0;
            if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                long size = 0;
                long resident = 0;
                if (std::fscanf(statm, "%ld %ld", &size, &resident) == 2)
                    startKb = resident * (::sysconf(_SC_PAGESIZE) / 1024);
                std::fclose(statm);
            }
            const std::string done = work();
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            return std::to_string((usage.ru_maxrss - startKb) / 1024) + "\n" + done;
        },
        limit);
    if (!text)
        return std::nullopt;
    const std::size_t line = text->find('\n');
    return MeasuredRun{text->substr(line + 1), std::stol(text->substr(0, line))};
}

} // namespace testsupport
