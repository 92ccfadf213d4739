// Loaded at run time by SaneThreadsTest, as libsane loads a backend: its calls of the C library's
// thread functions are bound when it is loaded, to the first definition the program offers.
#include "ReaderLikeThread.h"

#include <unistd.h>

namespace {

void* Run(void* argument) {
    auto* reader = static_cast<ReaderLike*>(argument);
    int old = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &old);
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &old);
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &reader->typeAfterRequest);
    reader->started = true;
    while (!reader->release.load()) {
    }
    reader->ranOnAfterCancel = true;
    ::pause();
    reader->passedCancellationPoint = true;
    return nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int start_reader_like(ReaderLike* reader) {
    return pthread_create(&reader->thread, nullptr, Run, reader);
}
