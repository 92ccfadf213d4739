/*
 * Maps the byte count the sensor reports to a frame width and height; any count not listed gets
 * the smallest size, 455 x 725.
 */
#include "acquire/XrayFrameSize.h"

XrayFrameSize GetSensorImageSize(std::uint32_t rawByteCount) {
    switch (rawByteCount) {
    case 3'840'000:
        return {1200, 1600};
    case 2'639'360:
        return {910, 1450};
    case 960'000:
        return {600, 800};
    default:
        return {455, 725};
    }
}
