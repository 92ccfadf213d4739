/*
 * Chooses the sensor from the device settings: a SimXraySensor with the optional id and frame
 * folder when simulation is on, otherwise a NoXraySensor.
 */
#include "platform/xray/XraySensorFactory.h"

#include "platform/xray/NoXraySensor.h"
#include "platform/xray/SimXraySensor.h"

std::unique_ptr<XraySensor> CreateXraySensor(const DeviceConfig& config) {
    if (!config.simulatedSensor)
        return std::make_unique<NoXraySensor>();
    auto sensor = std::make_unique<SimXraySensor>();
    if (config.hasSensorId)
        sensor->SetSensorId(config.sensorId);
    if (!config.sensorFrames.empty())
        sensor->SetFrameFolder(config.sensorFrames);
    return sensor;
}
