#pragma once
// Display pixels (0xFFRRGGBB, top row first) in a vector made for being written whole at once: its new
// elements are not zeroed first (the conversion writes every one of them), and large buffers are
// recycled on the thread that lets them go, as picture blocks are: fresh memory of tens of megabytes
// costs more in page faults than converting the pixels into it.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace dib {

// `bytes` of storage, recycled where the calling thread holds a spare of about that size.
void* TakePixelStorage(std::size_t bytes);
// Storage from TakePixelStorage given back; a large one becomes the thread's spare.
void GiveBackPixelStorage(void* storage, std::size_t bytes) noexcept;

// Storage from the recycler; value-initialising an element default-initialises it instead, which
// leaves a trivial one as it is.
template <class T> struct UnfilledAllocator {
    using value_type = T;
    UnfilledAllocator() = default;
    template <class U> UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(TakePixelStorage(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { GiveBackPixelStorage(p, n * sizeof(T)); }

    template <class U> void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U)) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const UnfilledAllocator&, const UnfilledAllocator&) noexcept { return true; }
};

} // namespace dib

class ArgbPixels : public std::vector<std::uint32_t, dib::UnfilledAllocator<std::uint32_t>> {
public:
    using vector::vector;
    // A copy as a plain vector, for callers that keep one.
    operator std::vector<std::uint32_t>() const { return {begin(), end()}; }
};
