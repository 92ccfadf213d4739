#include "platform/scan/ScanTypes.h"
#include "platform/scan/ScanSession.h"

#include <algorithm>

const ScanOption* FindScanOption(const std::vector<ScanOption>& options, const std::string& name) {
    const auto it = std::find_if(options.begin(), options.end(),
                                 [&](const ScanOption& o) { return !name.empty() && o.name == name; });
    return it == options.end() ? nullptr : &*it;
}

void ScanSession::RecordChange(const std::string& name, const ScanOptionValue& value) {
    if (name.empty())
        return;
    // A later value replaces the earlier one and moves to the end: replayed in this order, each
    // option follows those it depends on (a mode before the depth it allows).
    m_changes.erase(
        std::remove_if(m_changes.begin(), m_changes.end(), [&](const auto& c) { return c.first == name; }),
        m_changes.end());
    m_changes.emplace_back(name, value);
}
