#pragma once
// Shared pieces of the image store's tests: a fresh working directory per test (the store's
// temporary file names are fixed), captured diagnostic lines, generated pictures.
#include "imagestore/StoreOutput.h"
#include "platform/dib/Dib.h"

#include "tests/support/ScratchDirTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class CDcmConverter;

class StoreScratchDir : public testsupport::ScratchDirTest {
protected:
    // Every entry of a folder, recursively, relative to it.
    static std::vector<std::string> Listing(const std::string& folder);
};

// Collects everything the store prints while it lives.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    std::string out;
    std::string err;
    void Clear() {
        out.clear();
        err.clear();
    }

private:
    StoreSink m_previous;
};

// A picture with distinct values in every pixel (no symmetry, so every geometric operation shows).
CDib MakePicture(std::int32_t width, std::int32_t height, int bitCount);

// Pixels of a row, without padding, as stored (row 0 is the bottom row).
std::vector<std::uint8_t> StoredRow(const CDib& picture, std::int32_t row);

// Same size, bit count and pixels; an explanation otherwise.
::testing::AssertionResult SamePicture(const CDib& expected, const CDib& actual);

CDib Copy(const CDib& picture);

// Stores the picture as its callers do, at GetImageFilePath(patient, study, image).
int StorePicture(CDcmConverter& converter, const CDib& picture, std::uint32_t patient, std::uint32_t study,
                 std::uint32_t image);

// Runs a program with the given arguments (no shell) and returns its standard output.
std::string RunProgram(const std::vector<std::string>& argv, int* exitCode);
