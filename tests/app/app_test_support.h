#pragma once
// Shared pieces of the shell's tests: a scratch working folder with small settings and
// interface-text files, and the test executable's QApplication.

#include "tests/platform/ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>

class AppScratch : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvex-app-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static void Put(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string Get(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Language "Test" with a handful of texts; every other key of the menu is missing.
    void WriteTextFixture() {
        Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\n");
        Put("WinText.ini", "[Other]\r\nAPPTITLE=Wrong section\r\n"
                           "[Test]\r\n"
                           "APPTITLE=Fixture Title\r\n"
                           "MENU_FILE=&Datei\r\n"
                           "WT_TOOLBAR=Werkzeug&leiste\r\n"
                           "FL_EXIT=&Beenden\r\n"
                           "MENU_OPPATIENT=&Patient\r\n"
                           "OP_NEWPAT=&Neuer Patient\r\n"
                           "MENU_HELP=&Hilfe\r\n"
                           "HP_ABOUT=&Info\r\n"
                           "TOOLBAR_NEWPATIENT=Neu\r\n"
                           "TOOLBAR_SEARCH=Suche\r\n"
                           "TOOLBAR_PINGPU=Kachel\r\n"
                           "TOOLBAR_PLAYALL=Abspielen\r\n"
                           "TOOLBAR_EDIT=Bearbeiten\r\n"
                           "TOOLBAR_TOOTH=Zahn\r\n");
    }

    std::filesystem::path dir_;
    std::filesystem::path previous_;
};
