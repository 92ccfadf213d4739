#pragma once
// Readers that must not wait on a named pipe: a pipe in place of a file, and a bounded run of the
// read. A read that does block is released by opening the pipe's other end, so a failing test still
// ends instead of hanging the run.

#include <chrono>
#include <future>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// Makes a named pipe at `path`; false when it cannot be made.
inline bool MakeNamedPipe(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// Runs `read` on a thread of its own; true when it returned within `limit`. `pipe` is the named pipe
// the read was given (opened for writing and closed again to release a read that waits on it).
template <typename Read>
bool ReturnsWithin(Read read, const std::string& pipe,
                   std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::future<void> done = std::async(std::launch::async, [&read] { read(); });
    if (done.wait_for(limit) == std::future_status::ready)
        return true;
    // Each opening of the write end lets one waiting open of the read end through, and the reader
    // then sees the end of the data.
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    return false;
}

} // namespace testsupport
