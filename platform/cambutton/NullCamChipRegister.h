#pragma once
// The register of a machine without the camera chip's library: every call fails, so the button
// reads as not pressed and a reset does nothing.

#include "platform/cambutton/CamChipRegister.h"

class NullCamChipRegister final : public CamChipRegister {
public:
    static constexpr std::int32_t kNoChip = -1;

    std::int32_t etLib2_Init() override { return kNoChip; }
    std::int32_t etLib2_Release() override { return kNoChip; }
    std::int32_t etLib2_RegRead(std::int32_t, std::int32_t, std::int32_t*) override { return kNoChip; }
    std::int32_t etLib2_RegWrite(std::int32_t, std::int32_t, const std::int32_t*) override { return kNoChip; }
};
