#pragma once
// A thread of a library loaded at run time that asks for asynchronous cancellation as SANE's thread
// layer has a backend's reader thread do, then keeps busy without a cancellation point until it is
// released, then waits (a cancellation point).

#include <atomic>
#include <pthread.h>

struct ReaderLike {
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> ranOnAfterCancel{false}; // the busy part ended though a cancel was sent
    std::atomic<bool> passedCancellationPoint{false};
    int typeAfterRequest = -1; // the cancellation type the request for asynchronous cancellation left
    pthread_t thread{};
};

// Starts the thread of `reader`; 0, or the error of pthread_create. The name that the library exports.
using StartReaderLike = int (*)(ReaderLike* reader);
inline constexpr const char* kStartReaderLike = "start_reader_like";
