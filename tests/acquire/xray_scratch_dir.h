#pragma once
// A fresh temporary working directory per test, with helpers for the files the X-ray code reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

class XrayScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvex-xray-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string Get(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Samples as a calibration file holds them: big-endian, no header.
    static std::string BigEndian(const std::vector<std::uint16_t>& samples)
    {
        std::string bytes;
        bytes.reserve(samples.size() * 2);
        for (std::uint16_t s : samples) {
            bytes += static_cast<char>(s >> 8);
            bytes += static_cast<char>(s & 0xFF);
        }
        return bytes;
    }

    std::filesystem::path dir_;
    std::filesystem::path previous_;
};
