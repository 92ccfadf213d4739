/*
 * Stands in for an absent sensor: each operation answers kSnapNotOpen except closing, which
 * answers kSnapOk.
 */
#pragma once
// The sensor of a machine without one: it never opens, and every other call reports that.

#include "platform/xray/XraySensor.h"

class NoXraySensor final : public XraySensor {
public:
    SnapStatus Snap_OpenCamera() override { return kSnapNotOpen; }
    SnapStatus SnapCmd_GetSensorID(std::span<char>) override { return kSnapNotOpen; }
    SnapStatus SnapCmd_SetTimingMode(std::int32_t) override { return kSnapNotOpen; }
    SnapStatus SnapCmd_SetThresholdLevel(std::int32_t) override { return kSnapNotOpen; }
    SnapStatus SnapCmd_SetTimeout(std::int32_t) override { return kSnapNotOpen; }
    SnapStatus SnapCmd_AutoDarkOffset() override { return kSnapNotOpen; }
    SnapStatus SnapCmd_AcquireImage() override { return kSnapNotOpen; }
    SnapStatus SnapCmd_GetImageState() override { return kSnapNotOpen; }
    // Neither pointer is touched, so the caller's buffer and byte count keep their values.
    SnapStatus Snap_LoadRawImage(std::uint8_t*, std::uint32_t*) override { return kSnapNotOpen; }
    SnapStatus SnapCmd_AcquisitionCancel() override { return kSnapNotOpen; }
    // Closing succeeds, as it would for a sensor that is already closed.
    SnapStatus Snap_CloseCamera() override { return kSnapOk; }
};
