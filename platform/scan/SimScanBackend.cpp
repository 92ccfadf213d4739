/*
 * Backend for the simulated scanner. Each call is appended to a log shared with every session it
 * opens, and the chosen outcome decides whether the one device is listed and what its sessions do.
 */
#include "platform/scan/SimScanBackend.h"

#include "platform/scan/SimScanSession.h"

SimScanBackend::SimScanBackend(SimScanOutcome outcome, std::string fixturePath)
    : m_outcome(outcome), m_fixture(std::move(fixturePath)), m_log(std::make_shared<CallLog>()) {}

std::vector<ScanDeviceInfo> SimScanBackend::ListScanners() {
    m_log->push_back("ListScanners");
    if (m_outcome == SimScanOutcome::NoScanner)
        return {};
    return {{kDeviceName, "Orvex", "Simulated Scanner", "flatbed scanner"}};
}

std::unique_ptr<ScanSession> SimScanBackend::OpenSession(const std::string& name) {
    m_log->push_back("OpenSession " + name);
    // An empty name or the device's own name opens it; under NoScanner nothing opens.
    if (m_outcome == SimScanOutcome::NoScanner || (!name.empty() && name != kDeviceName))
        return nullptr;
    return std::make_unique<SimScanSession>(
        ScanDeviceInfo{kDeviceName, "Orvex", "Simulated Scanner", "flatbed scanner"},
        m_outcome == SimScanOutcome::CopyFixture, m_fixture, m_log);
}
