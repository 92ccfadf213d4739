#pragma once
// The sensor the workstation uses: the simulated one when the [Devices] settings turn it on,
// otherwise none (this system has no driver stack for a real sensor).

#include "platform/devices/DeviceConfig.h"
#include "platform/xray/XraySensor.h"

#include <memory>

std::unique_ptr<XraySensor> CreateXraySensor(const DeviceConfig& config);
