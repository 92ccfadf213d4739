/*
 * Tests Settings' reads and writes of the [Setting] section of orvex.ini and of the language
 * sections of WinText.ini, in a scratch folder. An integer is read from the first four characters
 * of the value once padding is trimmed, and any sign or non-digit ends it. A string is cut to 63
 * bytes, and a text to 199 bytes, without splitting a multi-byte character. A missing file,
 * section or key reads as 0 or "". Each read goes back to the file, and a write adds or replaces
 * one key in [Setting] and leaves other sections as they were.
 */
#include "settings/Settings.h"

#include "tests/platform/profile/ScratchDir.h"

namespace {

using SettingsTest = ScratchDir;

// A case names its instance, gives the raw line placed under [Setting], and gives what
// ReadIniInt("N") must return.
struct IntCase {
    const char* name;
    const char* line; // the line under [Setting], or nullptr for no line at all
    int expected;
};

class IntTest : public ScratchDir, public ::testing::WithParamInterface<IntCase> {};

TEST_P(IntTest, ReadsFirstFourCharactersAsNonNegativeDecimal) {
    const IntCase& c = GetParam();
    // With no line, only the section header is written, so the key is missing. CRLF endings match
    // the shipped files.
    Put("orvex.ini", std::string("[Setting]\r\n") + (c.line ? c.line : "") + "\r\n");
    EXPECT_EQ(ReadIniInt("N"), c.expected);
}

// Worked cases: "   12345" is trimmed and cut to "1234". Inside quotes the padding stays and
// counts, so the four characters are "   1", which reads as 1. A minus gives 0, a '+' is accepted,
// and the key matches in any case.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntTest,
    ::testing::Values(IntCase{"FourDigits", "N=1234", 1234}, IntCase{"FifthDigitIgnored", "N=12345", 1234},
                      IntCase{"PaddingTrimmedFirst", "N=   12345", 1234},
                      IntCase{"QuotedPaddingCounts", "N=\"   12345\"", 1},
                      IntCase{"LeadingSpaceInQuotes", "N=\" 42\"", 42}, IntCase{"QuotedDigits", "N='99'", 99},
                      IntCase{"TrailingLetter", "N=7x", 7}, IntCase{"Negative", "N=-5", 0},
                      IntCase{"MinusOne", "N=-1", 0}, IntCase{"PlusSign", "N=+12", 12},
                      IntCase{"LeadingZeros", "N=0042", 42}, IntCase{"Letters", "N=abc", 0},
                      IntCase{"Empty", "N=", 0}, IntCase{"CaseOfKey", "n=17", 17},
                      IntCase{"Missing", nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// No orvex.ini or WinText.ini exists here.
TEST_F(SettingsTest, MissingFileReadsDefaults) {
    EXPECT_EQ(ReadIniInt("DefaDevice"), 0);
    EXPECT_EQ(ReadIniString("Language"), "");
    EXPECT_EQ(LoadUiText("English", "APPTITLE"), "");
}

// A 63-byte cut of text70 would fall inside the two-byte character at bytes 62 and 63, so the
// whole character goes and 62 bytes remain. The 199-byte cut of text250 drops the three-byte
// character at bytes 198 to 200 the same way, while the ASCII values are cut at exactly 63 and
// 199.
TEST_F(SettingsTest, StringsAreBoundedWithoutSplittingCharacters) {
    const std::string text70 =
        std::string(62, 's') + "\xC3\xA9" + std::string(6, 't'); // 70 bytes, é at the cut
    const std::string text250 = std::string(198, 'u') + "\xE2\x82\xAC" + std::string(49, 'v'); // € at the cut
    Put("orvex.ini",
        "[Setting]\r\nLanguage=English\r\nLong=" + text70 + "\r\nAscii=" + std::string(70, 'a') + "\r\n");
    Put("WinText.ini", "[English]\r\nLONG=" + text250 + "\r\nASCII=" + std::string(250, 'b') + "\r\n");
    EXPECT_EQ(ReadIniString("Long"), std::string(62, 's'));
    EXPECT_EQ(ReadIniString("Ascii"), std::string(63, 'a'));
    EXPECT_EQ(LoadUiText("English", "LONG"), std::string(198, 'u'));
    // Section and key names match without regard to case.
    EXPECT_EQ(LoadUiText("english", "ascii"), std::string(199, 'b'));
}

// With no Language key the section name is "", and that finds nothing even though the file has a
// "[]" section. An unknown section or key also gives "".
TEST_F(SettingsTest, NoLanguageGivesEmptyTextsEvenWithSections) {
    Put("orvex.ini", "[Setting]\r\nDefaDevice=1\r\n");
    Put("WinText.ini", "[English]\r\nAPPTITLE=Dicom\r\n[]\r\nAPPTITLE=nameless\r\n");
    EXPECT_EQ(LoadUiText(ReadIniString("Language"), "APPTITLE"), "");
    EXPECT_EQ(LoadUiText("English", "APPTITLE"), "Dicom");
    EXPECT_EQ(LoadUiText("English", "MISSING_KEY"), "");
    EXPECT_EQ(LoadUiText("Deutsch", "APPTITLE"), "");
}

// The text is used only when it is non-empty. An empty value, a missing key or an unknown language
// gives the fallback.
TEST_F(SettingsTest, APopupTitleFallsBackToItsResourceTitleOnlyWithoutItsText) {
    Put("WinText.ini", "[English]\r\nMENU_FILE=&Datei\r\nMENU_EMPTY=\r\n");
    EXPECT_EQ(LoadPopupTitle("English", "MENU_FILE", "File"), "&Datei");
    EXPECT_EQ(LoadPopupTitle("English", "MENU_EMPTY", "File"), "File");
    EXPECT_EQ(LoadPopupTitle("English", "MENU_MISSING", "File"), "File");
    EXPECT_EQ(LoadPopupTitle("Deutsch", "MENU_FILE", "File"), "File");
}

// The [AccessTime] line stays byte for byte. A new key goes at the end of [Setting], and a second
// write replaces it in place.
TEST_F(SettingsTest, WriteIntAddsKeyWithoutDisturbingAccessTime) {
    const std::string before = "[AccessTime]\r\n7=2024-03-05 14:07:09\r\n[Setting]\r\nLanguage=English\r\n";
    Put("orvex.ini", before);
    ASSERT_TRUE(WriteIniInt("XrayTimeout", 20));
    EXPECT_EQ(Get("orvex.ini"), before + "XrayTimeout=20\r\n");
    ASSERT_TRUE(WriteIniInt("XrayTimeout", 0));
    // 4294967295 is written in full, yet it reads back as 4294 under the four-character rule.
    ASSERT_TRUE(WriteIniInt("XrayThreslvl", 4294967295u));
    EXPECT_EQ(Get("orvex.ini"), before + "XrayTimeout=0\r\nXrayThreslvl=4294967295\r\n");
    EXPECT_EQ(ReadIniInt("XrayTimeout"), 0);
    EXPECT_EQ(ReadIniInt("XrayThreslvl"), 4294);
}

// With no file, the first write creates it holding only the [Setting] header and the key. The
// outside edit is seen by the next read. A value holding a line break is refused, and the file is
// left unchanged.
TEST_F(SettingsTest, FirstWriteCreatesTheFileAndChangesAreReadAfresh) {
    ASSERT_TRUE(WriteIniString("XraySensorID", "12345"));
    EXPECT_EQ(Get("orvex.ini"), "[Setting]\r\nXraySensorID=12345\r\n");
    EXPECT_EQ(ReadIniString("XraySensorID"), "12345");
    Put("orvex.ini", "[Setting]\r\nXraySensorID=777\r\n"); // edited outside the program
    EXPECT_EQ(ReadIniString("XraySensorID"), "777");
    EXPECT_FALSE(WriteIniString("XraySensorID", "1\r\n[Setting]"));
    EXPECT_EQ(ReadIniString("XraySensorID"), "777");
}

} // namespace
