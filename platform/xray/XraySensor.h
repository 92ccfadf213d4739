#pragma once
// The X-ray sensor's acquisition library as the picture view calls it: eleven operations, each
// with a 16-bit status result (0 meaning success) and 32-bit arguments. All calls come from the
// user-interface thread. A frame is delivered as big-endian 16-bit samples.

#include <cstdint>
#include <span>

using SnapStatus = std::int16_t;

inline constexpr SnapStatus kSnapOk = 0;
inline constexpr SnapStatus kSnapNotReady = 1;        // GetImageState: no frame yet
inline constexpr SnapStatus kSnapFailed = -1;         // the operation was refused or failed
inline constexpr SnapStatus kSnapNotOpen = -2;        // the sensor is not open
inline constexpr SnapStatus kSnapBufferTooSmall = -3; // LoadRawImage: the frame does not fit

// Characters of the id buffer, the terminating NUL included.
inline constexpr std::size_t kSnapSensorIdBufferSize = 20;

class XraySensor {
public:
    virtual ~XraySensor() = default;

    // 0: the sensor is open (opening an open sensor succeeds again).
    virtual SnapStatus Snap_OpenCamera() = 0;
    // Writes the id as a NUL-terminated text into `buffer` (cut to fit); leaves it as it is
    // when the sensor is not open.
    virtual SnapStatus SnapCmd_GetSensorID(std::span<char> buffer) = 0;
    virtual SnapStatus SnapCmd_SetTimingMode(std::int32_t mode) = 0;
    virtual SnapStatus SnapCmd_SetThresholdLevel(std::int32_t level) = 0;
    virtual SnapStatus SnapCmd_SetTimeout(std::int32_t seconds) = 0;
    virtual SnapStatus SnapCmd_AutoDarkOffset() = 0;
    // 0: armed for the next exposure.
    virtual SnapStatus SnapCmd_AcquireImage() = 0;
    // 0: a frame is ready.
    virtual SnapStatus SnapCmd_GetImageState() = 0;
    // `*byteCount` holds the room in `buffer` on entry; on 0 the frame is in `buffer` and
    // `*byteCount` holds the frame's byte count. The sensor is no longer armed afterwards.
    virtual SnapStatus Snap_LoadRawImage(std::uint8_t* buffer, std::uint32_t* byteCount) = 0;
    virtual SnapStatus SnapCmd_AcquisitionCancel() = 0;
    // 0: closed; otherwise the sensor stays open.
    virtual SnapStatus Snap_CloseCamera() = 0;
};
