#include "platform/dib/ArgbPixels.h"

#include "platform/dib/DibLimits.h"

#include <sys/mman.h>

#include <cstdint>

namespace dib {

namespace {

constexpr std::size_t kSpareMin = std::size_t{1} << 20;   // below this, the allocator's own reuse serves
constexpr std::size_t kSpareSlack = std::size_t{4} << 20; // a spare this much above twice the size is kept
constexpr std::size_t kSpareMax = kMaxPixelBytes / 2;     // above this, memory is given back at once

// The buffer given back last on this thread. The flag is trivially destructible, so a buffer let go
// after the spare itself (by a thread_local made earlier) can still see that it is gone.
thread_local bool t_spareGone = false;
struct Spare {
    void* storage = nullptr;
    std::size_t bytes = 0;
    ~Spare() {
        ::operator delete(storage);
        t_spareGone = true;
    }
};
thread_local Spare t_spare;

// Fresh storage this large is faulted in by 2 MB pages where the kernel has them. Only a hint.
void AskForLargePages(void* storage, std::size_t bytes) {
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto at = reinterpret_cast<std::uintptr_t>(storage);
    const std::uintptr_t begin = (at + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (at + bytes) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

void* TakePixelStorage(std::size_t bytes) {
    if (!t_spareGone && t_spare.storage != nullptr && bytes >= kSpareMin && t_spare.bytes >= bytes &&
        t_spare.bytes <= 2 * bytes + kSpareSlack) {
        // Handed out as `bytes`: given back, it is known by that size, which it holds at least.
        t_spare.bytes = 0;
        return std::exchange(t_spare.storage, nullptr);
    }
    void* storage = ::operator new(bytes);
    if (bytes >= kSpareMin)
        AskForLargePages(storage, bytes);
    return storage;
}

void GiveBackPixelStorage(void* storage, std::size_t bytes) noexcept {
    if (t_spareGone || bytes < kSpareMin || bytes > kSpareMax) {
        ::operator delete(storage);
        return;
    }
    ::operator delete(std::exchange(t_spare.storage, storage)); // the older spare is freed
    t_spare.bytes = bytes;
}

} // namespace dib
