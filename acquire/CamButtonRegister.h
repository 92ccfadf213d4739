#pragma once
// The camera button as the camera chip shows it: register 5 holds 0x45 while the button is
// pressed; writing 5 into it clears it. Called from the user-interface thread.

#include "platform/cambutton/CamChipRegister.h"

#include <cstdint>

inline constexpr std::int32_t kCamButtonRegister = 0x05;
inline constexpr std::int32_t kCamButtonPressedValue = 0x45;
inline constexpr std::int32_t kCamButtonResetValue = 5;

// Whether register 5 of the active chip reads 0x45; a failed read is not a press.
bool IsCamButtonRegisterSet();
bool IsCamButtonRegisterSet(CamChipRegister& chip);

// Writes 5 into register 5 of the active chip; a failure is ignored.
void ResetCamButtonRegister();
void ResetCamButtonRegister(CamChipRegister& chip);
