#pragma once
// The camera-button worker: finds the button device, registers for its press notices and turns
// each press into the pressed flag until the stop event is signalled.

#include "platform/cambutton/CamButtonDevice.h"
#include "platform/cambutton/CamButtonSource.h"
#include "platform/cambutton/CamButtonStopEvent.h"

#include <atomic>
#include <cstdint>
#include <memory>

// What the worker is handed. Everything is shared with the worker, so the flag and the stop event
// stay valid for a worker that ends after its watcher stopped waiting for it (or was destroyed).
struct CamButtonWorkerParams {
    std::shared_ptr<std::atomic<std::int32_t>> pressed;
    std::shared_ptr<CamButtonStopEvent> stopEvent;
    std::shared_ptr<CamButtonSource> source; // where the button device is looked for
};

// The worker's routine: 1 when it registered with the device and ended normally, 0 when there
// is no button device or the device refused the registration.
int CamButtonThread(const CamButtonWorkerParams& params);

// Opens the first device of `source` that reports the camera key; 1 with `device` set, 0 when no
// such device is present or the first one cannot be opened.
int OpenCamButtonDevice(CamButtonSource& source, std::unique_ptr<CamButtonDevice>& device);
