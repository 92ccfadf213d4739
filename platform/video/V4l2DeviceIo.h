#pragma once
// V4l2Io on a real device node, through libv4l2 (so its per-device plugins apply), with libv4l2's
// own format emulation switched off: conversion is done explicitly by the source.

#include "platform/video/V4l2Io.h"

#include <memory>
#include <string>

class V4l2DeviceIo final : public V4l2Io {
public:
    // Null when the node cannot be opened.
    static std::unique_ptr<V4l2DeviceIo> Open(const std::string& path);
    ~V4l2DeviceIo() override;
    V4l2DeviceIo(const V4l2DeviceIo&) = delete;
    V4l2DeviceIo& operator=(const V4l2DeviceIo&) = delete;

    int Ioctl(unsigned long request, void* arg) override;
    void* Map(std::size_t length, off_t offset) override;
    void Unmap(void* address, std::size_t length) override;
    int PollFd() const override { return m_fd; }

private:
    explicit V4l2DeviceIo(int fd) : m_fd(fd) {}
    int m_fd;
};
