/*
 * Keeps the process's one active chip register behind a mutex; it is made from the device settings
 * on first use and can be replaced with SetActive.
 */
#include "platform/cambutton/CamChipRegister.h"

#include "platform/cambutton/CamButtonBackends.h"
#include "platform/devices/DeviceConfig.h"

#include <mutex>

namespace {

std::mutex g_activeMutex;
std::unique_ptr<CamChipRegister> g_active;

} // namespace

CamChipRegister& CamChipRegister::Active() {
    std::lock_guard lock(g_activeMutex);
    if (!g_active)
        g_active = CreateCamChipRegister(DeviceConfig::Read());
    // The reference stays valid only until SetActive replaces the instance, which destroys the old
    // one.
    return *g_active;
}

void CamChipRegister::SetActive(std::unique_ptr<CamChipRegister> chip) {
    std::lock_guard lock(g_activeMutex);
    g_active = std::move(chip);
}
