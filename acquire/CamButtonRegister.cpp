/*
 * Reads and clears the camera-button register, either on the given chip or on the one
 * CamChipRegister::Active returns.
 */
#include "acquire/CamButtonRegister.h"

bool IsCamButtonRegisterSet() {
    return IsCamButtonRegisterSet(CamChipRegister::Active());
}

bool IsCamButtonRegisterSet(CamChipRegister& chip) {
    std::int32_t value = 0;
    // A negative read result counts as no press, so value is never compared after a failure.
    if (chip.etLib2_RegRead(kCamButtonRegister, 1, &value) < 0)
        return false;
    return value == kCamButtonPressedValue;
}

void ResetCamButtonRegister() {
    ResetCamButtonRegister(CamChipRegister::Active());
}

void ResetCamButtonRegister(CamChipRegister& chip) {
    const std::int32_t value = kCamButtonResetValue;
    chip.etLib2_RegWrite(kCamButtonRegister, 1, &value); // a failed reset changes nothing
}
