#pragma once
// Runs a test in a fresh temporary working directory and returns to the previous one afterwards.

#include "tests/support/ScratchDirTest.h"

#include <cstddef>
#include <filesystem>

class ScratchDir : public testsupport::ScratchDirTest {
protected:
    // Names of the entries of the working directory, to see that no temporary file stays behind. The
    // lock files that writers share ("<file>.lock") stay on purpose and are not counted.
    std::size_t EntryCount() const {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            n += e.path().extension() == ".lock" ? 0 : 1;
        return n;
    }
};
