#pragma once
// The settings file of a program folder that has been in use: the shipped [Setting] section of
// res/orvex.ini, then `entries` access times of patients 1 to `entries` (each patient load records
// one; a practice that has loaded each of its patients once holds one line a patient).
#include "tests/support/ScratchDir.h"

#include <cstdio>
#include <string>

inline std::string SettingsWithAccessTimes(int entries) {
    std::string text = testsupport::ReadFile(std::string(ORVEX_SOURCE_DIR) + "/res/orvex.ini");
    if (entries > 0) {
        text += "[AccessTime]\r\n";
        char line[64];
        for (int id = 1; id <= entries; ++id) {
            std::snprintf(line, sizeof line, "%d=20%02d-%02d-%02d %02d:%02d:%02d\r\n", id, 15 + id % 10,
                          1 + id % 12, 1 + id % 28, id % 24, id % 60, (id * 7) % 60);
            text += line;
        }
    }
    return text;
}
