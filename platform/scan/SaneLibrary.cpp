/*
 * Counts holders of SANE under one mutex, initialising for the first holder and exiting with the
 * last.
 */
#include "platform/scan/SaneLibrary.h"

#include "platform/scan/SaneThreads.h"

#include <sane/sane.h>

#include <mutex>

namespace {
std::mutex g_mutex;
int g_holders = 0;
} // namespace

std::shared_ptr<SaneLibrary> SaneLibrary::Acquire() {
    std::lock_guard lock(g_mutex);
    if (g_holders == 0) {
        // Before any backend starts a reader thread (SaneThreads.h).
        sanethreads::ResolveCancelType();
        SANE_Int version = 0;
        // A failed init leaves the count at zero, so the next Acquire tries again.
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
            return nullptr;
    }
    ++g_holders;
    return std::shared_ptr<SaneLibrary>(new SaneLibrary(), [](SaneLibrary* holder) {
        delete holder;
        std::lock_guard release(g_mutex);
        if (--g_holders == 0)
            sane_exit();
    });
}
