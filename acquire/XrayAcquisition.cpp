#include "acquire/XrayAcquisition.h"

#include "acquire/StoreNewImage.h"
#include "acquire/XrayBitmap.h"
#include "acquire/XrayCorrection.h"
#include "acquire/XrayCorrectionSettings.h"
#include "acquire/XrayFrameSize.h"
#include "platform/dib/Dib.h"
#include "platform/xray/NoXraySensor.h"
#include "records/PatientContext.h"
#include "services/ImageSource.h"
#include "settings/Settings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

namespace {

constexpr std::int32_t kTimingMode = 6;
constexpr int kArmAttempts = 10;
constexpr std::int32_t kDefaultThreshold = 1000;
constexpr std::int32_t kMaxThreshold = 4095;
constexpr std::int32_t kDefaultTimeout = 20;
constexpr std::int32_t kMinTimeout = 2;
constexpr std::int32_t kMaxTimeout = 50;

// The sensor delivers its samples big-endian, high byte first.
void ToHostOrder(std::span<std::uint16_t> samples) {
    for (std::uint16_t& sample : samples) {
        std::uint8_t bytes[2];
        std::memcpy(bytes, &sample, 2);
        sample = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    }
}

} // namespace

std::string SensorIdFromBuffer(std::span<const char> buffer) {
    const std::size_t room = std::min(buffer.size(), kSnapSensorIdBufferSize - 1);
    const std::string_view text(buffer.data(), ::strnlen(buffer.data(), room));
    const std::size_t first = text.find_first_not_of('0');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::int32_t SensorThresholdLevel(int stored) {
    return stored >= 0 && stored <= kMaxThreshold ? stored : kDefaultThreshold;
}

std::int32_t SensorTimeout(int stored) {
    return stored >= kMinTimeout && stored <= kMaxTimeout ? stored : kDefaultTimeout;
}

XrayAcquisition::XrayAcquisition(SensorFactory makeSensor, XrayAcquisitionHooks hooks)
    : m_makeSensor(std::move(makeSensor)), m_hooks(std::move(hooks)) {}

XrayAcquisition::XrayAcquisition(XraySensor& sensor, XrayAcquisitionHooks hooks)
    : m_sensor(&sensor), m_hooks(std::move(hooks)) {}

XrayAcquisition::~XrayAcquisition() = default;

XraySensor& XrayAcquisition::Sensor() {
    if (!m_sensor) {
        if (m_makeSensor)
            m_ownedSensor = m_makeSensor();
        if (!m_ownedSensor)
            m_ownedSensor = std::make_unique<NoXraySensor>();
        m_sensor = m_ownedSensor.get();
    }
    return *m_sensor;
}

bool XrayAcquisition::ModalWindowOpen() const {
    return m_hooks.modalWindowOpen && m_hooks.modalWindowOpen();
}

void XrayAcquisition::OpenXraySensor() {
    if (m_sensorOpen)
        return;
    XraySensor& sensor = Sensor();
    if (sensor.Snap_OpenCamera() != kSnapOk)
        return;

    std::array<char, kSnapSensorIdBufferSize> id{};
    sensor.SnapCmd_GetSensorID(id);
    m_sensorId = SensorIdFromBuffer(id);
    // The calibration files are named by this id. A failed write leaves an older id in the
    // settings; the correction takes the opened sensor's id from here, never from the file.
    WriteIniString("XraySensorID", m_sensorId);

    sensor.SnapCmd_SetTimingMode(kTimingMode);
    sensor.SnapCmd_SetThresholdLevel(SensorThresholdLevel(ReadIniInt("XrayThreslvl")));
    sensor.SnapCmd_SetTimeout(SensorTimeout(ReadIniInt("XrayTimeout")));
    if (ReadIniInt("XrayAutoDark") != 0)
        sensor.SnapCmd_AutoDarkOffset();
    m_sensorOpen = true;
}

void XrayAcquisition::CloseXraySensor() {
    if (!m_sensorOpen)
        return;
    // A failed close leaves the sensor counted as open.
    if (Sensor().Snap_CloseCamera() == kSnapOk)
        m_sensorOpen = false;
}

void XrayAcquisition::StartAcquisition() {
    // Started again while the sensor waits for an exposure (the blinking slot double-clicked): the
    // waiting request is cancelled, so that the next tick arms a sensor that is not armed.
    if (m_sensorOpen && m_armed)
        Sensor().SnapCmd_AcquisitionCancel();
    m_acquiring = true;
    m_armed = false;
    m_blinkPhase = false;
    OpenXraySensor();
}

bool XrayAcquisition::StopAcquisition() {
    if (!m_acquiring)
        return false;
    m_acquiring = false;
    if (m_sensorOpen && m_armed)
        Sensor().SnapCmd_AcquisitionCancel();
    m_armed = false;
    return true;
}

std::string XrayAcquisition::OnSourceXray() {
    if (StopAcquisition())
        return kXrayStoppedText;
    OpenXraySensor();
    if (!m_sensorOpen) {
        if (m_hooks.showMessage)
            m_hooks.showMessage(LoadUiText(ReadIniString("Language"), "MSG_NO_DSCTRL"));
        return {};
    }
    return g_curPatient.GetPatient().PatientID != 0 ? kXrayReadyWithPatientText : kXrayReadyText;
}

XrayTick XrayAcquisition::Tick(std::int32_t slotCount, std::uint32_t imageSource) {
    XrayTick tick;
    if (m_inTick)
        return tick; // the timer fired inside a nested event loop of this very tick
    m_inTick = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inTick};

    if (m_acquiring && imageSource == SRC_XRAY) {
        tick.reload = PollXrayAcquisition(slotCount);
        tick.blink = BlinkNextCell(slotCount);
        return tick;
    }
    // The acquisition ended, or the source changed under it: the timer stops and the slot turns
    // grey (the acquisition is ended first, so that the last blink is never a coloured one).
    tick.keepTimer = false;
    StopAcquisition();
    tick.blink = BlinkNextCell(slotCount);
    return tick;
}

bool XrayAcquisition::StudyHasRoom(std::int32_t slotCount) {
    if (g_curPatient.GetPatient().PatientID == 0 || !g_curPatient.GetCurrentStudy())
        return false;
    return slotCount > 0 && g_curPatient.GetImageCount() < static_cast<std::uint32_t>(slotCount);
}

bool XrayAcquisition::Arm() {
    XraySensor& sensor = Sensor();
    for (int attempt = 0; attempt < kArmAttempts; ++attempt) {
        if (sensor.SnapCmd_AcquireImage() == kSnapOk)
            return true;
    }
    return false;
}

bool XrayAcquisition::PollXrayAcquisition(std::int32_t slotCount) {
    if (!m_acquiring)
        return false;
    if (!m_sensorOpen) {
        OpenXraySensor();
        if (!m_sensorOpen)
            return false;
    }
    // No exposure while a dialog or a message box is open: the request is cancelled and made
    // again once it has closed.
    if (ModalWindowOpen()) {
        if (m_armed) {
            Sensor().SnapCmd_AcquisitionCancel();
            m_armed = false;
        }
        return false;
    }
    if (!m_armed) {
        // The image records decide, not the pictures the view could read: the sensor is never
        // armed for an exposure whose picture the study cannot take.
        if (!StudyHasRoom(slotCount)) {
            StopAcquisition();
            return false;
        }
        if (!Arm())
            return false;
        m_armed = true;
    }
    if (Sensor().SnapCmd_GetImageState() != kSnapOk)
        return false;
    return TakeFrame(slotCount);
}

bool XrayAcquisition::TakeFrame(std::int32_t slotCount) {
    std::vector<std::uint16_t> frame;
    try {
        frame.assign(kXrayFrameBufferSamples, 0);
    } catch (const std::bad_alloc&) {
        return false; // still armed; the next tick tries again
    }
    std::uint32_t byteCount = kXrayFrameBufferBytes;
    const SnapStatus loaded =
        Sensor().Snap_LoadRawImage(reinterpret_cast<std::uint8_t*>(frame.data()), &byteCount);
    // Taken or failed, the frame is gone from the sensor: the next tick arms it again.
    m_armed = false;
    // A load that reports no bytes delivered no frame.
    if (loaded != kSnapOk || byteCount == 0)
        return false;
    // A count beyond the buffer is the buffer: the swap and everything after it stay inside.
    byteCount = std::min(byteCount, kXrayFrameBufferBytes);
    ToHostOrder(std::span(frame).first(byteCount / 2));
    return StoreFrame(frame, byteCount, slotCount);
}

bool XrayAcquisition::StoreFrame(std::span<std::uint16_t> samples, std::uint32_t byteCount,
                                 std::int32_t slotCount) {
    XrayCorrectionSwitches switches = ReadXrayCorrectionSwitches();
    switches.sensorId = m_sensorId;
    CorrectXrayImage(samples, byteCount, switches);

    // The video capture writes a file of the same name: only a bitmap written by this frame is
    // stored, never one left from before.
    std::error_code ec;
    std::filesystem::remove(kXrayBitmapPath, ec);
    if (ec || !WriteXrayBitmap(samples, byteCount, kXrayBitmapPath))
        return false;
    CDib picture;
    if (!picture.Load(kXrayBitmapPath))
        return false;
    const bool stored = StoreNewImage(picture, SRC_XRAY);
    // The picture filled the last slot, or it could not be stored and the next one would be lost
    // the same way: no further exposure.
    if (!stored || !StudyHasRoom(slotCount))
        StopAcquisition();
    if (!stored && m_hooks.showMessage)
        m_hooks.showMessage(kXrayNotStoredMessage);
    return true;
}

std::optional<XrayBlink> XrayAcquisition::BlinkNextCell(std::int32_t slotCount) {
    if (g_curPatient.GetPatient().PatientID == 0)
        return std::nullopt;
    const std::uint32_t images = g_curPatient.GetImageCount();
    if (slotCount <= 0 || images >= static_cast<std::uint32_t>(slotCount))
        return std::nullopt;
    // The slot stays grey while a dialog is up.
    if (m_blinkPhase && ModalWindowOpen())
        return std::nullopt;

    std::uint32_t colour = kBlinkGrey;
    if (m_acquiring) {
        if (m_blinkPhase)
            colour = m_sensorOpen ? kBlinkSensorOpen : kBlinkSensorClosed;
        m_blinkPhase = !m_blinkPhase;
    }
    return XrayBlink{static_cast<int>(images), colour};
}
