#pragma once
// A simulated camera chip: registers that hold what was written, a button that sets register 5
// to the pressed value, programmable failures and a log of the calls.

#include "platform/cambutton/CamChipRegister.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

class SimCamChipRegister final : public CamChipRegister {
public:
    static constexpr std::int32_t kButtonRegister = 5;
    static constexpr std::int32_t kPressedValue = 0x45;
    static constexpr std::int32_t kReleasedValue = 0x05;

    enum class Op { Init, Release, Read, Write };
    struct Call {
        Op op;
        std::int32_t reg = 0;
        std::int32_t count = 0;
        std::vector<std::int32_t> values; // written values (Write only)
    };

    SimCamChipRegister();

    // Register 5 reads the pressed value until it is written.
    void PressButton();
    void SetRegister(std::int32_t reg, std::int32_t value);
    std::int32_t Register(std::int32_t reg) const;
    // Results of the reads and writes from now on (a negative one fails and transfers nothing).
    void SetReadResult(std::int32_t result);
    void SetWriteResult(std::int32_t result);
    bool IsInitialised() const;
    std::vector<Call> Calls() const;

    std::int32_t etLib2_Init() override;
    std::int32_t etLib2_Release() override;
    std::int32_t etLib2_RegRead(std::int32_t reg, std::int32_t count, std::int32_t* values) override;
    std::int32_t etLib2_RegWrite(std::int32_t reg, std::int32_t count, const std::int32_t* values) override;

private:
    // A count beyond this is refused: the chip has few registers.
    static constexpr std::int32_t kMaxCount = 256;

    mutable std::mutex m_mutex;
    std::map<std::int32_t, std::int32_t> m_registers;
    std::int32_t m_readResult = 0;
    std::int32_t m_writeResult = 0;
    bool m_initialised = false;
    std::vector<Call> m_calls;
};
