#pragma once
// The camera-button backends the [Devices] settings select: with SimulatedCamButton=1 a
// simulated button (the process's shared one) and chip register, otherwise the machine's input devices (only
// the one that CamButtonDevice names, when it names one) and no register.

#include "platform/cambutton/CamButtonSource.h"
#include "platform/cambutton/CamChipRegister.h"
#include "platform/devices/DeviceConfig.h"

#include <memory>

std::shared_ptr<CamButtonSource> CreateCamButtonSource(const DeviceConfig& config);
std::unique_ptr<CamChipRegister> CreateCamChipRegister(const DeviceConfig& config);
