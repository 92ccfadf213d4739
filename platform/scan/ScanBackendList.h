#pragma once
// The scanners the workstation offers: those SANE finds, followed by the simulated scanner when
// the [Devices] settings turn it on. A session opens on the backend that listed the scanner.

#include "platform/profile/ProgramFiles.h"
#include "platform/scan/ScanBackend.h"

#include <memory>
#include <string>
#include <vector>

class ScanBackendList final : public ScanBackend {
public:
    // The backends in listing order.
    explicit ScanBackendList(std::vector<std::unique_ptr<ScanBackend>> backends);

    // SANE, and the simulated scanner when the settings file at `iniPath` turns it on (with the
    // TIFF named by ScannerFile, or a generated page).
    static std::unique_ptr<ScanBackend> FromSettings(const std::string& iniPath = profile::kSettingsFile);

    std::vector<ScanDeviceInfo> ListScanners() override;
    // An empty name opens the first scanner listed.
    std::unique_ptr<ScanSession> OpenSession(const std::string& name) override;

private:
    std::vector<std::unique_ptr<ScanBackend>> m_backends;
};
