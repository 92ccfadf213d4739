#include "platform/scan/SaneThreads.h"

#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

namespace {

using SetCancelType = int (*)(int, int*);

SetCancelType CLibrarySetCancelType() {
    // The next definition after this program's own: the C library's.
    static const auto real = reinterpret_cast<SetCancelType>(::dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return real;
}

} // namespace

namespace sanethreads {

bool ResolveCancelType() {
    return CLibrarySetCancelType() != nullptr;
}

} // namespace sanethreads

// In place of the C library's for the whole program (see SaneThreads.h). The link exports it from
// every program that links the scanner layer (CMakeLists.txt).
extern "C" int pthread_setcanceltype(int type, int* oldType) noexcept {
    const SetCancelType real = CLibrarySetCancelType();
    if (real == nullptr)
        return ENOSYS;
    return real(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldType);
}
