#pragma once
// An open simulated scanner: two options (mode and resolution) and a scan that copies the fixture
// or writes the generated chart through a temporary file.

#include "platform/scan/ScanSession.h"

#include <memory>
#include <string>
#include <vector>

class SimScanSession final : public ScanSession {
public:
    SimScanSession(ScanDeviceInfo device, bool producesFile, std::string fixturePath,
                   std::shared_ptr<std::vector<std::string>> log);
    ~SimScanSession() override;

    const ScanDeviceInfo& Device() const override { return m_device; }
    std::vector<ScanOption> GetOptions() override;
    ScanOptionResult SetOption(int index, const ScanOptionValue& value) override;
    ScanOptionResult SetOptionAuto(int index) override;
    ScanStatus ScanToFile(const std::string& path) override;

private:
    bool CopyFixture(const std::string& path) const;
    bool WriteChart(const std::string& path) const;

    ScanDeviceInfo m_device;
    bool m_producesFile;
    std::string m_fixture;
    std::shared_ptr<std::vector<std::string>> m_log;
    std::string m_mode = "Gray";
    int m_resolution = 150;
};
