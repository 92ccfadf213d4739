/*
 * Implements the scan control on a ScanBackend: the property setters only store values, and the
 * methods open a session for the selected scanner, run the supplied dialog handlers on it and scan
 * into the scan file. Options changed through any session are gathered by Remember and replayed by
 * OpenConfigured on each session opened later, so settings outlive CloseScanSession and the
 * temporary session of ShowScannerParameters. Each call is reported to the observer by name before
 * it acts.
 */
#include "platform/scan/CImgScan.h"

#include <algorithm>

namespace {

// Ok and Cancelled keep their meaning; Failed and any other status give SCAN_FAILED.
ScanResultCode CodeOf(ScanStatus status) {
    switch (status) {
    case ScanStatus::Ok:
        return SCAN_OK;
    case ScanStatus::Cancelled:
        return SCAN_CANCELLED;
    case ScanStatus::Failed:
        break;
    }
    return SCAN_FAILED;
}

} // namespace

CImgScan::CImgScan(std::unique_ptr<ScanBackend> backend, std::string selectedScanner)
    : m_backend(std::move(backend)), m_selected(std::move(selectedScanner)) {}

CImgScan::~CImgScan() {
    m_observer = nullptr; // whoever watched may be gone already
    // Closing still passes the open session's changes to Remember.
    CloseScanSession();
}

void CImgScan::Report(const std::string& call) const {
    if (m_observer)
        m_observer(call);
}

void CImgScan::SetScanFile(const std::string& path) {
    Report("SetScanFile " + path);
    m_scanFile = path;
}

void CImgScan::SetProperty6(std::int32_t value) {
    Report("SetProperty6 " + std::to_string(value));
    m_property6 = value;
}

void CImgScan::SetProperty9(std::int32_t value) {
    Report("SetProperty9 " + std::to_string(value));
    m_property9 = value;
}

void CImgScan::SetProperty14(std::int32_t value) {
    Report("SetProperty14 " + std::to_string(value));
    m_property14 = value;
}

void CImgScan::SetShowSetup(bool show) {
    Report(show ? "SetShowSetup 1" : "SetShowSetup 0");
    m_showSetup = show;
}

std::unique_ptr<ScanSession> CImgScan::OpenConfigured() {
    if (!m_backend)
        return nullptr;
    std::unique_ptr<ScanSession> session = m_backend->OpenSession(m_selected);
    if (!session)
        return nullptr;
    // Each option is looked up afresh: setting one may change the others.
    for (const auto& [name, value] : m_remembered) {
        const std::vector<ScanOption> options = session->GetOptions();
        const ScanOption* option = FindScanOption(options, name);
        // Options missing, inactive or read-only on this scanner are skipped silently.
        if (option == nullptr || !option->active || !option->settable)
            continue;
        // An empty value is what an automatic setting records, so it is replayed as automatic when
        // the option allows that; otherwise the stored value is set.
        if (value.numbers.empty() && value.text.empty() && option->automatic)
            session->SetOptionAuto(option->index);
        else
            session->SetOption(option->index, value);
    }
    return session;
}

void CImgScan::Remember(const ScanSession& session) {
    for (const auto& [name, value] : session.Changes()) {
        // Each changed name is removed and appended again, so the list holds one entry per name in
        // order of last change, and the replay follows that order.
        m_remembered.erase(std::remove_if(m_remembered.begin(), m_remembered.end(),
                                          [&](const auto& entry) { return entry.first == name; }),
                           m_remembered.end());
        m_remembered.emplace_back(name, value);
    }
}

std::int32_t CImgScan::OpenScanSession() {
    Report("OpenScanSession");
    // A second open keeps the existing session and its option values.
    if (m_session)
        return SCAN_OK;
    m_session = OpenConfigured();
    return m_session ? SCAN_OK : SCAN_NO_SCANNER;
}

std::int32_t CImgScan::StartScan() {
    Report("StartScan");
    if (!m_session)
        return SCAN_NO_SESSION;
    if (m_scanFile.empty())
        return SCAN_NO_FILE_NAME;
    if (m_showSetup && m_setup) {
        const bool confirmed = m_setup(*m_session);
        // Edits made in the setup dialog are remembered even when the user cancels it.
        Remember(*m_session);
        if (!confirmed)
            return SCAN_CANCELLED;
    }
    return CodeOf(m_session->ScanToFile(m_scanFile));
}

std::int32_t CImgScan::CloseScanSession() {
    Report("CloseScanSession");
    if (!m_session)
        return SCAN_NO_SESSION;
    Remember(*m_session);
    m_session.reset();
    return SCAN_OK;
}

bool CImgScan::IsScannerAvailable() {
    Report("IsScannerAvailable");
    return m_backend && !m_backend->ListScanners().empty();
}

std::int32_t CImgScan::SelectScanner() {
    Report("SelectScanner");
    if (!m_backend)
        return SCAN_NO_SCANNER;
    const std::vector<ScanDeviceInfo> scanners = m_backend->ListScanners();
    if (scanners.empty())
        return SCAN_NO_SCANNER;
    if (!m_select)
        return SCAN_CANCELLED;
    // The answer counts only when it names a scanner from this listing; anything else is treated
    // as a cancel.
    const std::optional<std::string> choice = m_select(scanners, m_selected);
    if (!choice)
        return SCAN_CANCELLED;
    const bool listed = std::any_of(scanners.begin(), scanners.end(),
                                    [&](const ScanDeviceInfo& s) { return s.name == *choice; });
    if (!listed)
        return SCAN_CANCELLED;
    // Choosing the current scanner again keeps the session and the remembered options.
    if (*choice != m_selected) {
        // The options of one scanner mean nothing to another; an open session belongs to the old one.
        m_remembered.clear();
        m_session.reset();
        m_selected = *choice;
    }
    return SCAN_OK;
}

std::int32_t CImgScan::ShowScannerParameters() {
    Report("ShowScannerParameters");
    if (!m_parameters)
        return SCAN_CANCELLED;
    if (m_session) {
        const bool confirmed = m_parameters(*m_session);
        Remember(*m_session);
        return confirmed ? SCAN_OK : SCAN_CANCELLED;
    }
    // Without an open session a temporary one is configured, shown and dropped on return; its
    // edits survive only through Remember.
    std::unique_ptr<ScanSession> session = OpenConfigured();
    if (!session)
        return SCAN_NO_SCANNER;
    const bool confirmed = m_parameters(*session);
    Remember(*session);
    return confirmed ? SCAN_OK : SCAN_CANCELLED;
}
