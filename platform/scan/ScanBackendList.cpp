/*
 * Combines several scanner backends into one. Listing joins each backend's scanners in backend
 * order. Opening asks each backend in turn for its list and passes the name to the first backend
 * whose list holds it. FromSettings builds SANE first, then the simulated scanner when the
 * settings turn it on.
 */
#include "platform/scan/ScanBackendList.h"

#include "platform/devices/DeviceConfig.h"
#include "platform/scan/SaneBackend.h"
#include "platform/scan/SimScanBackend.h"

#include <algorithm>

ScanBackendList::ScanBackendList(std::vector<std::unique_ptr<ScanBackend>> backends)
    : m_backends(std::move(backends)) {}

std::unique_ptr<ScanBackend> ScanBackendList::FromSettings(const std::string& iniPath) {
    const DeviceConfig config = DeviceConfig::Read(iniPath);
    std::vector<std::unique_ptr<ScanBackend>> backends;
    backends.push_back(std::make_unique<SaneBackend>());
    // Added after SANE, so any scanners SANE finds are listed before the simulated one.
    if (config.simulatedScanner)
        backends.push_back(std::make_unique<SimScanBackend>(SimScanOutcome::CopyFixture, config.scannerFile));
    return std::make_unique<ScanBackendList>(std::move(backends));
}

std::vector<ScanDeviceInfo> ScanBackendList::ListScanners() {
    std::vector<ScanDeviceInfo> scanners;
    for (const auto& backend : m_backends)
        for (ScanDeviceInfo& scanner : backend->ListScanners())
            scanners.push_back(std::move(scanner));
    return scanners;
}

std::unique_ptr<ScanSession> ScanBackendList::OpenSession(const std::string& name) {
    for (const auto& backend : m_backends) {
        const std::vector<ScanDeviceInfo> listed = backend->ListScanners();
        // An empty name goes to the first backend that lists any scanner. A name that no backend
        // lists falls through to null. Each backend is listed again on every open, up to the one
        // that matches.
        const bool mine = name.empty() ? !listed.empty()
                                       : std::any_of(listed.begin(), listed.end(),
                                                     [&](const ScanDeviceInfo& s) { return s.name == name; });
        if (mine)
            return backend->OpenSession(name);
    }
    return nullptr;
}
