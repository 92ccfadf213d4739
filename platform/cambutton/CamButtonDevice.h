#pragma once
// An open camera-button device, as the button's worker thread uses it: register for press
// notices, wait for a press or the stop signal, remove the registration. Closing is destruction.

#include "platform/cambutton/CamButtonStopEvent.h"

enum class CamButtonWait {
    Press,   // the button was pressed
    NoPress, // the device reported something else
    Stopped, // the stop event is signalled (it wins over a press that comes at the same time)
    Failed,  // the wait itself failed, or the device went away
};

class CamButtonDevice {
public:
    virtual ~CamButtonDevice() = default;
    // Starts the notices of presses; false when the device refuses.
    virtual bool Register() = 0;
    // Ends them.
    virtual void Unregister() = 0;
    // Blocks without a time limit until a press, another report, the stop event or a failure.
    virtual CamButtonWait Wait(const CamButtonStopEvent& stop) = 0;
};
