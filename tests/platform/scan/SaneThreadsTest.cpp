// The scanner layer's pthread_setcanceltype, as a backend loaded at run time calls it from its reader
// thread.
#include "ReaderLikeThread.h"

#include "platform/scan/SaneThreads.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <dlfcn.h>
#include <thread>

namespace {

// A reader that asked for asynchronous cancellation is cancelled at its next cancellation point, not
// while it is busy between them (inside the allocator, say), however long it stays busy.
TEST(SaneThreads, AReaderThatAsksForAsynchronousCancellationIsCancelledOnlyAtACancellationPoint) {
    ASSERT_TRUE(sanethreads::ResolveCancelType());
    void* module = ::dlopen(ORVEX_READER_LIKE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    const auto start = reinterpret_cast<StartReaderLike>(::dlsym(module, kStartReaderLike));
    ASSERT_NE(start, nullptr);

    ReaderLike reader;
    ASSERT_EQ(start(&reader), 0);
    while (!reader.started)
        std::this_thread::yield();
    EXPECT_EQ(reader.typeAfterRequest, PTHREAD_CANCEL_DEFERRED);
    ASSERT_EQ(pthread_cancel(reader.thread), 0);
    // Long enough for an asynchronous cancel to land while the reader is still busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reader.release = true;
    void* result = nullptr;
    ASSERT_EQ(pthread_join(reader.thread, &result), 0);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_TRUE(reader.ranOnAfterCancel) << "cancelled between cancellation points";
    EXPECT_FALSE(reader.passedCancellationPoint);
    ::dlclose(module);
}

// Every other request is the C library's: the type it sets is the one asked for, and the one it
// gives back is the one that was.
TEST(SaneThreads, ADeferredRequestIsPassedOn) {
    ASSERT_TRUE(sanethreads::ResolveCancelType());
    std::thread([] {
        int old = -1;
        EXPECT_EQ(pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &old), 0);
        EXPECT_EQ(old, PTHREAD_CANCEL_DEFERRED);
        EXPECT_EQ(pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &old), 0);
        EXPECT_EQ(pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &old), 0);
        EXPECT_EQ(old, PTHREAD_CANCEL_DEFERRED) << "asynchronous cancellation was set";
        EXPECT_EQ(pthread_setcanceltype(42, &old), EINVAL);
    }).join();
}

} // namespace
