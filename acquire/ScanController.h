#pragma once
// What the Scan For Images dialog does, without its window: the scanner check, the scan in the
// order the control expects, the scanned picture that waits to be saved (pending), and the two
// Save buttons. A scan is three steps, so that the dialog can run the middle one, the scan itself,
// off the user-interface thread: BeginScan and FinishScan run on the user-interface thread,
// RunScan on any one thread in between.
//
// Pictures go through StoreNewImage with kind SRC_SCANNER to the current study of the context.

#include "platform/dib/ImageLoaders.h"

#include <cstdint>
#include <functional>
#include <string>

class CImgScan;
class CPatientContext;

// The scan file in the program's folder (the working directory).
inline constexpr const char* kScanFilePath = "./scan_t.tif";

// Shown when a scanned picture could not be stored (it stays pending).
inline constexpr const char* kScanNotStoredMessage = "The scanned picture could not be stored.";
// Shown when the scan file of an earlier scan cannot be removed before a new scan.
inline constexpr const char* kStaleScanFileMessage =
    "The file of the previous scan (scan_t.tif) cannot be removed; nothing was scanned.";

struct ScanHooks {
    // A message box with an OK button.
    std::function<void(const std::string& text)> showMessage;
    // A yes/no message box; true for yes.
    std::function<bool(const std::string& text)> askYesNo;
};

class ScanController {
public:
    // `scan` and `context` outlive the controller.
    ScanController(CImgScan& scan, CPatientContext& context, ScanHooks hooks,
                   std::string scanFile = kScanFilePath);

    // The language of every text (read once when the dialog opens).
    void SetLanguage(std::string language) { m_language = std::move(language); }

    // Nothing pending; without a scanner MSG_NO_SCANNER and false (the dialog ends with
    // kNoDeviceResult); otherwise the picture limit of the current study.
    bool OnInitDialog();

    // Scan for Image (false) and Set up & Scan (true). Refused with MSG_MAX_PICNUM while the study
    // holds its limit, keeping the pending scan. Otherwise the pending scan is offered for saving,
    // the session opened, the properties set (14, the file, 9, 6, the setup switch) and the old
    // scan file removed; a file that cannot be removed means no scan. True when RunScan is to come.
    bool BeginScan(bool withSetup);
    // The scan into the file, then the session closed. Any thread, while the dialog waits.
    void RunScan();
    // Loads the scan file when the scan left one: pending only once it loaded. A file that does not
    // load leaves nothing pending and no picture shown.
    void FinishScan();
    // The three steps on this thread.
    void Scan(bool withSetup);

    // A pending scan is offered for saving (MSG_SAVE_OR_NOT): yes stores it, no discards it. False
    // when it could not be stored; it then stays pending.
    bool SavePending();
    // Save & Continue: nothing while the study holds its limit; else the pending scan is offered.
    void OnSaveContinue();
    // Save & Exit: nothing (false) while the study holds its limit or the store failed; otherwise
    // the pending scan is offered, and true: the dialog closes as cancelled.
    bool OnSaveExit();

    bool IsPending() const { return m_pending; }
    bool IsScanning() const { return m_scanning; }
    // Save & Continue and Save & Exit are enabled exactly while a scan is pending.
    bool SaveEnabled() const { return m_pending && !m_scanning; }
    bool SelectScannerEnabled() const { return !m_scanning; }
    // The picture of the last scan that loaded, shown in the preview; null when there is none.
    const CDib* ScannedPicture() const;
    // Counts the scans that loaded, so a view knows when the picture was replaced.
    std::uint64_t ScanSerial() const { return m_scanSerial; }
    std::int32_t PictureLimit() const { return m_pictureLimit; }

private:
    bool StudyFull() const;
    std::string Text(const char* key) const;

    CImgScan& m_scan;
    CPatientContext& m_context;
    ScanHooks m_hooks;
    std::string m_scanFile;
    std::string m_language;
    std::int32_t m_pictureLimit = 20;
    CTif m_scanned;
    bool m_pending = false;
    bool m_scanning = false;
    std::uint64_t m_scanSerial = 0;
};
