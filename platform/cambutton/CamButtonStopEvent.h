#pragma once
// The signal that ends a camera-button worker: manual reset, so once signalled it stays
// signalled, and pollable, so a worker waits for it together with its button device.

#include <memory>

class CamButtonStopEvent {
public:
    // Not signalled; null when the system cannot create one.
    static std::unique_ptr<CamButtonStopEvent> Create();
    ~CamButtonStopEvent();
    CamButtonStopEvent(const CamButtonStopEvent&) = delete;
    CamButtonStopEvent& operator=(const CamButtonStopEvent&) = delete;

    void Signal();
    bool IsSignalled() const;
    // Readable while signalled.
    int PollFd() const { return m_fd; }

private:
    explicit CamButtonStopEvent(int fd) : m_fd(fd) {}
    int m_fd;
};
