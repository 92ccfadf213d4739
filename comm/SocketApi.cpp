/*
 * Implements ISocketApi over POSIX calls for IPv4 TCP, with one instance for the whole process
 * from SystemSocketApi. Addresses and ports arrive in host order, and MakeAddress converts them.
 * Each call that can fail passes its result through Remember, which keeps errno after a negative
 * result and 0 otherwise, so LastError describes the latest such call; Close and SleepMs leave it
 * as it was.
 */
#include "comm/SocketApi.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    sa.sin_port = htons(port);
    return sa;
}

class PosixSocketApi final : public ISocketApi {
public:
    int CreateTcpSocket() override {
        // SOCK_CLOEXEC keeps the descriptor out of programs started through exec.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        Remember(fd);
        return fd;
    }
    int SetReuseAddress(int fd) override {
        int on = 1;
        return Remember(::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on));
    }
    int SetBufferSizes(int fd, int receiveBytes, int sendBytes) override {
        // The receive size is set first, and the send size only when that succeeded, so the first
        // failure is the one reported.
        int r = ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
        if (r == 0)
            r = ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof sendBytes);
        return Remember(r);
    }
    int Bind(int fd, std::uint32_t address, std::uint16_t port) override {
        sockaddr_in sa = MakeAddress(address, port);
        return Remember(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
    }
    int Listen(int fd, int backlog) override { return Remember(::listen(fd, backlog)); }
    int Connect(int fd, std::uint32_t address, std::uint16_t port) override {
        sockaddr_in sa = MakeAddress(address, port);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
            return Remember(0);
        // Interrupted by a signal (or restarted after one), the connection goes on by itself and a
        // second connect would only answer EALREADY: wait until the socket is writable, then ask it
        // how the connection ended.
        if (errno != EINTR && errno != EALREADY && errno != EINPROGRESS)
            return Remember(-1);
        for (;;) {
            pollfd p{fd, POLLOUT, 0};
            // Waits with no timeout until the socket is writable, and goes round again after an
            // interrupted poll.
            const int ready = ::poll(&p, 1, -1);
            if (ready > 0)
                break;
            if (ready < 0 && errno != EINTR)
                return Remember(-1);
        }
        int error = 0;
        socklen_t length = sizeof error;
        // SO_ERROR holds how the connection ended; it is copied into errno so that Remember
        // records it.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return Remember(-1);
        if (error != 0) {
            errno = error;
            return Remember(-1);
        }
        return Remember(0);
    }
    int CanWrite(int fd) override {
        pollfd p{fd, POLLOUT, 0};
        // A timeout of 0 makes this a check, not a wait: 1 only when the socket is writable with
        // no error or invalid-descriptor flag, 0 when it is not ready, and -1 when poll fails.
        int r = ::poll(&p, 1, 0);
        Remember(r);
        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
        return (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLNVAL)) ? 1 : 0;
    }
    long Send(int fd, const std::uint8_t* data, std::size_t length) override {
        ssize_t n;
        do {
            // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a
            // SIGPIPE, and an interrupted send is repeated.
            n = ::send(fd, data, length, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        // Only the sign matters to Remember, so the byte count is not narrowed into it.
        Remember(static_cast<int>(n < 0 ? -1 : 0));
        return static_cast<long>(n);
    }
    int LastError() override { return m_lastError; }
    void Close(int fd) override { ::close(fd); }
    void SleepMs(int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    int Remember(int result) {
        m_lastError = result < 0 ? errno : 0;
        return result;
    }
    int m_lastError = 0;
};

} // namespace

ISocketApi& SystemSocketApi() {
    static PosixSocketApi api;
    return api;
}
