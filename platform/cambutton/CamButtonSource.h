#pragma once
// Where camera-button devices come from: the machine's input devices, or a simulated button.
// Enumeration lists the present devices with whether each one reports the camera key; the
// caller chooses one and opens it.

#include "platform/cambutton/CamButtonDevice.h"

#include <memory>
#include <string>
#include <vector>

struct CamButtonInterface {
    std::string path; // the device node (or the simulator's name)
    std::string name; // the device's own name
    bool reportsCameraKey = false;
};

class CamButtonSource {
public:
    virtual ~CamButtonSource() = default;
    // The present devices in a stable order; no device gives an empty list.
    virtual std::vector<CamButtonInterface> EnumerateInterfaces() = 0;
    // Null when the device cannot be opened.
    virtual std::unique_ptr<CamButtonDevice> Open(const CamButtonInterface& device) = 0;
};
