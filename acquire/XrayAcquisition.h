#pragma once
// The X-ray acquisition: the sensor's opening and settings, and the steps that timer 6 of the
// picture view runs, every 600 ms, while the user fills the empty slots of the current study one
// exposure after another. Each frame is loaded, brought into host byte order, corrected, windowed
// into ./vcap_t.bmp and stored as a new picture; the tick asks the view to reload, and the sensor
// is armed again until the study's layout is full or the acquisition is stopped. The first empty slot
// blinks meanwhile: grey, then dark green (sensor open) or dark red (sensor closed).
//
// Plain C++ on the user-interface thread. The view keeps the timer and paints the blinking slot;
// this class decides everything else. The modal test and the message box come in as hooks, so
// tests drive every step without a screen and without waiting.

#include "platform/xray/XraySensor.h"
#include "services/XrayAcquisitionService.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

// What the acquisition asks of the program around it.
struct XrayAcquisitionHooks {
    // True while a modal dialog or a message box of the program is open (no exposure then).
    std::function<bool()> modalWindowOpen;
    // Shows `text` in a message box with an OK button.
    std::function<void(const std::string& text)> showMessage;
};

// Status texts of the X-ray source command.
inline constexpr const char* kXrayStoppedText = " Stop grabbing pictures.";
inline constexpr const char* kXrayReadyText = " X-ray initialized.";
inline constexpr const char* kXrayReadyWithPatientText =
    " X-ray initialized. Please double click to acquire pictures.";
// Shown when an exposure's picture could not be stored; the acquisition has ended.
inline constexpr const char* kXrayNotStoredMessage =
    "The X-ray picture could not be stored. The acquisition is stopped.";

// The colours of the blinking slot (0xRRGGBB): light grey, dark green (sensor open), dark red.
inline constexpr std::uint32_t kBlinkGrey = 0xC0C0C0;
inline constexpr std::uint32_t kBlinkSensorOpen = 0x004000;
inline constexpr std::uint32_t kBlinkSensorClosed = 0x400000;

// The sensor id as the sensor reports it in its 20-character buffer (up to the first NUL, at
// most 19 characters) without its leading zeros; an id of zeros only gives the empty text.
std::string SensorIdFromBuffer(std::span<const char> buffer);
// The threshold level sent to the sensor for a stored XrayThreslvl: 0 to 4095 as it is, else 1000.
std::int32_t SensorThresholdLevel(int stored);
// The time-out sent for a stored XrayTimeout: 2 to 50 as it is, else 20.
std::int32_t SensorTimeout(int stored);

class XrayAcquisition final : public XrayAcquisitionService {
public:
    using SensorFactory = std::function<std::unique_ptr<XraySensor>()>;

    // The sensor is made by `makeSensor` when it is first needed (the device settings are read
    // from the program's folder, the working directory once the program has started).
    XrayAcquisition(SensorFactory makeSensor, XrayAcquisitionHooks hooks);
    // A sensor that stays the caller's and outlives this object.
    XrayAcquisition(XraySensor& sensor, XrayAcquisitionHooks hooks);
    ~XrayAcquisition() override;

    XrayAcquisition(const XrayAcquisition&) = delete;
    XrayAcquisition& operator=(const XrayAcquisition&) = delete;

    // XrayAcquisitionService.
    void OpenXraySensor() override;
    bool IsSensorOpen() const override { return m_sensorOpen; }
    void CloseXraySensor() override;
    void StartAcquisition() override;
    bool StopAcquisition() override;
    bool IsAcquiring() const override { return m_acquiring; }
    XrayTick Tick(std::int32_t slotCount, std::uint32_t imageSource) override;
    std::string OnSourceXray() override;

    // One poll step: opens a closed sensor, cancels an armed request while a modal window is open,
    // arms the sensor while the study has room for another picture (otherwise the acquisition
    // ends), and takes and stores a frame that is ready. A picture that cannot be stored ends the
    // acquisition with a message. True when a picture was stored or tried: the view is to reload.
    // `slotCount`: the slots of the view's layout.
    bool PollXrayAcquisition(std::int32_t slotCount);
    // One blink step: the first empty slot (at the study's image count) and its colour; none with
    // no patient, no empty slot, or while a modal window keeps the slot grey.
    std::optional<XrayBlink> BlinkNextCell(std::int32_t slotCount);

    bool IsArmed() const { return m_armed; }
    // The id of the sensor opened last, as written to XraySensorID; its calibration files are used.
    const std::string& OpenedSensorId() const { return m_sensorId; }

private:
    XraySensor& Sensor();
    bool ModalWindowOpen() const;
    // The current study may take another picture: a patient and a study are current and the
    // study's image records are fewer than the view's slots.
    static bool StudyHasRoom(std::int32_t slotCount);
    // Arms the sensor: up to 10 calls, stopping at the first that succeeds.
    bool Arm();
    // Takes the ready frame and stores it; the sensor is no longer armed afterwards. True when a
    // picture was stored or tried.
    bool TakeFrame(std::int32_t slotCount);
    bool StoreFrame(std::span<std::uint16_t> samples, std::uint32_t byteCount, std::int32_t slotCount);

    SensorFactory m_makeSensor;
    std::unique_ptr<XraySensor> m_ownedSensor;
    XraySensor* m_sensor = nullptr;
    XrayAcquisitionHooks m_hooks;

    bool m_sensorOpen = false;
    bool m_acquiring = false;
    bool m_armed = false;
    bool m_blinkPhase = false;
    // A tick is running: a nested event loop inside it (a message box of a failed store) must not
    // run another one.
    bool m_inTick = false;
    std::string m_sensorId;
};
