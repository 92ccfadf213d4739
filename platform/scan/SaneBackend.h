#pragma once
// The scanners SANE finds (through its dll backend and the configuration it reads at sane_init,
// SANE_CONFIG_DIR included).

#include "platform/scan/SaneLibrary.h"
#include "platform/scan/ScanBackend.h"

#include <memory>

class SaneBackend final : public ScanBackend {
public:
    SaneBackend();
    std::vector<ScanDeviceInfo> ListScanners() override;
    std::unique_ptr<ScanSession> OpenSession(const std::string& name) override;

private:
    std::shared_ptr<SaneLibrary> m_library; // null when sane_init failed: no scanner
};
