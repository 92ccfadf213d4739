/*
 * Picks the camera-button backends from the device settings. The simulated flag alone decides:
 * either the process's shared simulated button and a simulated register, or an input-device source
 * and a null register.
 */
#include "platform/cambutton/CamButtonBackends.h"

#include "platform/cambutton/EvdevCamButtonSource.h"
#include "platform/cambutton/NullCamChipRegister.h"
#include "platform/cambutton/SimCamButton.h"
#include "platform/cambutton/SimCamChipRegister.h"

std::shared_ptr<CamButtonSource> CreateCamButtonSource(const DeviceConfig& config) {
    if (config.simulatedCamButton)
        return SimCamButton::Shared(); // the one a signal presses

    return std::make_shared<EvdevCamButtonSource>(EvdevCamButtonSource::kInputFolder, config.camButtonDevice);
}

std::unique_ptr<CamChipRegister> CreateCamChipRegister(const DeviceConfig& config) {
    if (config.simulatedCamButton)
        return std::make_unique<SimCamChipRegister>();
    return std::make_unique<NullCamChipRegister>();
}
