#pragma once
// An open input device that reports the camera key. A key-down of KEY_CAMERA is a press; every
// other report (key-up, repeats, other keys, sync) is not. The device is shared with the rest of
// the desktop: it is not grabbed.

#include "platform/cambutton/CamButtonDevice.h"

#include <cstddef>
#include <span>

struct input_event;

class EvdevCamButtonDevice final : public CamButtonDevice {
public:
    // Takes ownership of `fd`, an input event stream opened non-blocking.
    explicit EvdevCamButtonDevice(int fd);
    ~EvdevCamButtonDevice() override;
    EvdevCamButtonDevice(const EvdevCamButtonDevice&) = delete;
    EvdevCamButtonDevice& operator=(const EvdevCamButtonDevice&) = delete;

    // Drops the reports queued before it, so that an old press is not taken for a new one.
    bool Register() override;
    void Unregister() override {}
    CamButtonWait Wait(const CamButtonStopEvent& stop) override;

    // Whether a batch of reports holds a press of the camera key.
    static bool HoldsPress(std::span<const input_event> events);

private:
    int m_fd;
};
