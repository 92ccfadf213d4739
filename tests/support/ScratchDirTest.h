#pragma once
// A fixture whose every test runs in a fresh temporary working directory (see ScratchDir).

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace(ScratchDir::kEnter);
        ASSERT_TRUE(scratch_->Ok()) << "no temporary folder";
        dir_ = scratch_->Path();
    }
    void TearDown() override { scratch_.reset(); }

    static void Put(const std::filesystem::path& path, const std::string& bytes) { WriteFile(path, bytes); }
    static std::string Get(const std::filesystem::path& path) { return ReadFile(path); }

    // The working directory of the running test.
    std::filesystem::path dir_;

private:
    std::optional<ScratchDir> scratch_;
};

} // namespace testsupport
