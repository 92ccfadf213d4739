#pragma once
// The socket calls the communication object makes, behind an interface so that tests can
// replace the operating system. Addresses are IPv4 in host byte order, ports in host order.

#include <cstddef>
#include <cstdint>

class ISocketApi {
public:
    virtual ~ISocketApi() = default;
    virtual int CreateTcpSocket() = 0;       // descriptor, or -1
    virtual int SetReuseAddress(int fd) = 0; // 0 on success
    virtual int SetBufferSizes(int fd, int receiveBytes, int sendBytes) = 0;
    virtual int Bind(int fd, std::uint32_t address, std::uint16_t port) = 0;
    virtual int Listen(int fd, int backlog) = 0;
    virtual int Connect(int fd, std::uint32_t address, std::uint16_t port) = 0;
    // Whether the socket can be written right now, without waiting: 1 yes, 0 no, -1 error.
    virtual int CanWrite(int fd) = 0;
    // Bytes sent, or -1 with the reason in LastError(). Never raises SIGPIPE.
    virtual long Send(int fd, const std::uint8_t* data, std::size_t length) = 0;
    virtual int LastError() = 0;
    virtual void Close(int fd) = 0;
    virtual void SleepMs(int milliseconds) = 0;
};

// The operating system's sockets.
ISocketApi& SystemSocketApi();
