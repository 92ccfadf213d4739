#pragma once
// The scanners of one kind (SANE or the simulator): list them and open one.

#include "platform/scan/ScanSession.h"
#include "platform/scan/ScanTypes.h"

#include <memory>
#include <string>
#include <vector>

class ScanBackend {
public:
    virtual ~ScanBackend() = default;
    // No scanner gives an empty list.
    virtual std::vector<ScanDeviceInfo> ListScanners() = 0;
    // Opens the scanner `name` (the first one listed when empty); null when it cannot be opened.
    virtual std::unique_ptr<ScanSession> OpenSession(const std::string& name) = 0;
};
