#pragma once
// Shared pieces of the shell's tests: a scratch working folder with small settings and
// interface-text files, and the test executable's QApplication.

#include "tests/platform/ui/QtTestApp.h"

#include "tests/support/ScratchDirTest.h"

#include <string>

class AppScratch : public testsupport::ScratchDirTest {
protected:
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
};
