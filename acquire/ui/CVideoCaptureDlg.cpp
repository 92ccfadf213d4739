/*
 * Builds the resizable Video Capture dialog from its template: a device group with the camera list
 * and two setting buttons, a capture group with the preview box and the Capture and Close buttons,
 * and the live video area to the right. Each action goes to the VideoCaptureController. A QTimer
 * calls the controller's OnTimer every kTimerPeriodMs and repaints the video, and frames written
 * on the streaming thread reach OnFrameWritten as queued calls that store the frame and refresh
 * the preview box. OnInitDialog must succeed before the list is filled, the video connected and
 * the timer started; OnClose undoes these once, from done.
 */
#include "acquire/ui/CVideoCaptureDlg.h"

#include "acquire/VideoAreaLayout.h"
#include "acquire/ui/DialogTemplate.h"
#include "acquire/ui/VideoCaptureViews.h"
#include "acquire/ui/VideoSettingsDialogs.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/video/VideoSource.h"
#include "services/PictureActions.h"
#include "settings/Settings.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The callback is copied into each posted call, so every written frame gives one OnFrameWritten on
// the dialog's thread.
VideoCaptureHooks DialogHooks(QObject* dialog, std::function<void()> onFrameWritten) {
    VideoCaptureHooks hooks;
    hooks.showMessage = [](const std::string& text) { ui::ShowMessageBox(text, ui::MsgButtons::Ok); };
    // Streaming thread: the notice reaches the dialog as a posted event.
    hooks.frameWritten = [dialog, onFrameWritten = std::move(onFrameWritten)] {
        QMetaObject::invokeMethod(dialog, onFrameWritten, Qt::QueuedConnection);
    };
    return hooks;
}

} // namespace

CVideoCaptureDlg::CVideoCaptureDlg(QWidget* parent, VideoBackend& backend, CCamButtonWatcher& watcher,
                                   CamChipRegister& chip, CPatientContext& context)
    : QDialog(parent),
      m_controller(backend, watcher, chip, context, DialogHooks(this, [this] { OnFrameWritten(); })) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    const DialogTemplate layout(*this, kTemplateId, QStringLiteral("Video Capture"));
    const auto place = [&](QWidget* widget, int id, int x, int y, int w, int h) {
        layout.Place(widget, id, x, y, w, h);
    };
    // The template size is also the minimum: the dialog can grow but not shrink below it.
    const QSize size = layout.Pixels(513, 300);
    resize(size);
    setMinimumSize(size);

    // The device part on the left, the capture part below it, the live video to the right.
    m_deviceGroup = new QGroupBox(this);
    place(m_deviceGroup, kIdDeviceGroup, 7, 4, 113, 84);
    m_deviceList = new QComboBox(this);
    place(m_deviceList, kIdDeviceList, 13, 16, 101, 14);
    m_deviceSetting = new QPushButton(QStringLiteral("Device Setting"), this);
    place(m_deviceSetting, kIdDeviceSetting, 13, 40, 101, 16);
    m_formatSetting = new QPushButton(QStringLiteral("Format Setting"), this);
    place(m_formatSetting, kIdFormatSetting, 13, 63, 101, 16);

    m_captureGroup = new QGroupBox(this);
    place(m_captureGroup, kIdCaptureGroup, 7, 92, 113, 201);
    m_previewBox = new PreviewBox(this, m_controller.PreviewPicture());
    place(m_previewBox, kIdPreviewBox, 10, 104, 106, 80);
    m_capture = new QPushButton(QStringLiteral("Capture"), this);
    place(m_capture, kIdCapture, 13, 194, 101, 24);
    m_closeDialog = new QPushButton(QStringLiteral("Close Dialog"), this);
    place(m_closeDialog, kIdCloseDialog, 13, 268, 101, 18);

    m_video = new VideoArea(this, m_controller.Preview(), [this] { return m_controller.IsGraphRunning(); });
    place(m_video, kIdVideoArea, 126, 7, 380, 286);
    m_video->setEnabled(false);
    // The template's video rectangle is kept before any resize; OnSize always starts from it
    // rather than from the current geometry, so successive resizes do not build on each other.
    m_templateVideoArea = m_video->geometry();
    m_controller.SetPreviewSize(m_previewBox->width() - 2, m_previewBox->height() - 2);

    // Enter ends the dialog, as the template's OK would; no button takes it over.
    for (QPushButton* button : {m_deviceSetting, m_formatSetting, m_closeDialog, m_capture}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_deviceList, &QComboBox::activated, this,
            ui::Guarded([this](int index) { OnSelchangeDevice(index); }, "The camera choice"));
    connect(m_deviceSetting, &QPushButton::clicked, this,
            ui::Guarded([this] { OnDeviceSetting(); }, "Device Setting"));
    connect(m_formatSetting, &QPushButton::clicked, this,
            ui::Guarded([this] { OnFormatSetting(); }, "Format Setting"));
    // Close Dialog is the one button not wrapped in ui::Guarded.
    connect(m_closeDialog, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    connect(m_capture, &QPushButton::clicked, this, ui::Guarded([this] { OnCapture(); }, "Capture"));
    m_timer.setInterval(VideoCaptureController::kTimerPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, ui::Guarded([this] { OnTimer(); }, "The camera's button"));
}

// Stopping the timer and disconnecting the video here covers a dialog whose OnClose never ran.
CVideoCaptureDlg::~CVideoCaptureDlg() {
    m_timer.stop();
    m_video->Disconnect();
    // The controller's own destructor releases what a dialog that never closed still holds.
}

int CVideoCaptureDlg::exec() {
    if (!OnInitDialog())
        return kNoDeviceResult;
    return QDialog::exec();
}

bool CVideoCaptureDlg::OnInitDialog() {
    m_controller.SetLanguage(ReadIniString("Language"));
    LoadTexts();
    // A nonzero VideoMaximized setting opens the dialog maximised, on the parent's screen or else
    // the primary one.
    if (ReadIniInt("VideoMaximized") != 0) {
        // The work area as the normal geometry: the dialog fills the screen even where no window
        // manager carries out the maximised state.
        const QScreen* shown =
            parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (shown != nullptr)
            setGeometry(shown->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    // A failed controller start returns before the list, the video and the timer are touched; exec
    // then gives kNoDeviceResult.
    if (!m_controller.OnInitDialog())
        return false;
    m_deviceList->clear();
    for (const std::string& name : m_controller.DeviceNames())
        m_deviceList->addItem(Text(name));
    m_deviceList->setCurrentIndex(m_controller.CurrentDevice());
    m_video->Connect();
    m_timer.start();
    // Places the video area once the maximised geometry above has been applied.
    OnSize();
    return true;
}

void CVideoCaptureDlg::LoadTexts() {
    // Uses the language the controller was given in OnInitDialog, so SetLanguage must come first.
    const std::string& language = m_controller.Language();
    setWindowTitle(Text(LoadUiText(language, "VCAP_DIALOG")));
    m_deviceSetting->setText(Text(LoadUiText(language, "VCAP_DEVICE_CFG")));
    m_formatSetting->setText(Text(LoadUiText(language, "VCAP_FORMAT_CFG")));
    m_closeDialog->setText(Text(LoadUiText(language, "VCAP_CLOSE_DLG")));
    m_capture->setText(Text(LoadUiText(language, "VCAP_CAPTURE")));
}

void CVideoCaptureDlg::OnSelchangeDevice(int index) {
    m_controller.OnSelchangeDevice(index);
    m_video->update();
}

void CVideoCaptureDlg::OnDeviceSetting() {
    if (!m_controller.IsGraphRunning() || m_controller.Source() == nullptr)
        return;
    VideoControlsDlg frame(this, *m_controller.Source());
    frame.exec();
}

// The formats are read before BeginFormatSetting; once that succeeds, EndFormatSetting always
// follows with the dialog's choice, whatever exec returned.
void CVideoCaptureDlg::OnFormatSetting() {
    VideoSource* source = m_controller.Source();
    if (!m_controller.IsGraphRunning() || source == nullptr)
        return;
    std::vector<VideoFormat> formats = source->GetFormats();
    if (formats.empty())
        return;
    const std::optional<VideoFormat> current = source->GetCurrentFormat();
    if (!m_controller.BeginFormatSetting())
        return;
    VideoFormatDlg frame(this, std::move(formats), current);
    frame.exec();
    m_controller.EndFormatSetting(frame.Chosen());
    m_video->update();
}

void CVideoCaptureDlg::OnCloseButton() {
    // Queued so the close runs after the click's handler has returned, not inside the button's
    // clicked signal.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void CVideoCaptureDlg::OnCapture() {
    m_controller.OnCapture();
}

void CVideoCaptureDlg::OnTimer() {
    m_controller.OnTimer();
    m_video->update();
}

// Runs on the dialog's thread, posted by the frameWritten hook.
void CVideoCaptureDlg::OnFrameWritten() {
    m_controller.StoreCapturedFrame();
    m_previewBox->PictureChanged();
}

// The rectangle is turned into edges with right and bottom one past the last pixel: left 100 and
// width 200 give right 300. Without an area from VideoAreaForSize the video keeps its place;
// negative sizes are clamped to 0.
void CVideoCaptureDlg::OnSize() {
    const QRect& t = m_templateVideoArea;
    const VideoAreaRect templateArea{t.left(), t.top(), t.left() + t.width(), t.top() + t.height()};
    const std::optional<VideoAreaRect> area =
        VideoAreaForSize(templateArea, width(), height(), isMaximized());
    if (!area)
        return;
    m_video->setGeometry(area->left, area->top, std::max(0, area->Width()), std::max(0, area->Height()));
    m_video->update();
}

// m_closed makes this run once, however many times done is reached. isMaximized is read while the
// window still shows its state.
void CVideoCaptureDlg::OnClose() {
    if (m_closed)
        return;
    m_closed = true;
    m_timer.stop();
    m_video->Disconnect();
    m_controller.OnClose(isMaximized());
    m_previewBox->PictureChanged();
}

void CVideoCaptureDlg::done(int result) {
    OnClose();
    QDialog::done(result);
}

void CVideoCaptureDlg::keyPressEvent(QKeyEvent* event) {
    // Enter clicks the focused button if there is one, otherwise accepts, which ends the dialog
    // through done and OnClose.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CVideoCaptureDlg::resizeEvent(QResizeEvent* event) {
    // OnSize runs after the base handler, so width() and height() are already the new ones.
    QDialog::resizeEvent(event);
    OnSize();
}

void CVideoCaptureDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A change of the maximised state alone changes the area VideoAreaForSize returns, even when
    // the size is unchanged.
    if (event->type() == QEvent::WindowStateChange)
        OnSize();
}
