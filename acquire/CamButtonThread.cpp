#include "acquire/CamButtonThread.h"

int OpenCamButtonDevice(CamButtonSource& source, std::unique_ptr<CamButtonDevice>& device) {
    device.reset();
    for (const CamButtonInterface& candidate : source.EnumerateInterfaces()) {
        if (!candidate.reportsCameraKey)
            continue;
        device = source.Open(candidate);
        return device ? 1 : 0;
    }
    return 0;
}

int CamButtonThread(const CamButtonWorkerParams& params) {
    if (!params.pressed || !params.stopEvent || !params.source)
        return 0;
    std::unique_ptr<CamButtonDevice> device;
    if (OpenCamButtonDevice(*params.source, device) == 0)
        return 0;
    // Registered twice, as the button's driver expects; only the second answer counts.
    device->Register();
    if (!device->Register())
        return 0;
    for (;;) {
        const CamButtonWait woke = device->Wait(*params.stopEvent);
        if (woke == CamButtonWait::Press)
            params.pressed->store(1); // presses between two polls collapse into one
        else if (woke != CamButtonWait::NoPress)
            break; // stopped, or the wait failed
    }
    device->Unregister();
    return 1;
}
