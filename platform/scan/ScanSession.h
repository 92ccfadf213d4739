#pragma once
// An open scanner: its options and the scan itself, which writes the picture as a TIFF file.

#include "platform/scan/ScanTypes.h"

#include <string>
#include <utility>
#include <vector>

class ScanSession {
public:
    virtual ~ScanSession() = default;

    virtual const ScanDeviceInfo& Device() const = 0;
    virtual std::vector<ScanOption> GetOptions() = 0;
    virtual ScanOptionResult SetOption(int index, const ScanOptionValue& value) = 0;
    virtual ScanOptionResult SetOptionAuto(int index) = 0;
    // Scans one picture into a TIFF file at `path`, written under a temporary name beside it and
    // renamed over it only when whole: a failed or cancelled scan leaves `path` as it was.
    virtual ScanStatus ScanToFile(const std::string& path) = 0;

    // The options set successfully in this session, by name and in order (automatic values as
    // an empty value), so that the next session of the same dialog can apply them again.
    const std::vector<std::pair<std::string, ScanOptionValue>>& Changes() const { return m_changes; }

protected:
    void RecordChange(const std::string& name, const ScanOptionValue& value);

private:
    std::vector<std::pair<std::string, ScanOptionValue>> m_changes;
};
