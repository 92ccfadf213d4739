#pragma once
// A simulated X-ray sensor: it opens, reports a settable id, accepts the settings, and after
// being armed reports a frame ready once it has been polled a set number of times. Frames come
// in turn from a folder of raw big-endian 16-bit files, from frames a test hands over, or from a
// generated phantom. Failures can be programmed per operation, and every call is logged.
// Thread-safe, although the workstation calls it from one thread only.

#include "platform/xray/XraySensor.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class SimXraySensor final : public XraySensor {
public:
    // Operations whose outcome can be programmed.
    enum class Operation { Open, Acquire, Load, Close };
    // A failure count that never runs out (until programmed again).
    static constexpr int kAlways = -1;

    // An id with leading zeros, as real sensors report them.
    static constexpr const char* kDefaultSensorId = "000120735";
    // The phantom by default: a frame of 910 x 1450 samples with 360 bytes after them.
    static constexpr int kPhantomWidth = 910;
    static constexpr int kPhantomHeight = 1450;
    static constexpr std::size_t kPhantomPadBytes = 360;
    static constexpr int kDefaultPollsUntilReady = 2;

    // One logged call: the operation's name, its argument when it takes a number (the room of
    // the buffer for the id and the frame), and its result.
    struct Call {
        std::string name;
        std::optional<std::int64_t> argument;
        SnapStatus result = kSnapOk;
    };

    SimXraySensor();

    void SetSensorId(std::string id);
    // Frames are the regular files of `folder` in name order, read at each load.
    void SetFrameFolder(std::string folder);
    // Frames as raw bytes, delivered in turn.
    void SetFrames(std::vector<std::vector<std::uint8_t>> frames);
    // Frames are the generated phantom of this size (the default).
    void UsePhantom(int width, int height, std::size_t padBytes = 0);
    // GetImageState reports the frame ready at this poll after arming (1: the first poll).
    void SetPollsUntilReady(int polls);
    // The next `count` calls of `op` fail (kAlways: every call, 0: none).
    void FailNext(Operation op, int count = 1);
    // LoadRawImage reports this byte count in place of the frame's own (a misreporting sensor).
    void SetReportedByteCount(std::optional<std::uint32_t> count);

    std::vector<Call> Calls() const;
    // The calls as "name(argument)" texts, e.g. "SnapCmd_SetTimeout(20)", "Snap_OpenCamera()".
    std::vector<std::string> CallLog() const;
    void ClearCallLog();

    bool IsOpen() const;
    bool IsArmed() const;
    std::optional<std::int32_t> TimingMode() const;
    std::optional<std::int32_t> ThresholdLevel() const;
    std::optional<std::int32_t> Timeout() const;
    int AutoDarkOffsetCount() const;
    int FramesDelivered() const;

    SnapStatus Snap_OpenCamera() override;
    SnapStatus SnapCmd_GetSensorID(std::span<char> buffer) override;
    SnapStatus SnapCmd_SetTimingMode(std::int32_t mode) override;
    SnapStatus SnapCmd_SetThresholdLevel(std::int32_t level) override;
    SnapStatus SnapCmd_SetTimeout(std::int32_t seconds) override;
    SnapStatus SnapCmd_AutoDarkOffset() override;
    SnapStatus SnapCmd_AcquireImage() override;
    SnapStatus SnapCmd_GetImageState() override;
    SnapStatus Snap_LoadRawImage(std::uint8_t* buffer, std::uint32_t* byteCount) override;
    SnapStatus SnapCmd_AcquisitionCancel() override;
    SnapStatus Snap_CloseCamera() override;

private:
    enum class Source { Phantom, Folder, Frames };

    SnapStatus Log(const char* name, std::optional<std::int64_t> argument, SnapStatus result);
    bool TakeFailure(Operation op);
    // A setting the sensor takes only while open; logged either way.
    SnapStatus SetWhileOpen(const char* name, std::optional<std::int32_t>& setting, std::int32_t value);
    // Copies the current frame into `buffer` (room `room`); the frame's size or a status.
    SnapStatus CopyFrame(std::uint8_t* buffer, std::uint32_t room, std::uint32_t& size);
    SnapStatus CopyFolderFrame(std::uint8_t* buffer, std::uint32_t room, std::uint32_t& size);
    static SnapStatus CopyBytes(const std::vector<std::uint8_t>& frame, std::uint8_t* buffer,
                                std::uint32_t room, std::uint32_t& size);

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::map<Operation, int> m_failures;

    std::string m_sensorId = kDefaultSensorId;
    Source m_source = Source::Phantom;
    std::string m_folder;
    std::vector<std::vector<std::uint8_t>> m_frames;
    int m_phantomWidth = kPhantomWidth;
    int m_phantomHeight = kPhantomHeight;
    std::size_t m_phantomPad = kPhantomPadBytes;
    std::vector<std::uint8_t> m_phantom; // generated on first use
    int m_pollsUntilReady = kDefaultPollsUntilReady;
    std::optional<std::uint32_t> m_reportedCount;

    bool m_open = false;
    bool m_armed = false;
    int m_polls = 0;
    std::size_t m_nextFrame = 0;
    int m_delivered = 0;
    std::optional<std::int32_t> m_timingMode;
    std::optional<std::int32_t> m_threshold;
    std::optional<std::int32_t> m_timeout;
    int m_autoDarkOffsets = 0;
};
