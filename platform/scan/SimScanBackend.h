#pragma once
// The simulated scanner: one listed scanner whose scan copies a fixture TIFF to the scan file (or
// writes a generated grey or colour chart when no fixture is named), produces no file, or which
// is not there at all. Every call that reaches it is logged for the tests.

#include "platform/scan/ScanBackend.h"

#include <memory>
#include <string>
#include <vector>

enum class SimScanOutcome {
    CopyFixture, // a scan leaves the fixture (or the generated chart) at the scan file
    NoFile,      // a scan is cancelled at the scanner: no file
    NoScanner,   // no scanner is listed
};

class SimScanBackend final : public ScanBackend {
public:
    static constexpr const char* kDeviceName = "sim:scanner";

    using CallLog = std::vector<std::string>;

    explicit SimScanBackend(SimScanOutcome outcome, std::string fixturePath = {});

    std::vector<ScanDeviceInfo> ListScanners() override;
    std::unique_ptr<ScanSession> OpenSession(const std::string& name) override;

    // "ListScanners", "OpenSession <name>", "SetOption <name>", "ScanToFile <path>", "CloseSession",
    // in the order they came, across sessions.
    const CallLog& Calls() const { return *m_log; }

private:
    SimScanOutcome m_outcome;
    std::string m_fixture;
    std::shared_ptr<CallLog> m_log;
};
