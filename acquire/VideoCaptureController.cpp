#include "acquire/VideoCaptureController.h"

#include "acquire/CamButtonRegister.h"
#include "acquire/PictureLimit.h"
#include "acquire/StoreNewImage.h"
#include "records/PatientContext.h"
#include "services/ImageSource.h"
#include "settings/Settings.h"

#include <unistd.h>

VideoCaptureController::VideoCaptureController(VideoBackend& backend, CCamButtonWatcher& watcher,
                                               CamChipRegister& chip, CPatientContext& context,
                                               VideoCaptureHooks hooks, std::string framePath)
    : m_backend(backend), m_watcher(watcher), m_chip(chip), m_context(context), m_hooks(std::move(hooks)),
      m_grabber(std::make_shared<CSampleGrabberCB>(std::move(framePath))),
      m_preview(std::make_shared<PreviewBuffer>()) {
    // Registered before any stream exists, so the callback never sees a half-built dialog.
    m_grabber->Register([frameWritten = m_hooks.frameWritten] {
        if (frameWritten)
            frameWritten();
    });
}

VideoCaptureController::~VideoCaptureController() {
    // Ended without the dialog's close (no device, or destroyed): nothing may outlive it.
    if (!m_closed)
        Teardown();
}

void VideoCaptureController::SetPreviewSize(std::int32_t width, std::int32_t height) {
    m_previewWidth = width;
    m_previewHeight = height;
}

std::string VideoCaptureController::Text(const char* key) const {
    return LoadUiText(m_language, key);
}

void VideoCaptureController::ShowMessage(const std::string& text) {
    // A box runs an event loop of its own, in which timer 1 goes on ticking.
    m_messageOpen = true;
    if (m_hooks.showMessage)
        m_hooks.showMessage(text);
    m_messageOpen = false;
}

bool VideoCaptureController::OnInitDialog() {
    if (EnumerateDevices().empty()) {
        ShowMessage(Text("MSG_NO_CAMERA"));
        return false;
    }
    BuildGraph(ChooseDevice(ReadIniInt("CurVideoCamera"), DeviceCount()));
    m_pictureLimit = CurrentStudyPictureLimit(m_context);
    m_chip.etLib2_Init();
    m_registerOpen = true;
    ResetCamButtonRegister(m_chip);
    return true;
}

void VideoCaptureController::OnClose(bool maximised) {
    if (m_closed)
        return;
    Teardown();
    WriteIniInt("VideoMaximized", maximised ? 1 : 0);
}

void VideoCaptureController::Teardown() {
    m_closed = true;
    // The stream stops first: a frame written meanwhile is stored, and the button register cleared
    // after it, while the register library is still open.
    ReleaseGraph();
    if (m_registerOpen) {
        m_chip.etLib2_Release();
        m_registerOpen = false;
    }
    m_watcher.Stop();
    m_devices.clear();
    m_grabber->Unregister();
}

std::vector<std::string> VideoCaptureController::EnumerateDevices() {
    m_devices = m_backend.EnumerateDevices();
    if (m_devices.size() > VideoBackend::kMaxDevices)
        m_devices.resize(VideoBackend::kMaxDevices);
    return DeviceNames();
}

std::vector<std::string> VideoCaptureController::DeviceNames() const {
    std::vector<std::string> names;
    for (const VideoDeviceInfo& device : m_devices)
        names.push_back(device.name);
    return names;
}

int VideoCaptureController::ChooseDevice(int stored, int count) {
    return stored >= 0 && stored < count ? stored : 0;
}

void VideoCaptureController::BuildGraph(int index) {
    ReleaseGraph();
    if (m_devices.empty())
        return;
    if (index < 0 || index >= DeviceCount())
        index = 0;
    m_currentDevice = index;
    m_source = m_backend.Open(m_devices[static_cast<std::size_t>(index)]);
    if (!m_source)
        return;
    ConnectGrabber(std::nullopt);
    // The button's worker is restarted with every graph that reaches its device.
    m_watcher.Start();
}

void VideoCaptureController::StartStream() {
    auto grabber = m_grabber;
    m_graphRunning = m_source->Start(
        [grabber](const VideoFrame& frame) { grabber->BufferCB(frame.sampleTime, frame); }, m_preview);
}

bool VideoCaptureController::ConnectGrabber(const std::optional<VideoFormat>& format) {
    if (!m_source)
        return false;
    if (m_source->IsRunning())
        StopGraph();
    if (format)
        m_source->SetFormat(*format); // a format the device refuses leaves the one in use
    m_streamWanted = true;
    StartStream();
    return m_graphRunning;
}

void VideoCaptureController::StopGraph() {
    if (m_source)
        m_source->Stop(); // joins the streaming thread: no frame is written after this
    m_graphRunning = false;
    m_streamWanted = false;
    m_preview->Clear();
    if (State() == CAPTURE_WRITTEN)
        StoreCapturedFrame();
    else
        m_grabber->Cancel();
}

void VideoCaptureController::ReleaseGraph() {
    StopGraph();
    m_source.reset();
}

void VideoCaptureController::OnSelchangeDevice(int index) {
    WriteIniInt("CurVideoCamera", static_cast<std::uint32_t>(index < 0 ? 0 : index));
    BuildGraph(index);
}

void VideoCaptureController::OnCapture() {
    if (State() != CAPTURE_IDLE || !m_graphRunning)
        return;
    if (m_context.GetImageCount() < static_cast<std::uint32_t>(m_pictureLimit))
        m_grabber->Request();
    else
        ShowMessage(Text("MSG_MAX_PICNUM"));
}

void VideoCaptureController::OnTimer() {
    if (m_messageOpen || m_closed)
        return;
    // A stream whose start failed, or that ended by itself (the device went away), is joined and
    // run again; not one stopped on purpose (while its format is chosen).
    if (m_source && m_streamWanted && !m_source->IsRunning()) {
        StopGraph();
        ConnectGrabber(std::nullopt);
    }
    // Both ways of the button are read, and the register cleared for every press it shows, so a
    // refused press is not taken again at the next tick.
    const bool watcherPress = m_watcher.Poll() != 0;
    const bool registerPress = IsCamButtonRegisterSet(m_chip);
    if (registerPress)
        ResetCamButtonRegister(m_chip);
    if (watcherPress || registerPress)
        OnCapture();
}

void VideoCaptureController::StoreCapturedFrame() {
    if (State() != CAPTURE_WRITTEN)
        return;
    const std::string& path = m_grabber->FramePath();
    bool stored = false;
    if (m_framePicture.Load(path)) {
        if (m_framePicture.GetBitCount() == 32)
            m_framePicture.ConvertFormat(24);
        stored = StoreNewImage(m_framePicture, SRC_INTRACAMERA, m_context);
        if (stored) {
            const CDib::Block& block = *m_framePicture.GetHandle();
            if (m_previewPicture.Create(block.data(), block.size()) && m_previewWidth > 0 &&
                m_previewHeight > 0)
                m_previewPicture.ChangeImageSize(m_previewWidth, m_previewHeight);
        }
    } else {
        // A frame that cannot be read back is discarded with its file.
        ::unlink(path.c_str());
    }
    m_grabber->Finish();
    ResetCamButtonRegister(m_chip);
    if (!stored)
        ShowMessage(kCaptureNotStoredMessage);
}

bool VideoCaptureController::BeginFormatSetting() {
    if (!m_graphRunning || !m_source)
        return false;
    StopGraph();
    return true;
}

void VideoCaptureController::EndFormatSetting(const std::optional<VideoFormat>& chosen) {
    if (!m_source)
        return;
    ConnectGrabber(chosen ? chosen : m_source->GetCurrentFormat());
}
