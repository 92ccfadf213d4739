// The Scan For Images dialog's steps on SANE itself (its test backend): pictures of both scan
// buttons stored with kind 4, the pending scan offered once before the next, and SANE asked for
// its devices once for the whole dialog.
#include "acquire/ScanController.h"
#include "platform/scan/CImgScan.h"
#include "platform/scan/ScanBackendList.h"

#include "capture_fixture.h"
#include "tests/platform/scan/SaneTestBackend.h"

namespace {

class ScanOnSaneTest : public CaptureDb {
protected:
    static void SetUpTestSuite() { SaneTestConfig::SetUpSuite(); }
    static void TearDownTestSuite() { SaneTestConfig::TearDownSuite(); }
    void SetUp() override {
        CaptureDb::SetUp();
        if (!SaneTestConfig::Available())
            GTEST_SKIP() << "SANE's test backend (package libsane1) is not installed";
        SaneTestConfig::WriteConfig("test");
    }

    // Sets the SANE options by name in the scanner's setup (Set up & Scan).
    static CImgScan::OptionsHandler Setup(std::vector<std::pair<std::string, std::string>> texts) {
        return [texts](ScanSession& session) {
            for (const auto& [name, value] : texts) {
                const auto options = session.GetOptions();
                const ScanOption* option = FindScanOption(options, name);
                if (option == nullptr || !session.SetOption(option->index, ScanOptionValue::Text(value)).ok)
                    return false;
            }
            return true;
        };
    }
};

TEST_F(ScanOnSaneTest, BothButtonsStoreScansAndTheDialogListsTheScannersOnce) {
    PatientWithStudy(1);
    CImgScan scan(ScanBackendList::FromSettings("./orvex.ini"));
    std::vector<std::string> calls;
    scan.SetCallObserver([&](const std::string& call) { calls.push_back(call); });
    scan.SetSetupHandler(Setup({{"mode", "Color"}, {"test-picture", "Color pattern"}}));
    std::vector<std::string> questions;
    std::vector<std::string> boxes;
    ScanHooks hooks;
    hooks.showMessage = [&](const std::string& text) { boxes.push_back(text); };
    hooks.askYesNo = [&](const std::string& text) {
        questions.push_back(text);
        return true;
    };
    ScanController dialog(scan, g_curPatient, hooks);
    dialog.SetLanguage("Test");

    const int before = g_saneListings;
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.Scan(false); // grey, as the scanner stands
    ASSERT_TRUE(dialog.IsPending());
    EXPECT_EQ(dialog.ScannedPicture()->GetBitCount(), 8);
    EXPECT_EQ(dialog.ScannedPicture()->GetWidth(), 157);

    calls.clear();
    dialog.Scan(true); // the first is offered once, then the setup turns the scanner to colour
    EXPECT_EQ(questions, std::vector<std::string>{"Bild sichern?"});
    EXPECT_EQ(Pictures("Scanner", 4), 1);
    ASSERT_TRUE(dialog.IsPending());
    EXPECT_EQ(dialog.ScannedPicture()->GetBitCount(), 24);
    const std::vector<std::string> expected = {
        "OpenScanSession", "SetProperty14 2", "SetScanFile ./scan_t.tif", "SetProperty9 1", "SetProperty6 6",
        "SetShowSetup 1",  "StartScan",       "CloseScanSession"};
    EXPECT_EQ(calls, expected);

    EXPECT_TRUE(dialog.OnSaveExit());
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(Pictures("Scanner", 4), 2);
    EXPECT_EQ(PictureFiles(), 2);
    EXPECT_EQ(g_saneListings - before, 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ScanOnSaneTest, ACancelledSetupLeavesNoScanAndNoQuestion) {
    PatientWithStudy(1);
    CImgScan scan(ScanBackendList::FromSettings("./orvex.ini"));
    scan.SetSetupHandler([](ScanSession&) { return false; });
    int questions = 0;
    ScanHooks hooks;
    hooks.askYesNo = [&](const std::string&) { return ++questions > 0; };
    ScanController dialog(scan, g_curPatient, hooks);
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.Scan(true);
    EXPECT_FALSE(dialog.IsPending());
    EXPECT_FALSE(std::filesystem::exists("scan_t.tif"));
    EXPECT_TRUE(dialog.OnSaveExit());
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(Pictures("Scanner", 4), 0);
}

} // namespace
