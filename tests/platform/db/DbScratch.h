#pragma once
// A fresh temporary working folder per test, with helpers to make database files in it.

#include "platform/db/DatabaseFile.h"

#include "tests/support/ScratchDirTest.h"

#include <string>

class DbScratch : public testsupport::ScratchDirTest {
protected:
    static std::string ConnectionStringFor(const std::string& path,
                                           const std::string& provider = "Microsoft.Jet.OLEDB.4.0") {
        return "Provider=" + provider + ";Data Source=" + path +
               ";Mode=ReadWrite|Share Deny None;Jet OLEDB:Database Password=secret;Persist Security "
               "Info=False";
    }
};
