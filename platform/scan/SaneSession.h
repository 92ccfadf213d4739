#pragma once
// One open SANE device: its option descriptors as data, setting them, and a scan of grey, colour
// or three-pass colour frames of 1, 8 or 16 bits written as a TIFF file.

#include "platform/scan/SaneLibrary.h"
#include "platform/scan/ScanSession.h"

#include <memory>

class SaneSession final : public ScanSession {
public:
    // Null when the device cannot be opened.
    static std::unique_ptr<SaneSession> Open(std::shared_ptr<SaneLibrary> library,
                                             const ScanDeviceInfo& device);
    ~SaneSession() override;
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;

    const ScanDeviceInfo& Device() const override { return m_device; }
    std::vector<ScanOption> GetOptions() override;
    ScanOptionResult SetOption(int index, const ScanOptionValue& value) override;
    ScanOptionResult SetOptionAuto(int index) override;
    ScanStatus ScanToFile(const std::string& path) override;

private:
    SaneSession(std::shared_ptr<SaneLibrary> library, ScanDeviceInfo device, void* handle);
    double Resolution();

    std::shared_ptr<SaneLibrary> m_library; // outlives the handle
    ScanDeviceInfo m_device;
    void* m_handle; // SANE_Handle
};
