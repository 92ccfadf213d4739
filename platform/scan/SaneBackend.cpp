/*
 * Lists the scanners SANE reports and opens sessions on them, holding the library for the
 * backend's whole life.
 */
#include "platform/scan/SaneBackend.h"

#include "platform/scan/SaneSession.h"

#include <sane/sane.h>

namespace {
std::string Text(SANE_String_Const s) {
    return s != nullptr ? std::string(s) : std::string();
}
} // namespace

SaneBackend::SaneBackend() : m_library(SaneLibrary::Acquire()) {}

std::vector<ScanDeviceInfo> SaneBackend::ListScanners() {
    // Once a listing succeeded it is returned on every later call, so devices attached afterwards
    // are not seen.
    if (m_listed)
        return *m_listed;
    std::vector<ScanDeviceInfo> scanners;
    if (!m_library)
        return scanners;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for network devices as well as local ones.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || list == nullptr)
        return scanners; // a failed listing is not kept: the next call asks again
    // The list belongs to SANE until the next call: copy it now.
    for (int i = 0; list[i] != nullptr; ++i)
        scanners.push_back(
            {Text(list[i]->name), Text(list[i]->vendor), Text(list[i]->model), Text(list[i]->type)});
    m_listed = scanners;
    return scanners;
}

std::unique_ptr<ScanSession> SaneBackend::OpenSession(const std::string& name) {
    if (!m_library)
        return nullptr;
    ScanDeviceInfo device;
    device.name = name;
    for (const ScanDeviceInfo& listed : ListScanners()) {
        // An empty name takes the first listed scanner; an unlisted name is still opened with only
        // its name filled in.
        if (name.empty() || listed.name == name) {
            device = listed;
            break;
        }
    }
    if (device.name.empty())
        return nullptr;
    return SaneSession::Open(m_library, device);
}
