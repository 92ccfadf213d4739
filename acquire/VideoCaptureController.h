#pragma once
// What the Video Capture dialog does, without its window: the device list (at most five), the
// stream of the chosen camera with the grabber and the live preview behind it, the capture state,
// the camera button (watcher and chip register) polled on the dialog's 400 ms timer, storing the
// captured frame with kind SRC_INTRACAMERA, and the teardown that every way out of the dialog
// passes through. Plain C++ on the user-interface thread; only the grabber's callback runs on the
// streaming thread.
//
// The capture library's graph is the video layer here: building the graph opens the device as a
// source, connecting the grabber starts the stream with the grabber and the preview as its
// consumers, and stopping the graph stops the stream and joins its thread.

#include "acquire/CamButtonWatcher.h"
#include "acquire/SampleGrabber.h"
#include "platform/cambutton/CamChipRegister.h"
#include "platform/dib/Dib.h"
#include "platform/video/PreviewBuffer.h"
#include "platform/video/VideoBackend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CPatientContext;

// Shown when a captured frame could not be stored as a picture.
inline constexpr const char* kCaptureNotStoredMessage =
    "The captured picture could not be stored: the frame could not be read back, or the picture could "
    "not be written.";

struct VideoCaptureHooks {
    // Shows `text` in a message box with an OK button (user-interface thread).
    std::function<void(const std::string& text)> showMessage;
    // Runs on the streaming thread once a requested frame is in the file; posts the frame-written
    // notice to the dialog, which then calls StoreCapturedFrame. Must not block.
    std::function<void()> frameWritten;
};

class VideoCaptureController {
public:
    static constexpr int kTimerId = 1;
    static constexpr int kTimerPeriodMs = 400;

    // The devices come from `backend`, the button from `watcher` and `chip`; pictures go to the
    // current study of `context`. All of them outlive the controller. Registers with the grabber.
    VideoCaptureController(VideoBackend& backend, CCamButtonWatcher& watcher, CamChipRegister& chip,
                           CPatientContext& context, VideoCaptureHooks hooks,
                           std::string framePath = kCapturedFramePath);
    // Runs the teardown when the dialog did not (it ended before it was set up, or was destroyed).
    ~VideoCaptureController();
    VideoCaptureController(const VideoCaptureController&) = delete;
    VideoCaptureController& operator=(const VideoCaptureController&) = delete;

    // The dialog's own steps of its set-up: the language of every text it shows (read once when
    // it opens), and the size of the preview box in pixels.
    void SetLanguage(std::string language) { m_language = std::move(language); }
    const std::string& Language() const { return m_language; }
    void SetPreviewSize(std::int32_t width, std::int32_t height);

    // The set-up after the window's own: lists the devices; without one shows MSG_NO_CAMERA and
    // returns false (the dialog ends with kNoDeviceResult). Otherwise builds the graph of the
    // camera CurVideoCamera names (the first when it names none of the list), takes the picture
    // limit of the current study, initialises the chip's register library and clears the button
    // register. The dialog then starts timer 1.
    bool OnInitDialog();
    // The teardown (once, however the dialog ends): the graph released (a frame written meanwhile
    // is stored first), then the register library released, the watcher stopped, the device list
    // cleared, the grabber unregistered; VideoMaximized written as 1 or 0.
    void OnClose(bool maximised);
    bool IsClosed() const { return m_closed; }

    // Lists up to five devices; their names in list order.
    std::vector<std::string> EnumerateDevices();
    // The entry a stored CurVideoCamera selects among `count` devices: 0 when it is not below the count.
    static int ChooseDevice(int stored, int count);
    // Opens device `index` (0 when not below the count) and connects the grabber, then restarts
    // the button watcher. Any previous graph is released first.
    void BuildGraph(int index);
    // Starts the stream with `format` when given (else as the device stands); false when it did
    // not start (the timer tries again until the graph is stopped).
    bool ConnectGrabber(const std::optional<VideoFormat>& format);
    // Stops the stream and joins its thread. Then a frame already written is stored, and a request
    // whose frame never came goes back to idle, so no capture is lost or left hanging.
    void StopGraph();
    // StopGraph, then the device is closed.
    void ReleaseGraph();

    // A device chosen in the list: written to CurVideoCamera, and its graph built.
    void OnSelchangeDevice(int index);
    // The Capture button (and a press of the camera's button): a capture is requested while none
    // is in flight, the stream runs and the study is below its limit; at the limit MSG_MAX_PICNUM.
    void OnCapture();
    // Timer 1: runs a stream whose start failed (or that ended by itself), then takes a press of the camera's
    // button (the watcher's flag or the chip's register; the register is cleared for every press taken,
    // refused ones included). It does nothing while one of its own message boxes is open, so a
    // box is never opened inside another.
    void OnTimer();
    // The frame-written notice: loads the frame file, stores it as a new picture, rebuilds the
    // preview picture; then the state is idle and the button register cleared.
    void StoreCapturedFrame();

    // Format setting: only while the stream runs. Begin stops it (true when it did); End starts
    // it again with the chosen format, or with the one in use when none was chosen.
    bool BeginFormatSetting();
    void EndFormatSetting(const std::optional<VideoFormat>& chosen);

    bool IsGraphRunning() const { return m_graphRunning; }
    // The open device, or null.
    VideoSource* Source() const { return m_source.get(); }
    const std::shared_ptr<PreviewBuffer>& Preview() const { return m_preview; }
    CSampleGrabberCB& Grabber() { return *m_grabber; }
    CaptureState State() const { return m_grabber->State(); }
    int DeviceCount() const { return static_cast<int>(m_devices.size()); }
    // The names of the devices listed, in list order.
    std::vector<std::string> DeviceNames() const;
    // The list entry whose graph was built last, or -1.
    int CurrentDevice() const { return m_currentDevice; }
    std::int32_t PictureLimit() const { return m_pictureLimit; }
    const CDib& FramePicture() const { return m_framePicture; }
    const CDib& PreviewPicture() const { return m_previewPicture; }

private:
    std::string Text(const char* key) const;
    void ShowMessage(const std::string& text);
    void StartStream();
    // The teardown of OnClose, without the setting.
    void Teardown();

    VideoBackend& m_backend;
    CCamButtonWatcher& m_watcher;
    CamChipRegister& m_chip;
    CPatientContext& m_context;
    VideoCaptureHooks m_hooks;
    std::shared_ptr<CSampleGrabberCB> m_grabber; // shared with the streaming thread's callback
    std::shared_ptr<PreviewBuffer> m_preview;

    std::string m_language;
    std::int32_t m_pictureLimit = 20;
    std::int32_t m_previewWidth = 0;
    std::int32_t m_previewHeight = 0;
    CDib m_framePicture;
    CDib m_previewPicture;

    std::vector<VideoDeviceInfo> m_devices;
    int m_currentDevice = -1;
    std::unique_ptr<VideoSource> m_source;
    bool m_graphRunning = false;
    bool m_streamWanted = false; // connected and not stopped on purpose: the timer keeps it running
    bool m_registerOpen = false; // etLib2_Init was called
    bool m_messageOpen = false;
    bool m_closed = false;
};
