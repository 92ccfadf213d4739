#include "acquire/ScanController.h"

#include "acquire/PictureLimit.h"
#include "acquire/StoreNewImage.h"
#include "platform/scan/CImgScan.h"
#include "records/PatientContext.h"
#include "services/ImageSource.h"
#include "settings/Settings.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

ScanController::ScanController(CImgScan& scan, CPatientContext& context, ScanHooks hooks,
                               std::string scanFile)
    : m_scan(scan), m_context(context), m_hooks(std::move(hooks)), m_scanFile(std::move(scanFile)) {}

std::string ScanController::Text(const char* key) const {
    return LoadUiText(m_language, key);
}

bool ScanController::StudyFull() const {
    // At or beyond the limit: a study filled some other way is as full.
    return m_context.GetImageCount() >= static_cast<std::uint32_t>(m_pictureLimit);
}

bool ScanController::OnInitDialog() {
    m_pending = false;
    if (!m_scan.IsScannerAvailable()) {
        if (m_hooks.showMessage)
            m_hooks.showMessage(Text("MSG_NO_SCANNER"));
        return false;
    }
    m_pictureLimit = CurrentStudyPictureLimit(m_context);
    return true;
}

bool ScanController::BeginScan(bool withSetup) {
    if (m_scanning)
        return false;
    // A full study takes no further picture: the scan is refused before anything else, and a
    // pending one stays as it is.
    if (StudyFull()) {
        if (m_hooks.showMessage)
            m_hooks.showMessage(Text("MSG_MAX_PICNUM"));
        return false;
    }
    if (!SavePending())
        return false; // not stored: it stays pending and is not scanned over
    if (StudyFull()) {
        if (m_hooks.showMessage)
            m_hooks.showMessage(Text("MSG_MAX_PICNUM"));
        return false;
    }
    m_scanning = true;
    m_scan.OpenScanSession();
    m_scan.SetProperty14(2);
    m_scan.SetScanFile(m_scanFile);
    m_scan.SetProperty9(1);
    m_scan.SetProperty6(6);
    m_scan.SetShowSetup(withSetup);
    // A stale file must never pass for the new scan.
    if (::unlink(m_scanFile.c_str()) != 0 && errno != ENOENT) {
        m_scan.CloseScanSession();
        m_scanning = false;
        if (m_hooks.showMessage)
            m_hooks.showMessage(kStaleScanFileMessage);
        return false;
    }
    return true;
}

void ScanController::RunScan() {
    m_scan.StartScan();
    m_scan.CloseScanSession();
}

void ScanController::FinishScan() {
    m_scanning = false;
    struct stat info {};
    if (::stat(m_scanFile.c_str(), &info) != 0)
        return; // cancelled or failed: nothing else happens
    if (m_scanned.Load(m_scanFile) && m_scanned.GetDib() != nullptr && !m_scanned.GetDib()->IsEmpty()) {
        m_pending = true;
        ++m_scanSerial;
        return;
    }
    // Nothing that cannot be saved is kept or shown.
    m_scanned.m_pDib.reset();
    m_pending = false;
    ++m_scanSerial;
}

void ScanController::Scan(bool withSetup) {
    if (!BeginScan(withSetup))
        return;
    RunScan();
    FinishScan();
}

bool ScanController::SavePending() {
    if (!m_pending)
        return true;
    const bool save = m_hooks.askYesNo && m_hooks.askYesNo(Text("MSG_SAVE_OR_NOT"));
    if (save && !StoreNewImage(*m_scanned.GetDib(), SRC_SCANNER, m_context)) {
        if (m_hooks.showMessage)
            m_hooks.showMessage(kScanNotStoredMessage);
        return false;
    }
    m_pending = false;
    return true;
}

void ScanController::OnSaveContinue() {
    if (m_scanning || StudyFull())
        return;
    SavePending();
}

bool ScanController::OnSaveExit() {
    if (m_scanning || StudyFull())
        return false;
    return SavePending();
}

const CDib* ScanController::ScannedPicture() const {
    const CDib* picture = m_scanned.GetDib();
    return picture != nullptr && !picture->IsEmpty() ? picture : nullptr;
}
