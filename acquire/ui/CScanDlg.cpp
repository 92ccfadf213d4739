/*
 * Builds the Scan For Images dialog from its template, wires its buttons through ui::Guarded to
 * handlers that forward to the ScanController, and gives the scan control its selection and setup
 * callbacks so those dialogs open over this one. A scan runs in three steps: BeginScan on the
 * user-interface thread, RunScan on m_scanThread, then a queued OnScanEnded back on the
 * user-interface thread that joins the thread, calls FinishScan and repaints the preview. While
 * the controller reports a scan, the handlers, done and closeEvent do nothing. The preview widget
 * reads the controller's picture and scan serial at each paint.
 */
#include "acquire/ui/CScanDlg.h"

#include "acquire/ui/DialogTemplate.h"
#include "acquire/ui/ScannerDialogs.h"
#include "platform/scan/CImgScan.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/MessageBoxService.h"
#include "services/PictureActions.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>
#include <QThread>

#include <future>

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Both hooks are modal message boxes; askYesNo gives true only for the Yes answer, so closing the
// box counts as No.
ScanHooks DialogHooks() {
    ScanHooks hooks;
    hooks.showMessage = [](const std::string& text) { ui::ShowMessageBox(text, ui::MsgButtons::Ok); };
    hooks.askYesNo = [](const std::string& text) {
        return ui::ShowMessageBox(text, ui::MsgButtons::YesNo) == ui::MsgResult::Yes;
    };
    return hooks;
}

// The black frame of the preview area, with the last scan stretched inside it, 1 pixel in.
class ScanPreviewArea final : public QWidget {
public:
    ScanPreviewArea(QWidget* parent, const ScanController& controller)
        : QWidget(parent), m_controller(controller) {}

protected:
    // The display is repointed when the controller hands out another picture object, and only
    // invalidated when the object stays but the scan serial has moved, so a new scan into the same
    // object is not taken for the picture already shown.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const CDib* picture = m_controller.ScannedPicture();
        if (picture != m_display.Picture())
            m_display.SetPicture(picture);
        else if (picture != nullptr && m_shownSerial != m_controller.ScanSerial())
            m_display.Invalidate(); // a new scan into the same picture object
        m_shownSerial = m_controller.ScanSerial();
        if (picture != nullptr)
            m_display.Display(painter, DisplayRect{1, 1, width() - 1, height() - 1});
    }

private:
    const ScanController& m_controller;
    DibDisplay m_display;
    std::uint64_t m_shownSerial = 0;
};

} // namespace

// Positions and sizes are in the template's units, turned into pixels by the DialogTemplate; the
// dialog is fixed at the template's 453 by 249.
CScanDlg::CScanDlg(QWidget* parent, CImgScan& scan, CPatientContext& context)
    : QDialog(parent), m_scan(scan), m_controller(scan, context, DialogHooks()) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const DialogTemplate layout(*this, kTemplateId, QStringLiteral("Scan For Images"));
    const auto place = [&](QWidget* widget, int id, int x, int y, int w, int h) {
        layout.Place(widget, id, x, y, w, h);
    };
    setFixedSize(layout.Pixels(453, 249));

    // The scan control of the template has no window of its own: it stays hidden.
    auto* control = new QWidget(this);
    place(control, kIdScanControl, 0, 0, 1, 1);
    control->hide();
    m_previewArea = new ScanPreviewArea(this, m_controller);
    place(m_previewArea, kIdPreviewArea, 7, 5, 328, 238);
    // With autoDefault off, a button that takes the focus does not become the default that Enter
    // presses.
    const auto button = [&](int id, const char* text, int y) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        place(b, id, 343, y, 103, 18);
        b->setAutoDefault(false);
        return b;
    };
    m_selectScanner = button(kIdSelectScanner, "Select Scanner", 7);
    m_scannerParameters = button(kIdScannerParameters, "Set Scanner Parameters", 29);
    m_scanForImage = button(kIdScanForImage, "Scan for Image", 65);
    m_setupScan = button(kIdSetupScan, "Set up && Scan", 87);
    m_saveContinue = button(kIdSaveContinue, "Save && Continue", 123);
    m_saveExit = button(kIdSaveExit, "Save && Exit", 145);
    m_scannerParameters->setEnabled(false); // and nothing enables it
    m_saveContinue->setEnabled(false);
    m_saveExit->setEnabled(false);

    connect(m_selectScanner, &QPushButton::clicked, this,
            ui::Guarded([this] { OnSelectScanner(); }, "Select Scanner"));
    connect(m_scannerParameters, &QPushButton::clicked, this,
            ui::Guarded([this] { OnScannerParameters(); }, "Set Scanner Parameters"));
    connect(m_scanForImage, &QPushButton::clicked, this, ui::Guarded([this] { OnScan(); }, "Scan for Image"));
    connect(m_setupScan, &QPushButton::clicked, this,
            ui::Guarded([this] { OnSetupScan(); }, "Set up & Scan"));
    connect(m_saveContinue, &QPushButton::clicked, this,
            ui::Guarded([this] { OnSaveContinue(); }, "Save & Continue"));
    connect(m_saveExit, &QPushButton::clicked, this, ui::Guarded([this] { OnSaveExit(); }, "Save & Exit"));

    // The selection handler returns the chooser's Chosen() whatever exec returned. Setup and
    // parameters share RunSetup, which may be asked from the scan thread.
    m_scan.SetSelectHandler([this](const std::vector<ScanDeviceInfo>& scanners, const std::string& current) {
        ScannerSelectDlg chooser(this, scanners, current);
        chooser.exec();
        return chooser.Chosen();
    });
    m_scan.SetSetupHandler([this](ScanSession& session) { return RunSetup(session); });
    m_scan.SetParametersHandler([this](ScanSession& session) { return RunSetup(session); });
}

// The thread is joined before the handlers are cleared, so a scan still running can reach them
// until it ends.
CScanDlg::~CScanDlg() {
    if (m_scanThread.joinable())
        m_scanThread.join();
    // The control outlives the dialog: it must not call back into it.
    m_scan.SetSelectHandler({});
    m_scan.SetSetupHandler({});
    m_scan.SetParametersHandler({});
}

// Without a scanner the modal loop is never entered and the caller gets kNoDeviceResult.
int CScanDlg::exec() {
    if (!OnInitDialog())
        return kNoDeviceResult;
    return QDialog::exec();
}

bool CScanDlg::OnInitDialog() {
    // The controller gets the language before its own OnInitDialog runs.
    m_controller.SetLanguage(ReadIniString("Language"));
    LoadTexts();
    UpdateButtons();
    // Asking the scanners can take a few seconds (buses and the network are probed).
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool available = m_controller.OnInitDialog();
    QApplication::restoreOverrideCursor();
    return available;
}

// Reads the Language setting again instead of the controller's copy.
void CScanDlg::LoadTexts() {
    const std::string language = ReadIniString("Language");
    setWindowTitle(Text(LoadUiText(language, "SCAN_DIALOG")));
    m_selectScanner->setText(Text(LoadUiText(language, "SCAN_SELSCANNER")));
    m_scannerParameters->setText(Text(LoadUiText(language, "SCAN_SELPARAM")));
    m_scanForImage->setText(Text(LoadUiText(language, "SCAN_WOUT_SET")));
    m_setupScan->setText(Text(LoadUiText(language, "SCAN_WITH_SET")));
    m_saveContinue->setText(Text(LoadUiText(language, "SCAN_SAVE_CONT")));
    m_saveExit->setText(Text(LoadUiText(language, "SCAN_SAVE_EXIT")));
}

void CScanDlg::OnSelectScanner() {
    if (IsScanning())
        return;
    m_scan.SelectScanner();
}

void CScanDlg::OnScannerParameters() {
    if (IsScanning())
        return;
    m_scan.ShowScannerParameters();
}

void CScanDlg::OnScan() {
    Scan(false);
}

void CScanDlg::OnSetupScan() {
    Scan(true);
}

// joinable() also refuses the short span after RunScan has returned but before the queued
// OnScanEnded has joined the thread.
void CScanDlg::Scan(bool withSetup) {
    if (IsScanning() || m_scanThread.joinable())
        return;
    // The buttons are refreshed on both outcomes of BeginScan.
    if (!m_controller.BeginScan(withSetup)) {
        UpdateButtons();
        return;
    }
    UpdateButtons();
    setCursor(Qt::BusyCursor);
    // The thread's last act is posting OnScanEnded to the dialog's thread, so every later step of
    // the scan runs on the user-interface thread.
    m_scanThread = std::thread([this] {
        m_controller.RunScan();
        QMetaObject::invokeMethod(
            this, [this] { OnScanEnded(); }, Qt::QueuedConnection);
    });
}

// The join returns at once: the thread posted this call as its last step. FinishScan comes after
// the join, and update() makes the preview pick up the new scan serial.
void CScanDlg::OnScanEnded() {
    if (m_scanThread.joinable())
        m_scanThread.join();
    m_controller.FinishScan();
    unsetCursor();
    UpdateButtons();
    m_previewArea->update();
}

bool CScanDlg::RunSetup(ScanSession& session) {
    const auto run = [this, &session] {
        ScannerSetupDlg setup(this, session);
        return setup.exec() == QDialog::Accepted;
    };
    // Asked on the dialog's own thread: the setup dialog runs at once.
    if (QThread::currentThread() == thread())
        return run();
    // Asked by the scan thread: the dialog runs here while that thread waits for its answer. The
    // wait is on a standard promise, not a blocking queued call, whose hand-over happens inside Qt
    // where the thread checker cannot see it order the session's use by the two threads. A call
    // that Qt drops unrun breaks the promise: the setup counts as cancelled.
    std::promise<bool> answer;
    std::future<bool> confirmed = answer.get_future();
    // The promise moves into the queued call; the lambda is mutable because set_value changes the
    // promise.
    QMetaObject::invokeMethod(
        this, [run, answer = std::move(answer)]() mutable { answer.set_value(run()); }, Qt::QueuedConnection);
    try {
        return confirmed.get();
    } catch (const std::future_error&) {
        return false;
    }
}

void CScanDlg::OnSaveContinue() {
    m_controller.OnSaveContinue();
    UpdateButtons();
}

void CScanDlg::OnSaveExit() {
    // reject() ends the modal loop only when the controller reports the save done; the buttons are
    // refreshed either way.
    if (m_controller.OnSaveExit())
        reject();
    UpdateButtons();
}

// The two scan buttons follow only the scanning state; the parameters button is never touched
// here.
void CScanDlg::UpdateButtons() {
    const bool idle = !m_controller.IsScanning();
    m_selectScanner->setEnabled(m_controller.SelectScannerEnabled());
    m_scanForImage->setEnabled(idle);
    m_setupScan->setEnabled(idle);
    m_saveContinue->setEnabled(m_controller.SaveEnabled());
    m_saveExit->setEnabled(m_controller.SaveEnabled());
}

void CScanDlg::done(int result) {
    // The scan thread uses the control and the dialog until it has ended.
    if (IsScanning())
        return;
    QDialog::done(result);
}

// The window's close button is refused during a scan the same way done is.
void CScanDlg::closeEvent(QCloseEvent* event) {
    if (IsScanning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
