/*
 * Wraps one opened device descriptor. Open hands it to libv4l2, and every ioctl, every mapping and
 * the final close then go through libv4l2 on that same descriptor.
 */
#include "platform/video/V4l2DeviceIo.h"

#include <libv4l2.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

std::unique_ptr<V4l2DeviceIo> V4l2DeviceIo::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // If libv4l2 refuses the descriptor, it is closed here before Open returns null.
    if (v4l2_fd_open(fd, V4L2_DISABLE_CONVERSION) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<V4l2DeviceIo>(new V4l2DeviceIo(fd));
}

V4l2DeviceIo::~V4l2DeviceIo() {
    v4l2_close(m_fd);
}

int V4l2DeviceIo::Ioctl(unsigned long request, void* arg) {
    int result;
    do {
        result = v4l2_ioctl(m_fd, request, arg);
    } while (result < 0 && errno == EINTR);
    return result;
}

void* V4l2DeviceIo::Map(std::size_t length, off_t offset) {
    void* address = v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, offset);
    // MAP_FAILED becomes null, which is this interface's value for failure.
    return address == MAP_FAILED ? nullptr : address;
}

void V4l2DeviceIo::Unmap(void* address, std::size_t length) {
    v4l2_munmap(address, length);
}
