#pragma once
// A fresh temporary working folder per test, with helpers to make database files in it.

#include "platform/db/DatabaseFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>

class DbScratch : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-db-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string ConnectionStringFor(const std::string& path,
                                           const std::string& provider = "Microsoft.Jet.OLEDB.4.0") {
        return "Provider=" + provider + ";Data Source=" + path +
               ";Mode=ReadWrite|Share Deny None;Jet OLEDB:Database Password=secret;Persist Security "
               "Info=False";
    }

    std::filesystem::path dir_;
    std::filesystem::path previous_;
};
