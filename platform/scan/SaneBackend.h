#pragma once
// The scanners SANE finds (through its dll backend and the configuration it reads at sane_init,
// SANE_CONFIG_DIR included). Asking SANE for its devices takes seconds (it probes buses and the
// network), so the first listing that succeeds is kept for the object's life: the Scan For
// Images dialog's control lists once, and a new control lists afresh.

#include "platform/scan/SaneLibrary.h"
#include "platform/scan/ScanBackend.h"

#include <memory>
#include <optional>
#include <vector>

class SaneBackend final : public ScanBackend {
public:
    SaneBackend();
    std::vector<ScanDeviceInfo> ListScanners() override;
    std::unique_ptr<ScanSession> OpenSession(const std::string& name) override;

private:
    std::shared_ptr<SaneLibrary> m_library; // null when sane_init failed: no scanner
    std::optional<std::vector<ScanDeviceInfo>> m_listed;
};
