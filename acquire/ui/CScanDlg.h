#pragma once
// The modal Scan For Images dialog (template 173): scan a picture with or without the scanner's
// setup, see it in the preview area, save it as a new picture of the current study, then scan the
// next or leave. The steps are the ScanController's; the dialog runs the scan itself on a thread of
// its own, with its buttons and its close blocked and a busy cursor until the scan has ended, and
// paints the preview in its paint event.

#include "acquire/ScanController.h"
#include "platform/ui/DibDisplay.h"

#include <QDialog>

#include <thread>

class CImgScan;
class CPatientContext;
class QPushButton;
class QWidget;
class ScanSession;

class CScanDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 173;
    // Control ids of the template.
    static constexpr int kIdScanControl = 1000;
    static constexpr int kIdScanForImage = 1002;
    static constexpr int kIdSaveContinue = 1003;
    static constexpr int kIdSaveExit = 1004;
    static constexpr int kIdSelectScanner = 1005;
    static constexpr int kIdSetupScan = 1006;
    static constexpr int kIdScannerParameters = 1007;
    static constexpr int kIdPreviewArea = -1; // the unnamed static

    // `scan` is the dialog's scan control; pictures go to `context`'s current study. Both outlive
    // the dialog. The control's selection and setup dialogs are the dialog's own.
    CScanDlg(QWidget* parent, CImgScan& scan, CPatientContext& context);
    ~CScanDlg() override;

    // OnInitDialog, then the modal loop; kNoDeviceResult (after MSG_NO_SCANNER) without a scanner.
    int exec() override;
    bool OnInitDialog();
    // The caption and the six button texts in the language of the setting Language.
    void LoadTexts();

    void OnSelectScanner();
    void OnScannerParameters();
    void OnScan();
    void OnSetupScan();
    void OnSaveContinue();
    void OnSaveExit();
    // Every end of the dialog; refused while a scan runs.
    void done(int result) override;

    ScanController& Controller() { return m_controller; }
    bool IsScanning() const { return m_controller.IsScanning(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Scan (with the setup or not): the first step here, the scan itself on the scan thread.
    void Scan(bool withSetup);
    // On the user-interface thread once the scan thread has finished.
    void OnScanEnded();
    // The enabled state of the buttons after each step.
    void UpdateButtons();
    // The scanner's setup, on the user-interface thread even when the scan thread asks for it.
    bool RunSetup(ScanSession& session);

    CImgScan& m_scan;
    ScanController m_controller;
    QPushButton* m_selectScanner = nullptr;
    QPushButton* m_scannerParameters = nullptr;
    QPushButton* m_scanForImage = nullptr;
    QPushButton* m_setupScan = nullptr;
    QPushButton* m_saveContinue = nullptr;
    QPushButton* m_saveExit = nullptr;
    QWidget* m_previewArea = nullptr;
    std::thread m_scanThread;
};
