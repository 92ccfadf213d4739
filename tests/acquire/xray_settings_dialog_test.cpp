// The X-ray Settings dialog: what it shows of the stored settings, what OK writes for each entry,
// the number check with the framework's message, a failed write, and Cancel writing nothing.
#include "acquire/ui/CXraySettingsDlg.h"

#include "acquire/XraySettings.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/Utf8EditLimit.h"
#include "settings/Settings.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "tests/platform/ui/QtTestApp.h"
#include "tests/support/ScratchDirTest.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <optional>

namespace {

using Dlg = CXraySettingsDlg;

// Each test gets a scratch directory and a scripted message box service. boxScope_ keeps the
// service installed for the test's lifetime, and boxes_ logs every message shown.
class XraySettingsDialogTest : public testsupport::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        boxes_ = ui::ScriptedMessageBoxService::Install(boxScope_);
    }

    QLineEdit* Edit(Dlg& dlg, int id) { return ui::FindControl<QLineEdit>(&dlg, id); }
    QCheckBox* Box(Dlg& dlg, int id) { return ui::FindControl<QCheckBox>(&dlg, id); }
    void ClickOk(Dlg& dlg) { ui::FindControl<QPushButton>(&dlg, Dlg::kIdOk)->click(); }
    // Needs both the hidden dialog and the Accepted result, because a refused OK leaves the dialog
    // visible.
    bool Accepted(Dlg& dlg) { return !dlg.isVisible() && dlg.result() == QDialog::Accepted; }

    std::unique_ptr<ui::ScopedMessageBoxService> boxScope_;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> boxes_;
};

TEST_F(XraySettingsDialogTest, WithoutSettingsItShowsTheDefaultsAndOkWritesThem) {
    Dlg dlg;
    dlg.show();
    EXPECT_EQ(Edit(dlg, Dlg::kIdSensorId)->text(), "");
    EXPECT_EQ(Edit(dlg, Dlg::kIdThreshold)->text(), "1000");
    EXPECT_EQ(Edit(dlg, Dlg::kIdTimeout)->text(), "5");
    for (int id : {Dlg::kIdOffsetCorr, Dlg::kIdGainCorr, Dlg::kIdPixelCorr, Dlg::kIdAutoDark})
        EXPECT_FALSE(Box(dlg, id)->isChecked()) << id;
    EXPECT_TRUE(Edit(dlg, Dlg::kIdSensorId)->isReadOnly());
    // Limits of 4 and 2 UTF-8 bytes on the threshold and timeout edits.
    EXPECT_EQ(ui::Utf8ByteLimitOf(Edit(dlg, Dlg::kIdThreshold)), 4);
    EXPECT_EQ(ui::Utf8ByteLimitOf(Edit(dlg, Dlg::kIdTimeout)), 2);

    ClickOk(dlg);
    EXPECT_TRUE(Accepted(dlg));
    EXPECT_EQ(ReadIniInt("XrayThreslvl"), 1000);
    EXPECT_EQ(ReadIniInt("XrayTimeout"), 5);
    EXPECT_EQ(ReadIniString("XrayOffsetCr"), "0");
    EXPECT_EQ(ReadIniString("XrayGainCorr"), "0");
    EXPECT_EQ(ReadIniString("XrayPixelCorr"), "0");
    EXPECT_EQ(ReadIniString("XrayAutoDark"), "0");
    EXPECT_EQ(ReadIniString("XraySensorID"), ""); // never written by the dialog
    // A clean OK shows no message box.
    EXPECT_TRUE(boxes_->shown.empty());
}

TEST_F(XraySettingsDialogTest, StoredValuesAreShownWithinTheirBounds) {
    struct Case {
        const char* threshold;
        const char* timeout;
        const char* shownThreshold;
        const char* shownTimeout;
    };
    // Stored thresholds of 0, 5000 and -3 show the default 1000, and 40950 shows 4095. Stored
    // timeouts of 1, 51 and 60 show 5, while 2 and 50 show as stored.
    const Case cases[] = {
        {"5000", "60", "1000", "5"}, {"40950", "50", "4095", "50"}, {"0", "1", "1000", "5"},
        {"4095", "2", "4095", "2"},  {"-3", "51", "1000", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        // XrayGainCorr=7 is nonzero, so its box is checked. XrayOffsetCr is absent and stays
        // unchecked.
        Put("orvex.ini", std::string("[Setting]\r\nXraySensorID=120735\r\nXrayThreslvl=") + c.threshold +
                             "\r\nXrayTimeout=" + c.timeout + "\r\nXrayGainCorr=7\r\nXrayAutoDark=1\r\n");
        Dlg dlg;
        dlg.show();
        EXPECT_EQ(Edit(dlg, Dlg::kIdSensorId)->text(), "120735");
        EXPECT_EQ(Edit(dlg, Dlg::kIdThreshold)->text(), c.shownThreshold);
        EXPECT_EQ(Edit(dlg, Dlg::kIdTimeout)->text(), c.shownTimeout);
        EXPECT_TRUE(Box(dlg, Dlg::kIdGainCorr)->isChecked());
        EXPECT_TRUE(Box(dlg, Dlg::kIdAutoDark)->isChecked());
        EXPECT_FALSE(Box(dlg, Dlg::kIdOffsetCorr)->isChecked());
        ClickOk(dlg);
        ASSERT_TRUE(Accepted(dlg));
        EXPECT_EQ(ReadIniString("XrayGainCorr"), "1"); // 7 goes back as 1
    }
}

TEST_F(XraySettingsDialogTest, EntriesAreCheckedAndBoundedOnOk) {
    struct Case {
        const char* threshold;
        const char* timeout;
        // Stored values; none: the framework's message, the focus in `refusedId`, nothing written.
        std::optional<int> storedThreshold;
        std::optional<int> storedTimeout;
        int refusedId = 0;
    };
    // Refused texts are "12a", "", "x" and "-0". An out-of-range threshold such as 0, 4096 or -12
    // is stored as 1000, and an out-of-range timeout such as 1 or 51 is stored as 20. Surrounding
    // spaces and a leading '+' are accepted.
    const Case cases[] = {
        {"12a", "20", {}, {}, Dlg::kIdThreshold},
        {"", "20", {}, {}, Dlg::kIdThreshold},
        {"100", "x", {}, {}, Dlg::kIdTimeout},
        {"-0", "20", {}, {}, Dlg::kIdThreshold},
        {"0", "20", 1000, 20},
        {"4096", "20", 1000, 20},
        {"-12", "20", 1000, 20},
        {"4095", "1", 4095, 20},
        {"1", "51", 1, 20},
        {" 7 ", "2", 7, 2},
        {"+300", "50", 300, 50},
    };
    const std::string before = "[Setting]\r\nXrayThreslvl=222\r\nXrayTimeout=33\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.threshold) + " / " + c.timeout);
        // Every case starts from the same file and an empty message log.
        Put("orvex.ini", before);
        boxes_->shown.clear();
        Dlg dlg;
        dlg.show();
        Edit(dlg, Dlg::kIdThreshold)->setText(QString::fromLatin1(c.threshold));
        Edit(dlg, Dlg::kIdTimeout)->setText(QString::fromLatin1(c.timeout));
        // Checked in every case, so each accepted OK must also write XrayPixelCorr=1.
        Box(dlg, Dlg::kIdPixelCorr)->setChecked(true);
        ClickOk(dlg);
        // A refused case keeps the dialog open with exactly one message and focus on the refused
        // edit, and the settings file stays byte for byte as before.
        if (!c.storedThreshold) {
            EXPECT_TRUE(dlg.isVisible());
            ASSERT_EQ(boxes_->shown.size(), 1u);
            EXPECT_EQ(boxes_->shown[0].text, Dlg::kParseIntMessage);
            // Focus goes to the first edit that fails the number check: threshold before timeout.
            EXPECT_EQ(dlg.focusWidget(), Edit(dlg, c.refusedId));
            EXPECT_EQ(Get("orvex.ini"), before);
            continue;
        }
        EXPECT_TRUE(Accepted(dlg));
        EXPECT_TRUE(boxes_->shown.empty());
        EXPECT_EQ(ReadIniInt("XrayThreslvl"), *c.storedThreshold);
        EXPECT_EQ(ReadIniInt("XrayTimeout"), *c.storedTimeout);
        EXPECT_EQ(ReadIniInt("XrayPixelCorr"), 1);
    }
}

TEST_F(XraySettingsDialogTest, CancelLeavesTheSettingsFileByteIdentical) {
    // The comment line and the nonstandard 7 must survive Cancel byte for byte.
    const std::string before =
        "; the user's own\r\n[Setting]\r\nXrayThreslvl=5000\r\nXrayTimeout=60\r\nXrayGainCorr=7\r\n";
    Put("orvex.ini", before);
    Dlg dlg;
    dlg.show();
    Edit(dlg, Dlg::kIdThreshold)->setText("12");
    Box(dlg, Dlg::kIdOffsetCorr)->setChecked(true);
    ui::FindControl<QPushButton>(&dlg, Dlg::kIdCancel)->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(Get("orvex.ini"), before);
}

TEST_F(XraySettingsDialogTest, AFailedWriteSaysSoAndKeepsTheDialogOpen) {
    Put("orvex.ini", "[Setting]\r\nXrayThreslvl=1000\r\n");
    // A directory at the lock's path stops the settings lock from being taken, so the write fails.
    std::filesystem::create_directory("orvex.ini.lock"); // the settings lock cannot be taken
    Dlg dlg;
    dlg.show();
    Edit(dlg, Dlg::kIdThreshold)->setText("300");
    ClickOk(dlg);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].text, kXraySettingsWriteFailedText);

    // Once the file can be written, OK stores and closes.
    std::filesystem::remove("orvex.ini.lock");
    ClickOk(dlg);
    EXPECT_TRUE(Accepted(dlg));
    EXPECT_EQ(ReadIniInt("XrayThreslvl"), 300);
}

TEST_F(XraySettingsDialogTest, AReadOnlySettingsFileIsKeptAndTheFailureShown) {
    const std::string settings = "[Setting]\r\nXrayTimeout=20\r\n";
    Put("orvex.ini", settings);
    // Owner-read only, so writing the settings fails; the file must keep its old contents.
    std::filesystem::permissions("orvex.ini", std::filesystem::perms::owner_read);
    Dlg dlg;
    dlg.show();
    Edit(dlg, Dlg::kIdTimeout)->setText("30");
    ClickOk(dlg);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].text, kXraySettingsWriteFailedText);
    EXPECT_EQ(Get("orvex.ini"), settings);
    std::filesystem::permissions("orvex.ini", std::filesystem::perms::owner_all);
}

TEST_F(XraySettingsDialogTest, TextsComeFromTheInterfaceTextsAndAMissingKeyLeavesNone) {
    // Language names the section of WinText.ini that the dialog texts come from.
    Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\n");
    Put("WinText.ini", "[Test]\r\nXRAY_DIALOG=Sensor settings\r\nXRAY_TIMEOUT=Wait (s)\r\n"
                       "XRAY_AUTO_DARK=Dark offset\r\nXRAY_OKAY=Keep\r\n");
    Dlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Sensor settings");
    EXPECT_EQ(ui::FindControl<QLabel>(&dlg, Dlg::kIdTimeoutLabel)->text(), "Wait (s)");
    EXPECT_EQ(Box(dlg, Dlg::kIdAutoDark)->text(), "Dark offset");
    EXPECT_EQ(ui::FindControl<QPushButton>(&dlg, Dlg::kIdOk)->text(), "Keep");
    // Keys missing from that section leave their controls with empty text rather than any default.
    EXPECT_EQ(ui::FindControl<QLabel>(&dlg, Dlg::kIdSensorIdLabel)->text(), "");
    EXPECT_EQ(ui::FindControl<QPushButton>(&dlg, Dlg::kIdCancel)->text(), "");
    EXPECT_EQ(Box(dlg, Dlg::kIdGainCorr)->text(), "");
    // Both group boxes exist whatever texts the file supplies.
    EXPECT_TRUE(ui::FindControl<QGroupBox>(&dlg, Dlg::kIdUpperGroup));
    EXPECT_TRUE(ui::FindControl<QGroupBox>(&dlg, Dlg::kIdLowerGroup));
}

TEST(XraySettingsNumbers, EditTextsReadAsTheDataExchangeReadsThem) {
    // Whitespace is accepted only around the number, with at most one leading sign. "-0", a bare
    // sign, inner spaces, hex and trailing letters are refused, and 99,999,999,999 gives
    // 2,147,483,647, the largest int.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"12", 12},  {" 12\t", 12}, {"+5", 5},   {"-12", -12}, {"0", 0},
        {"00", 0},   {"-0", {}},    {"+", {}},   {"", {}},     {"  ", {}},
        {"12a", {}}, {"1 2", {}},   {"- 1", {}}, {"0x10", {}}, {"99999999999", 2147483647},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseDialogInteger(text), value) << '"' << text << '"';
}

} // namespace
