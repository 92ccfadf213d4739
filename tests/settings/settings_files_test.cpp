// The shipped WinText.ini and orvex.ini against the list of interface-text keys the code reads.

#include "platform/profile/PrivateProfile.h"
#include "settings/Settings.h"

#include "tests/platform/profile/ScratchDir.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

namespace {

// The res folder of the source tree, from the ORVEX_SOURCE_DIR definition; every shipped file and
// the key list are read from there.
const std::string kRes = std::string(ORVEX_SOURCE_DIR) + "/res/";

// Reads uitext-keys.txt a line at a time, drops a trailing CR so a CRLF file gives the same keys,
// and skips blank lines and lines starting with '#'. A missing file gives an empty list, which
// KeyListIsWellFormed stops on.
std::vector<std::string> KeyList() {
    std::ifstream in(kRes + "uitext-keys.txt");
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() != '#')
            keys.push_back(line);
    }
    return keys;
}

// The key names of one section of an .ini text, as written.
std::vector<std::string> SectionKeys(const std::string& text, const std::string& section) {
    std::istringstream in(text);
    std::vector<std::string> keys;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // Only an exact, case-sensitive header such as "[English]" turns `inside` on, and any
            // other header turns it off, so keys of later sections are not counted.
            inside = line == "[" + section + "]";
        } else if (inside && !line.empty() && line.front() != ';' && line.find('=') != std::string::npos) {
            keys.push_back(line.substr(0, line.find('=')));
        }
    }
    return keys;
}

class ShippedFilesTest : public ScratchDir {
protected:
    // ScratchDir::SetUp runs first. The copies take relative names, the same paths the profile
    // reads use, such as "./WinText.ini".
    void SetUp() override {
        ScratchDir::SetUp();
        std::filesystem::copy_file(kRes + "WinText.ini", "WinText.ini");
        std::filesystem::copy_file(kRes + "orvex.ini", "orvex.ini");
    }
};

TEST_F(ShippedFilesTest, KeyListIsWellFormed) {
    const std::vector<std::string> keys = KeyList();
    ASSERT_FALSE(keys.empty());
    const std::set<std::string> unique(keys.begin(), keys.end());
    EXPECT_EQ(unique.size(), keys.size()) << "a key is listed twice";
    // A key must begin with one of these prefixes or be APPTITLE or HP_ABOUT. rfind(p, 0) == 0 is
    // a test for a prefix.
    const std::vector<std::string> prefixes = {"MENU_",    "WT_",   "FL_",   "OP_",     "X_",
                                               "TOOLBAR_", "SH_",   "NP_",   "SCHDLG_", "TOOLDLG_",
                                               "EDIT_",    "VCAP_", "SCAN_", "XRAY_",   "MSG_"};
    for (const std::string& key : keys) {
        const bool known = key == "APPTITLE" || key == "HP_ABOUT" ||
                           std::any_of(prefixes.begin(), prefixes.end(),
                                       [&](const std::string& p) { return key.rfind(p, 0) == 0; });
        EXPECT_TRUE(known) << key;
        // Only upper-case ASCII letters, digits and '_' are allowed.
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        })) << key;
    }
}

TEST_F(ShippedFilesTest, LanguageSectionHoldsEveryListedKey) {
    // The section the texts are read from is whatever Language the shipped orvex.ini names.
    const std::string language = ReadIniString("Language");
    ASSERT_FALSE(language.empty());
    for (const std::string& key : KeyList()) {
        EXPECT_FALSE(LoadUiText(language, key).empty()) << key;
        // Within the bound the code reads, so no text is shown cut.
        EXPECT_LE(profile::ReadString("./WinText.ini", language, key, "", 4096).size(), 199u) << key;
    }
    const std::vector<std::string> listed = KeyList();
    const std::set<std::string> known(listed.begin(), listed.end());
    std::set<std::string> seen;
    // The other direction works on the raw text of the file, so a key written twice, or one
    // missing from the list, still shows.
    for (const std::string& key : SectionKeys(Get("WinText.ini"), language)) {
        EXPECT_TRUE(known.count(key)) << key << " is in WinText.ini but no code reads it";
        EXPECT_TRUE(seen.insert(key).second) << key << " is written twice";
    }
    EXPECT_NE(LoadUiText(language, "MSG_DELPAT_CONFIRM").find('%'), std::string::npos)
        << "the confirmation shows the patient's number in place of %";
}

TEST_F(ShippedFilesTest, DefaultSettingsAreUsable) {
    // Each bound is checked on the value as ReadIniInt parses it, after the four-character cut.
    EXPECT_GE(ReadIniInt("DefaDevice"), 1);
    EXPECT_LE(ReadIniInt("DefaDevice"), 4);
    EXPECT_GE(ReadIniInt("XrayThreslvl"), 1);
    EXPECT_LE(ReadIniInt("XrayThreslvl"), 4095);
    EXPECT_GE(ReadIniInt("XrayTimeout"), 2);
    EXPECT_LE(ReadIniInt("XrayTimeout"), 50);
    EXPECT_EQ(ReadIniString("XraySensorID"), "");
}

} // namespace
