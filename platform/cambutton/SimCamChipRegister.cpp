/*
 * Simulates the chip's registers as a sparse map under one mutex. Registers never written read 0,
 * and the button register starts at the released value. Each library call is logged before its
 * arguments are checked. Programmed results let tests make reads and writes fail.
 */
#include "platform/cambutton/SimCamChipRegister.h"

namespace {

// Returned for a null buffer or a count outside 0 to kMaxCount, before the programmed result is
// looked at.
constexpr std::int32_t kBadArgument = -2;

} // namespace

SimCamChipRegister::SimCamChipRegister() {
    m_registers[kButtonRegister] = kReleasedValue;
}

void SimCamChipRegister::PressButton() {
    SetRegister(kButtonRegister, kPressedValue);
}

void SimCamChipRegister::SetRegister(std::int32_t reg, std::int32_t value) {
    std::lock_guard lock(m_mutex);
    m_registers[reg] = value;
}

std::int32_t SimCamChipRegister::Register(std::int32_t reg) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_registers.find(reg);
    return it == m_registers.end() ? 0 : it->second;
}

void SimCamChipRegister::SetReadResult(std::int32_t result) {
    std::lock_guard lock(m_mutex);
    m_readResult = result;
}

void SimCamChipRegister::SetWriteResult(std::int32_t result) {
    std::lock_guard lock(m_mutex);
    m_writeResult = result;
}

bool SimCamChipRegister::IsInitialised() const {
    std::lock_guard lock(m_mutex);
    return m_initialised;
}

std::vector<SimCamChipRegister::Call> SimCamChipRegister::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::int32_t SimCamChipRegister::etLib2_Init() {
    std::lock_guard lock(m_mutex);
    // Init and Release always succeed; they only log the call and set the flag.
    m_calls.push_back({Op::Init, 0, 0, {}});
    m_initialised = true;
    return 0;
}

std::int32_t SimCamChipRegister::etLib2_Release() {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({Op::Release, 0, 0, {}});
    m_initialised = false;
    return 0;
}

std::int32_t SimCamChipRegister::etLib2_RegRead(std::int32_t reg, std::int32_t count, std::int32_t* values) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({Op::Read, reg, count, {}});
    // A count of zero is accepted and transfers nothing.
    if (values == nullptr || count < 0 || count > kMaxCount)
        return kBadArgument;
    // A negative programmed result fails without filling values; one of zero or above is returned
    // after the copy.
    if (m_readResult < 0)
        return m_readResult;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto it = m_registers.find(reg + i);
        // Registers never written read 0: reading 3 from register 4 on a new chip gives 0, the
        // released value, then 0.
        values[i] = it == m_registers.end() ? 0 : it->second;
    }
    return m_readResult;
}

std::int32_t SimCamChipRegister::etLib2_RegWrite(std::int32_t reg, std::int32_t count,
                                                 const std::int32_t* values) {
    std::lock_guard lock(m_mutex);
    Call call{Op::Write, reg, count, {}};
    // The written values are logged only when the arguments are valid and the count is positive,
    // so a refused call logs an empty list.
    if (values != nullptr && count > 0 && count <= kMaxCount)
        call.values.assign(values, values + count);
    m_calls.push_back(std::move(call));
    if (values == nullptr || count < 0 || count > kMaxCount)
        return kBadArgument;
    if (m_writeResult < 0)
        return m_writeResult;
    for (std::int32_t i = 0; i < count; ++i)
        m_registers[reg + i] = values[i];
    return m_writeResult;
}
