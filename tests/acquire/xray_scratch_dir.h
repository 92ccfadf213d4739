#pragma once
// A fresh temporary working directory per test, with helpers for the files the X-ray code reads.

#include "tests/support/ScratchDirTest.h"

#include <cstdint>
#include <string>
#include <vector>

class XrayScratchDir : public testsupport::ScratchDirTest {
protected:
    // Samples as a calibration file holds them: big-endian, no header.
    static std::string BigEndian(const std::vector<std::uint16_t>& samples) {
        std::string bytes;
        bytes.reserve(samples.size() * 2);
        for (std::uint16_t s : samples) {
            bytes += static_cast<char>(s >> 8);
            bytes += static_cast<char>(s & 0xFF);
        }
        return bytes;
    }
};
