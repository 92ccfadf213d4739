#pragma once
// The calls the V4L2 source makes on an opened device node. The real implementation goes through
// libv4l2; a test puts an emulated device in its place, so that the source's format, control,
// streaming and conversion code runs without hardware.

#include <cstddef>
#include <sys/types.h>

class V4l2Io {
public:
    virtual ~V4l2Io() = default;
    // As ioctl(2): -1 with errno set on failure.
    virtual int Ioctl(unsigned long request, void* arg) = 0;
    // As mmap(2) of a buffer of the device; null on failure.
    virtual void* Map(std::size_t length, off_t offset) = 0;
    virtual void Unmap(void* address, std::size_t length) = 0;
    // A descriptor that polls readable when a filled buffer can be dequeued.
    virtual int PollFd() const = 0;
};
