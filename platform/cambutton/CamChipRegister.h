#pragma once
// The camera chip's register library (init, release, register read and write; 32-bit results,
// negative meaning failure), and the one instance the workstation uses. Called from the
// user-interface thread.

#include <cstdint>
#include <memory>

class CamChipRegister {
public:
    virtual ~CamChipRegister() = default;

    virtual std::int32_t etLib2_Init() = 0;
    virtual std::int32_t etLib2_Release() = 0;
    // Reads `count` registers from `reg` on into `values`.
    virtual std::int32_t etLib2_RegRead(std::int32_t reg, std::int32_t count, std::int32_t* values) = 0;
    // Writes `count` registers from `reg` on from `values`.
    virtual std::int32_t etLib2_RegWrite(std::int32_t reg, std::int32_t count,
                                         const std::int32_t* values) = 0;

    // The workstation's register: chosen from the [Devices] settings on first use (simulated
    // with SimulatedCamButton=1, otherwise none, which reads "not pressed").
    static CamChipRegister& Active();
    // Puts `chip` in place of the active register (null: choose again from the settings);
    // for tests and the start-up.
    static void SetActive(std::unique_ptr<CamChipRegister> chip);
};
