#pragma once
// The modal Video Capture dialog (template 172): the live picture of the chosen camera, Capture and
// the camera's button storing frames as new pictures of the current study, the last one shown in
// the preview box, and the device and format settings. Everything but the window is the
// VideoCaptureController's; the dialog wires its controls and its 400 ms timer to it and paints.
//
// Every way out (Close Dialog, the window's close, Enter, Escape, an end code) passes through one
// teardown, OnClose, so that no stream, button worker or registration outlives the dialog.

#include "acquire/VideoCaptureController.h"

#include <QDialog>
#include <QRect>
#include <QTimer>

class CCamButtonWatcher;
class CPatientContext;
class CamChipRegister;
class PreviewBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class VideoArea;
class VideoBackend;

class CVideoCaptureDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 172;
    // Control ids of the template.
    static constexpr int kIdDeviceList = 1001;
    static constexpr int kIdDeviceSetting = 1007;
    static constexpr int kIdFormatSetting = 1008;
    static constexpr int kIdCloseDialog = 1009;
    static constexpr int kIdCapture = 1010;
    static constexpr int kIdVideoArea = 1011;
    static constexpr int kIdDeviceGroup = 1166;
    static constexpr int kIdCaptureGroup = 1167;
    static constexpr int kIdPreviewBox = -1; // the unnamed static

    // Nothing is opened before exec. The devices come from `backend`, the button from `watcher` and
    // `chip`, pictures go to `context`'s current study; all of them outlive the dialog.
    CVideoCaptureDlg(QWidget* parent, VideoBackend& backend, CCamButtonWatcher& watcher,
                     CamChipRegister& chip, CPatientContext& context);
    ~CVideoCaptureDlg() override;

    // OnInitDialog, then the modal loop; kNoDeviceResult (after MSG_NO_CAMERA) without a camera.
    int exec() override;
    // The opening: texts, the window state of VideoMaximized, the devices, the graph, the button
    // register and timer 1. False when the dialog ended at once (no camera).
    bool OnInitDialog();
    // The caption and the four button texts in the language of the setting Language.
    void LoadTexts();

    void OnSelchangeDevice(int index);
    void OnDeviceSetting();
    void OnFormatSetting();
    // Close Dialog: the window is asked to close, as its close command would.
    void OnCloseButton();
    void OnCapture();
    void OnTimer();
    // Places the video area: maximised, narrowed to about 4:3 within the client area; otherwise
    // where the template puts it.
    void OnSize();
    // The teardown, once: timer 1 stopped, the live picture disconnected, then the controller's
    // teardown (VideoMaximized written).
    void OnClose();
    // Every end of the dialog.
    void done(int result) override;

    VideoCaptureController& Controller() { return m_controller; }
    VideoArea* Video() const { return m_video; }
    PreviewBox* Preview() const { return m_previewBox; }
    const QTimer& Timer() const { return m_timer; }
    // The video area of the template, in client pixels.
    QRect TemplateVideoArea() const { return m_templateVideoArea; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The frame-written notice, posted by the streaming thread.
    void OnFrameWritten();

    VideoCaptureController m_controller;
    QComboBox* m_deviceList = nullptr;
    QPushButton* m_deviceSetting = nullptr;
    QPushButton* m_formatSetting = nullptr;
    QPushButton* m_closeDialog = nullptr;
    QPushButton* m_capture = nullptr;
    QGroupBox* m_deviceGroup = nullptr;
    QGroupBox* m_captureGroup = nullptr;
    PreviewBox* m_previewBox = nullptr;
    VideoArea* m_video = nullptr;
    QRect m_templateVideoArea;
    QTimer m_timer;
    bool m_closed = false;
};
