/*
 * Simulates the sensor library call by call: every setter, inspector and Snap operation takes
 * m_mutex, and each Snap operation except open and close refuses with kSnapNotOpen when closed.
 * Open, acquire, load and close consult the programmed failures, and every operation records
 * itself through Log. A frame needs AcquireImage, then GetImageState until kSnapOk, then
 * LoadRawImage, which disarms the sensor and copies the frame at m_nextFrame from the source
 * chosen by the last SetFrameFolder, SetFrames or UsePhantom call. The inspectors and the call log
 * read the same state under the lock.
 */
#include "platform/xray/SimXraySensor.h"

#include "platform/fileio/InputFile.h"
#include "platform/xray/XrayPhantom.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// A file larger than any frame is not read at all.
constexpr std::uintmax_t kMaxFrameFileBytes = 64u * 1024u * 1024u;

} // namespace

SimXraySensor::SimXraySensor() = default;

void SimXraySensor::SetSensorId(std::string id) {
    std::lock_guard lock(m_mutex);
    m_sensorId = std::move(id);
}

void SimXraySensor::SetFrameFolder(std::string folder) {
    std::lock_guard lock(m_mutex);
    m_source = Source::Folder;
    m_folder = std::move(folder);
    // Restarting at zero makes the next load deliver the folder's first file in name order.
    m_nextFrame = 0;
}

void SimXraySensor::SetFrames(std::vector<std::vector<std::uint8_t>> frames) {
    std::lock_guard lock(m_mutex);
    m_source = Source::Frames;
    m_frames = std::move(frames);
    m_nextFrame = 0;
}

void SimXraySensor::UsePhantom(int width, int height, std::size_t padBytes) {
    std::lock_guard lock(m_mutex);
    m_source = Source::Phantom;
    // The cached phantom is dropped only when the size or padding changes, so returning to the
    // phantom at the same size reuses the frame already generated.
    if (width != m_phantomWidth || height != m_phantomHeight || padBytes != m_phantomPad)
        m_phantom.clear();
    m_phantomWidth = width;
    m_phantomHeight = height;
    m_phantomPad = padBytes;
}

void SimXraySensor::SetPollsUntilReady(int polls) {
    std::lock_guard lock(m_mutex);
    // Values below 1 become 1, so at least one poll after arming is always needed before a load
    // succeeds.
    m_pollsUntilReady = std::max(polls, 1);
}

void SimXraySensor::FailNext(Operation op, int count) {
    std::lock_guard lock(m_mutex);
    // Any negative count becomes kAlways; a later call for the same operation replaces the
    // remaining count rather than adding to it.
    m_failures[op] = count < 0 ? kAlways : count;
}

void SimXraySensor::SetReportedByteCount(std::optional<std::uint32_t> count) {
    std::lock_guard lock(m_mutex);
    m_reportedCount = count;
}

std::vector<SimXraySensor::Call> SimXraySensor::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<std::string> SimXraySensor::CallLog() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> log;
    log.reserve(m_calls.size());
    for (const Call& call : m_calls) {
        std::string text = call.name;
        text += '(';
        // Calls without a numeric argument print as empty parentheses.
        if (call.argument)
            text += std::to_string(*call.argument);
        text += ')';
        log.push_back(std::move(text));
    }
    return log;
}

void SimXraySensor::ClearCallLog() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

bool SimXraySensor::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

bool SimXraySensor::IsArmed() const {
    std::lock_guard lock(m_mutex);
    return m_armed;
}

std::optional<std::int32_t> SimXraySensor::TimingMode() const {
    std::lock_guard lock(m_mutex);
    return m_timingMode;
}

std::optional<std::int32_t> SimXraySensor::ThresholdLevel() const {
    std::lock_guard lock(m_mutex);
    return m_threshold;
}

std::optional<std::int32_t> SimXraySensor::Timeout() const {
    std::lock_guard lock(m_mutex);
    return m_timeout;
}

int SimXraySensor::AutoDarkOffsetCount() const {
    std::lock_guard lock(m_mutex);
    return m_autoDarkOffsets;
}

int SimXraySensor::FramesDelivered() const {
    std::lock_guard lock(m_mutex);
    return m_delivered;
}

// Callers already hold m_mutex; Log does not lock, and returns the result so an operation can log
// and return in one statement.
SnapStatus SimXraySensor::Log(const char* name, std::optional<std::int64_t> argument, SnapStatus result) {
    m_calls.push_back(Call{name, argument, result});
    return result;
}

// Requires m_mutex held. No entry or a count of 0 means no failure; a positive count is used up
// one per call, while kAlways is never decremented and fails every call.
bool SimXraySensor::TakeFailure(Operation op) {
    const auto it = m_failures.find(op);
    if (it == m_failures.end() || it->second == 0)
        return false;
    if (it->second > 0)
        --it->second;
    return true;
}

SnapStatus SimXraySensor::Snap_OpenCamera() {
    std::lock_guard lock(m_mutex);
    // Open does not check whether the sensor is already open, so a repeated open succeeds again
    // and is logged each time.
    if (TakeFailure(Operation::Open))
        return Log("Snap_OpenCamera", std::nullopt, kSnapFailed);
    m_open = true;
    return Log("Snap_OpenCamera", std::nullopt, kSnapOk);
}

SnapStatus SimXraySensor::SnapCmd_GetSensorID(std::span<char> buffer) {
    std::lock_guard lock(m_mutex);
    // The buffer's size is logged as the argument even when the call is refused.
    const auto room = static_cast<std::int64_t>(buffer.size());
    if (!m_open)
        return Log("SnapCmd_GetSensorID", room, kSnapNotOpen);
    if (!buffer.empty()) {
        // One byte is kept for the terminator, so the id is cut to size - 1 characters; an empty
        // span gets nothing written yet still succeeds.
        const std::size_t n = std::min(m_sensorId.size(), buffer.size() - 1);
        std::memcpy(buffer.data(), m_sensorId.data(), n);
        buffer[n] = '\0';
    }
    return Log("SnapCmd_GetSensorID", room, kSnapOk);
}

SnapStatus SimXraySensor::SetWhileOpen(const char* name, std::optional<std::int32_t>& setting,
                                       std::int32_t value) {
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return Log(name, value, kSnapNotOpen);
    // Any value is stored unchecked.
    setting = value;
    return Log(name, value, kSnapOk);
}

SnapStatus SimXraySensor::SnapCmd_SetTimingMode(std::int32_t mode) {
    return SetWhileOpen("SnapCmd_SetTimingMode", m_timingMode, mode);
}

SnapStatus SimXraySensor::SnapCmd_SetThresholdLevel(std::int32_t level) {
    return SetWhileOpen("SnapCmd_SetThresholdLevel", m_threshold, level);
}

SnapStatus SimXraySensor::SnapCmd_SetTimeout(std::int32_t seconds) {
    return SetWhileOpen("SnapCmd_SetTimeout", m_timeout, seconds);
}

SnapStatus SimXraySensor::SnapCmd_AutoDarkOffset() {
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return Log("SnapCmd_AutoDarkOffset", std::nullopt, kSnapNotOpen);
    ++m_autoDarkOffsets;
    return Log("SnapCmd_AutoDarkOffset", std::nullopt, kSnapOk);
}

SnapStatus SimXraySensor::SnapCmd_AcquireImage() {
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return Log("SnapCmd_AcquireImage", std::nullopt, kSnapNotOpen);
    // A programmed failure is consumed only while open, since the not-open check comes first.
    if (TakeFailure(Operation::Acquire))
        return Log("SnapCmd_AcquireImage", std::nullopt, kSnapFailed);
    // Each request waits for a new exposure.
    m_armed = true;
    // Re-arming while armed restarts the poll count, so a ready state already reached is lost.
    m_polls = 0;
    return Log("SnapCmd_AcquireImage", std::nullopt, kSnapOk);
}

SnapStatus SimXraySensor::SnapCmd_GetImageState() {
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return Log("SnapCmd_GetImageState", std::nullopt, kSnapNotOpen);
    if (!m_armed)
        return Log("SnapCmd_GetImageState", std::nullopt, kSnapNotReady);
    // The count stops at the threshold; e.g. with 2 polls until ready, the first poll gives
    // kSnapNotReady and the second and every later one give kSnapOk.
    if (m_polls < m_pollsUntilReady)
        ++m_polls;
    return Log("SnapCmd_GetImageState", std::nullopt, m_polls >= m_pollsUntilReady ? kSnapOk : kSnapNotReady);
}

SnapStatus SimXraySensor::Snap_LoadRawImage(std::uint8_t* buffer, std::uint32_t* byteCount) {
    std::lock_guard lock(m_mutex);
    // The byte count on entry is logged as the buffer's room; a null count is logged without an
    // argument.
    const std::optional<std::int64_t> room =
        byteCount ? std::optional<std::int64_t>(*byteCount) : std::nullopt;
    if (!m_open)
        return Log("Snap_LoadRawImage", room, kSnapNotOpen);
    if (buffer == nullptr || byteCount == nullptr)
        return Log("Snap_LoadRawImage", room, kSnapFailed);
    // An armed sensor still refuses the load until GetImageState has been polled up to the
    // threshold.
    if (!m_armed || m_polls < m_pollsUntilReady)
        return Log("Snap_LoadRawImage", room, kSnapNotReady);
    // Whatever happens now, the exposure is taken: the next frame needs a new request.
    m_armed = false;
    m_polls = 0;
    // A programmed Load failure comes after disarming, so it costs the exposure, but it returns
    // before m_nextFrame advances.
    if (TakeFailure(Operation::Load))
        return Log("Snap_LoadRawImage", room, kSnapFailed);
    std::uint32_t size = 0;
    const SnapStatus status = CopyFrame(buffer, *byteCount, size);
    // On kSnapBufferTooSmall or kSnapFailed, *byteCount keeps its entry value.
    if (status != kSnapOk) {
        ++m_nextFrame; // a bad frame file does not block the ones after it
        return Log("Snap_LoadRawImage", room, status);
    }
    *byteCount = m_reportedCount.value_or(size);
    ++m_nextFrame;
    ++m_delivered;
    return Log("Snap_LoadRawImage", room, kSnapOk);
}

SnapStatus SimXraySensor::SnapCmd_AcquisitionCancel() {
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return Log("SnapCmd_AcquisitionCancel", std::nullopt, kSnapNotOpen);
    m_armed = false;
    m_polls = 0;
    return Log("SnapCmd_AcquisitionCancel", std::nullopt, kSnapOk);
}

SnapStatus SimXraySensor::Snap_CloseCamera() {
    std::lock_guard lock(m_mutex);
    // A failed close leaves the open and armed state untouched.
    if (TakeFailure(Operation::Close))
        return Log("Snap_CloseCamera", std::nullopt, kSnapFailed);
    m_open = false;
    m_armed = false;
    m_polls = 0;
    return Log("Snap_CloseCamera", std::nullopt, kSnapOk);
}

SnapStatus SimXraySensor::CopyBytes(const std::vector<std::uint8_t>& frame, std::uint8_t* buffer,
                                    std::uint32_t room, std::uint32_t& size) {
    // An empty frame is a failure rather than a zero-byte success.
    if (frame.empty())
        return kSnapFailed;
    // A frame larger than the room is refused before any byte is written.
    if (frame.size() > room)
        return kSnapBufferTooSmall;
    std::memcpy(buffer, frame.data(), frame.size());
    size = static_cast<std::uint32_t>(frame.size());
    return kSnapOk;
}

SnapStatus SimXraySensor::CopyFrame(std::uint8_t* buffer, std::uint32_t room, std::uint32_t& size) {
    switch (m_source) {
    case Source::Frames:
        if (m_frames.empty())
            return kSnapFailed;
        // The index wraps so the frames repeat in turn; e.g. 3 frames with m_nextFrame 4 deliver
        // frame 1.
        return CopyBytes(m_frames[m_nextFrame % m_frames.size()], buffer, room, size);
    case Source::Folder:
        return CopyFolderFrame(buffer, room, size);
    case Source::Phantom:
        break;
    }
    // The phantom is generated on the first load after UsePhantom or a size change, then copied
    // unchanged each time.
    if (m_phantom.empty())
        m_phantom = XrayPhantom::Generate(m_phantomWidth, m_phantomHeight, m_phantomPad);
    return CopyBytes(m_phantom, buffer, room, size);
}

SnapStatus SimXraySensor::CopyFolderFrame(std::uint8_t* buffer, std::uint32_t room, std::uint32_t& size) {
    // The folder is listed at each load, so frames can be added while the sensor is open.
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // Errors arrive through ec instead of exceptions; the loop stops at the first one, and any
    // error fails the load even if some files were already listed.
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    }
    if (ec || files.empty())
        return kSnapFailed;
    // Sorting the paths gives name order, since the directory iterator's order is unspecified.
    std::sort(files.begin(), files.end());
    // The count and order are taken anew at each load, so files added or removed between loads
    // shift which file an index reaches.
    const std::filesystem::path& file = files[m_nextFrame % files.size()];
    // Only a regular file is read: one replaced by a named pipe since the listing is never waited on.
    fileio::InputFile in(file.string());
    const std::uint64_t fileSize = in.Size();
    // Empty files and files over 64 MiB fail before the room check, so they never yield
    // kSnapBufferTooSmall.
    if (!in.Ok() || fileSize == 0 || fileSize > kMaxFrameFileBytes)
        return kSnapFailed;
    if (fileSize > room)
        return kSnapBufferTooSmall;
    // A read shorter than the size taken beforehand fails the load.
    if (in.Read(buffer, static_cast<std::size_t>(fileSize)) != static_cast<long long>(fileSize))
        return kSnapFailed;
    size = static_cast<std::uint32_t>(fileSize);
    return kSnapOk;
}
