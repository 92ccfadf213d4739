#pragma once
// Waiting for another thread in a test without hanging the run.

#include <chrono>
#include <thread>

namespace testsupport {

// Waits until `done` holds, for at most `limit` (a stuck thread fails the test, not the run).
template <typename Pred> bool WaitFor(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testsupport
