/*
 * Checks how the camera button is read from and cleared in a chip register. It uses three
 * registers: a simulated one that records each call, a null one standing for a missing chip
 * library, and the one the settings choose as active. A press is the value 0x45 in register 5 with
 * a read that does not fail. A reset writes 5 back, and a failed reset leaves the press in place.
 */
#include "acquire/CamButtonRegister.h"
#include "platform/cambutton/NullCamChipRegister.h"
#include "platform/cambutton/SimCamChipRegister.h"

#include "tests/support/ScratchDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Op = SimCamChipRegister::Op;

TEST(CamButtonRegisterTest, OnlyTheValue0x45InRegister5IsAPress) {
    const struct {
        std::int32_t value;
        std::int32_t readResult;
        bool pressed;
    } cases[] = {{0x44, 0, false}, {0x45, 0, true},   {0x46, 0, false},
                 {0x45, 1, true},  {0x45, -1, false}, {0x45, -7, false}};
    // A fresh chip for each case keeps the call log to exactly the one read being checked; read
    // results 0 and 1 both count as success, while -1 and -7 hide even a stored 0x45.
    for (const auto& tc : cases) {
        SimCamChipRegister chip;
        chip.SetRegister(5, tc.value);
        chip.SetReadResult(tc.readResult);
        EXPECT_EQ(IsCamButtonRegisterSet(chip), tc.pressed)
            << "value " << tc.value << ", result " << tc.readResult;
        const auto calls = chip.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, Op::Read);
        EXPECT_EQ(calls[0].reg, 5);
        EXPECT_EQ(calls[0].count, 1);
    }
}

TEST(CamButtonRegisterTest, ResetWritesFiveIntoRegister5) {
    SimCamChipRegister chip;
    chip.PressButton();
    ASSERT_TRUE(IsCamButtonRegisterSet(chip));
    ResetCamButtonRegister(chip);
    EXPECT_EQ(chip.Register(5), 5);
    EXPECT_FALSE(IsCamButtonRegisterSet(chip));
    const auto calls = chip.Calls();
    // Three calls: the read before the reset, the write, and the read after it.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].op, Op::Write);
    EXPECT_EQ(calls[1].reg, 5);
    EXPECT_EQ(calls[1].count, 1);
    EXPECT_EQ(calls[1].values, std::vector<std::int32_t>{5});
}

TEST(CamButtonRegisterTest, FailedResetIsIgnoredAndLeavesThePress) {
    SimCamChipRegister chip;
    chip.PressButton();
    chip.SetWriteResult(-1);
    ResetCamButtonRegister(chip);
    EXPECT_TRUE(IsCamButtonRegisterSet(chip));
}

TEST(CamButtonRegisterTest, WithoutTheChipLibraryTheButtonIsNeverPressed) {
    NullCamChipRegister chip;
    EXPECT_LT(chip.etLib2_Init(), 0);
    EXPECT_FALSE(IsCamButtonRegisterSet(chip));
    ResetCamButtonRegister(chip);
    EXPECT_FALSE(IsCamButtonRegisterSet(chip));
}

class ActiveChipTest : public testsupport::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // Clearing the active chip makes the next Active() choose again from the settings, so no
        // choice carries over between tests.
        CamChipRegister::SetActive(nullptr);
    }
    void TearDown() override {
        CamChipRegister::SetActive(nullptr);
        ScratchDirTest::TearDown();
    }
};

TEST_F(ActiveChipTest, TheSettingsChooseTheChip) {
    // No settings: no chip library, never pressed.
    EXPECT_FALSE(IsCamButtonRegisterSet());
    EXPECT_NE(dynamic_cast<NullCamChipRegister*>(&CamChipRegister::Active()), nullptr);

    // Cleared again so that the next Active() reads the settings written below.
    CamChipRegister::SetActive(nullptr);
    std::ofstream("orvex.ini") << "[Devices]\r\nSimulatedCamButton=1\r\n";
    auto* sim = dynamic_cast<SimCamChipRegister*>(&CamChipRegister::Active());
    ASSERT_NE(sim, nullptr);
    sim->PressButton();
    EXPECT_TRUE(IsCamButtonRegisterSet());
    ResetCamButtonRegister();
    EXPECT_FALSE(IsCamButtonRegisterSet());
}

} // namespace
